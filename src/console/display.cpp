#include "console/display.h"

#include <string>
#include <utility>

#include "common/bounded.h"
#include "console/console.h"
#include "door/doorinfo.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {

char AskDisplayMode(Console& c) {
  c.door.GraphicsMode = Graphics::kAscii;
  NewLine(c);
  PutLine(c, {pc::kLightGrey, pc::kBlack}, "Please select one of the following display choices: ");
  NewLine(c);
  PutLine(c, {pc::kLightGrey, pc::kBlack}, "A> ASCII characters only - no colors or graphics");
  PutLine(c, {pc::kLightGrey, pc::kBlack}, "C> Color graphics - colors and graphics");
  PutLine(c, {pc::kLightGrey, pc::kBlack}, "M> Mono graphics - graphics but no colors");
  NewLine(c);
  PutText(c, {pc::kLightGrey, pc::kBlack}, "Select: ");
  const char key = static_cast<char>(GetKeyIn(c, "ACM"));
  PutLine(c, {pc::kLightGrey, pc::kBlack}, std::string(1, key));
  c.door.GraphicsMode = key == 'A'   ? Graphics::kAscii
                        : key == 'C' ? Graphics::kColour
                                     : Graphics::kMono;
  return key;
}

// Linux has no DOS attributes: marking the file read-only before and archive
// after changes nothing here, and the file's permission bits stay as they are.
void ShowTextFile(Console& c, std::string_view name) {
  std::string n(name);
  plat::DosFile f;
  int rc = plat::FileOpen(f, n, plat::Access::kRead, plat::Share::kDenyNone);
  if (rc == plat::kDosOk) rc = plat::FileReadable(f, kShownFileMaxBytes);
  if (rc != plat::kDosOk) {
    PutLine(c, {pc::kYellow, pc::kBlack}, "Error :" + std::to_string(rc) + " File Not Found...");
    return;
  }
  ClearScreen(c);
  const plat::TextResult t =
      plat::ReadLines(std::move(f), 255, kShownFileMaxBytes, [&c](const std::string& line) {
        PutFileLine(c, LineEnd::kCrLf, {pc::kWhite, pc::kBlack}, line);
        return plat::Visit::kNext;
      });
  if (t.read != 0) LOTRIN_RUNERROR(t.read);
}

}  // namespace lotrin
