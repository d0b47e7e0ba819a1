#include "console/display.h"

#include <string>
#include <utility>

#include "bbslink/doorinfo.h"
#include "common/bounded.h"
#include "console/input.h"
#include "console/output.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {

char AskDisplayMode() {
  DoorInfo.GraphicsMode = 0;
  NewLine();
  PutLine(0, 7, 0, "Please select one of the following display choices: ");
  NewLine();
  PutLine(0, 7, 0, "A> ASCII characters only - no colors or graphics");
  PutLine(0, 7, 0, "C> Color graphics - colors and graphics");
  PutLine(0, 7, 0, "M> Mono graphics - graphics but no colors");
  NewLine();
  PutText(0, 7, 0, "Select: ");
  char c = 0;
  for (;;) {
    std::uint8_t k = GetKey();
    if (k >= 'a' && k <= 'z') k = static_cast<std::uint8_t>(k - 32);
    if (k == 'A' || k == 'C' || k == 'M') {
      c = static_cast<char>(k);
      break;
    }
  }
  PutLine(0, 7, 0, std::string(1, c));
  DoorInfo.GraphicsMode = c == 'A' ? 0 : c == 'C' ? 1 : 5;
  return c;
}

// Linux has no DOS attributes: marking the file read-only before and archive
// after changes nothing here, and the file's permission bits stay as they are.
void ShowTextFile(std::string_view name) {
  std::string n(name.substr(0, 255));
  plat::DosFile f;
  int rc = plat::FileOpen(f, n, plat::Access::kRead, plat::Share::kDenyNone);
  if (rc != plat::kDosOk) {
    PutLine(0, 14, 0, "Error :" + std::to_string(rc) + " File Not Found...");
    return;
  }
  ClearScreen();
  const plat::TextResult t = plat::ReadLines(std::move(f), 255, [](const std::string& line) {
    PutFileLine(1, 0, 15, 0, line);
    return plat::Visit::kNext;
  });
  if (t.read != 0) LOTRIN_RUNERROR(t.read);
}

}  // namespace lotrin
