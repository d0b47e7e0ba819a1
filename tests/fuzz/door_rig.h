// What the fuzz targets of the door's readers share: a scratch directory
// that is the door's directory and the current one (where the drop files
// are read), the door's records back to their defaults for every input,
// and the door's console on a caller's line that always has a key waiting
// and takes every byte, on a clock that stands still. A target ends in
// abort() when what it checks does not hold.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "../fixtures/scratch_dir.h"
#include "console/console.h"
#include "console/input.h"
#include "door/doorinfo.h"
#include "game/gamestate.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/line.h"

namespace lotrin::fuzz {

// The bound the rig reads its files with: far above any input a target takes.
inline constexpr std::int64_t kMostBytes = 64 * 1024 * 1024;

inline void Require(bool holds) {
  if (!holds) std::abort();
}

// The caller's side: a key always waits (a blank, or what the target
// says), everything sent is dropped.
inline std::uint8_t gKey = ' ';
inline std::int64_t gMonotonicMs = 0;

inline constexpr CallerLineOps kLineOps = {
    [](void*, int, bool) { return true; },
    [](void*) {},
    [](void*) { return true; },
    [](void*, std::uint8_t) {},
    [](void*) { return true; },
    [](void*, int) { return static_cast<int>(plat::LineResult::kOk); },
    [](void*) { return true; },
    [](void*) { return gKey; },
    [](void*) { return true; },
    [](void*, bool) {},
    [](void*, bool) {},
    [](void*) { return -1; },
    [](void*) { return -1; },
    [](void*) { return -1; },
};

inline constexpr ConsoleClockOps kClockOps = {
    [](void*) {
      plat::WallTime t;
      t.year = 2026;
      t.month = 12;
      t.day = 20;
      t.hour = 10;
      t.minute = 17;
      t.second = 5;
      t.msInMinute = 5000;
      return t;
    },
    [](void*) { return gMonotonicMs; },
    [](void*, pollfd*, int, int timeoutMs) {
      gMonotonicMs += timeoutMs;  // a wait passes its time at once
      return 0;
    },
};

// The scratch directory, made once and removed at exit; it is the current
// directory.
inline const std::string& Dir() {
  static const fixtures::ScratchDir scratch("lotrin-fuzz-");
  static const std::string dir = [] {
    if (!scratch.Made() || chdir(scratch.Path().c_str()) != 0) std::abort();
    return scratch.Path() + "/";
  }();
  return dir;
}

// The targets' door's record (the readers fill it) and their console on it.
inline DoorInfoRecord& Record() {
  static DoorInfoRecord record;
  return record;
}

inline Console& Door() {
  static Console door(Record());
  return door;
}

// The targets' game, on their console.
inline Game& Play() {
  static Game game(Door());
  return game;
}

// Everything back to what a run starts with, the door's files gone.
inline void Fresh() {
  const std::string& dir = Dir();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
    std::filesystem::remove_all(e.path(), ec);
  }
  DoorInfoDefaults(Record());
  Record().ProgramDir = dir;
  Record().StateDir = dir;
  Record().LocalMode = false;
  Record().GraphicsMode = Graphics::kColour;
  Record().TimeLeft = 1000;
  Play().state = NewGameState(plat::Now());
  Play().turn = OpenTurn{};
  Play().bbs = BbsExitInfo{};
  Console& c = Door();
  c.line = CallerLine{&kLineOps, nullptr};
  c.clock = ConsoleClock{&kClockOps, nullptr};
  ConsoleDefaults(c);
  c.fossil.FossilActive = true;
  gKey = ' ';
}

inline void Put(const std::string& name, std::string_view bytes) {
  plat::DosFile f;
  if (plat::FileCreate(f, Dir() + name, plat::Share::kDenyNone) != plat::kDosOk ||
      plat::FileWriteClose(f, bytes.data(), bytes.size()) != plat::kDosOk) {
    std::abort();
  }
}

inline std::string Get(const std::string& name) {
  plat::DosFile f;
  if (plat::FileOpen(f, Dir() + name, plat::Access::kRead, plat::Share::kDenyNone) != 0) {
    return {};
  }
  std::string bytes;
  if (plat::FileReadAll(f, bytes, kMostBytes) != 0) std::abort();
  return bytes;
}

inline bool Has(const std::string& name) {
  return plat::FileExists(Dir() + name);
}

// The input up to the first `sep`, taken off it: for targets that take
// several texts from one input.
inline std::string_view Piece(std::string_view& in, char sep) {
  const std::size_t at = in.find(sep);
  std::string_view piece = in.substr(0, at);
  in = at == std::string_view::npos ? std::string_view() : in.substr(at + 1);
  return piece;
}

}  // namespace lotrin::fuzz
