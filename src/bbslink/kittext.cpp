#include "bbslink/kittext.h"

#include "console/console.h"
#include "console/output.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/wait.h"

namespace lotrin {

std::string CheckDir(Console& c, std::string_view dir) {
  std::string d(dir);
  if (!d.empty() && (d.back() == '\\' || d.back() == '/')) d.pop_back();
  if (d.empty() && !dir.empty()) return std::string(1, dir.back());  // the root itself
  if (d.empty()) return "\\";
  if (plat::CurrentDir().empty()) Halt(ExitCode::kDirectory);
  if (!plat::IsDirectory(d) || !plat::CanEnter(d)) {
    PutLine(c, {pc::kWhite, pc::kBlack}, "A Directory Change error has occured trying to locate");
    PutLine(c, {pc::kLightGreen, pc::kBlack}, d);
    // Without a console the sysop would see nothing of it.
    SysopOnlyWithoutConsole(c, "A Directory Change error has occured trying to locate " + d);
    if (c.door.DebugLog) ConsoleDelay(c, 2000);
    Halt(ExitCode::kDirectory);
  }
  return d + (d.find('\\') != std::string::npos && d.find('/') == std::string::npos ? "\\" : "/");
}

std::string DateText() {
  return DateText(plat::Now());
}

std::string TimeText() {
  return TimeText(plat::Now());
}

}  // namespace lotrin
