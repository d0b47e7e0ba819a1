#include "exitinfo/convert.h"

#include <string>

#include "bbslink/doorinfo.h"
#include "bbslink/exitcode.h"
#include "exitinfo/ra200.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

DebugWriter gDebugWriter = nullptr;

// The kit's names are at most 79 characters, as its own FileExists takes them.
bool Exists(const std::string& name) {
  return plat::FileExists(std::string_view(name).substr(0, 79));
}

}  // namespace

void SetExitInfoDebugWriter(DebugWriter writer) {
  gDebugWriter = writer;
}

void ExitInfoDebugLine(std::string_view text) {
  if (gDebugWriter) gDebugWriter(" * ", text);
}

void ConvertExitInfo() {
  if (!DoorInfo.ExitPath.empty()) {
    std::string p = DoorInfo.ExitPath.str();
    if (p.back() != '\\' && p.back() != '/') DoorInfo.ExitPath = p + "\\";
  }
  ExitInfoDebugLine("ExitInfo.BBS Conversion Routines");
  if (DoorInfo.ExitInfoConverted) {
    // The exit call: the record forms that need converting back arrive with
    // their conversions; a RemoteAccess 2.00 file is never converted.
    return;
  }
  DetectExitInfo(kExitInfoConversionName);
}

void DetectExitInfo(std::string_view name) {
  std::string file = DoorInfo.ExitPath.str() + std::string(name);
  if (!Exists(file)) {
    ExitInfoDebugLine(file + " Not Found!");
    Halt(ExitCode::kNoExitInfo);
  }
  if (plat::FileSize(file) == static_cast<std::int64_t>(kExitInfoSize)) {
    ExitInfoDebugLine("RA V2.00 Exitinfo.bbs - No Change Required");
    DoorInfo.BbsIsRA200 = true;
  }
}

}  // namespace lotrin
