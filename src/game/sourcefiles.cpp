// The numbers that name the door's source files in the places of run-time
// errors (the error log's "file:line"). A number stays with its file: a new
// file gets the next free number, and the number of a file that is gone is
// not given again.
#include <cstring>

#include "game/game.h"

namespace lotrin {
namespace {

struct SourceFile {
  std::uint16_t number;
  const char* name;
};

// Every source file that can raise a run-time error has a number here.
constexpr SourceFile kSourceFiles[] = {
    {1, "driver.cpp"},
    {2, "cmdline.cpp"},
    {3, "wager.cpp"},
    {4, "menu.cpp"},
    {5, "records.cpp"},
    {6, "settle.cpp"},
    {7, "playerlog.cpp"},
    {8, "screen.cpp"},
    {9, "textfiles.cpp"},
    {10, "hotkeys.cpp"},
    {11, "exitpath.cpp"},
    {12, "gamestate.cpp"},
    {13, "doorinfo.cpp"},
    {14, "dropfile.cpp"},
    {15, "timebank.cpp"},
    {16, "multinode.cpp"},
    {17, "kit.cpp"},
    {18, "text.cpp"},
    {19, "output.cpp"},
    {20, "input.cpp"},
    {21, "fossil.cpp"},
    {22, "statusbar.cpp"},
    {23, "display.cpp"},
    {24, "video.cpp"},
    // 25 was ra200.cpp, now a header only.
    {26, "exitconvert.cpp"},  // was convert.cpp, before it moved beside the drop files
    {27, "files.cpp"},
    {28, "clock.cpp"},
    {29, "runtime.cpp"},
    {30, "wait.cpp"},
    {31, "sysop.cpp"},
    {32, "debuglog.cpp"},
    {33, "settlefiles.cpp"},
};

}  // namespace

std::uint16_t SourceFileNumber(const char* path) {
  if (path == nullptr) return 0;
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  for (const SourceFile& f : kSourceFiles) {
    if (std::strcmp(base, f.name) == 0) return f.number;
  }
  return 0xFFFF;
}

}  // namespace lotrin
