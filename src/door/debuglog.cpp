#include "door/debuglog.h"

#include <string>

#include "common/bounded.h"
#include "common/text.h"
#include "door/doorinfo.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {

void DebugLineMarked(std::string_view marker, std::string_view text) {
  if (!DoorInfo.DebugLog) return;
  std::string name = DoorInfo.StateDir.str() + "DEBUG" + DoorInfo.NodeTag.str() + ".OMD";
  std::string line = Cut255(std::string(marker) + DateText(plat::Now()) + "  " +
                            TimeText(plat::Now()) + "   " + std::string(text)) +
                     "\r\n";
  plat::DosFile f;
  int rc = plat::FileAppend(f, name, plat::Share::kDenyNone);
  if (rc != 0) rc = plat::FileCreate(f, name, plat::Share::kDenyNone);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  rc = plat::FileWriteClose(f, line.data(), line.size());
  if (rc != 0) LOTRIN_RUNERROR(rc);
}

void DebugLine(std::string_view text) {
  DebugLineMarked(" % ", text);
}

}  // namespace lotrin
