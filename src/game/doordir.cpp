// Whether the door can keep its changing files where they live: found at
// start, before a drop file changes or a turn is played, rather than when
// the caller quits and the game has nowhere to go.
#include <string>

#include "door/doorinfo.h"
#include "game/game.h"
#include "platform/files.h"

namespace lotrin {

std::string DoorDirProblem(const std::string& dir) {
  // New files: the turns file and the date file are replaced by a new file
  // beside them, the lists and logs are made when missing. Trying it is the
  // only sound test: permission bits say nothing of a read-only mount, and
  // root may write where they say no.
  const int rc = plat::ProbeNewFile(dir, "Lotrin.DIR");
  if (rc != plat::kDosOk) return FileProblem(dir.empty() ? plat::CurrentDir() : dir, rc);
  // The files already there are appended to or held open for writing.
  const std::string node = DoorInfo.LogPrefix.str() + DoorInfo.NodeTag.str();
  for (const std::string& name :
       {std::string("Lotrin.DTE"), std::string("Lotrin.TRN"), std::string("Lotrin.USR"),
        std::string("Lotrin.LCK"), node + ".LOG", node + ".ERR"}) {
    const std::string path = dir + name;
    if (!plat::FileExists(path)) continue;
    const int wr = plat::ProbeWritable(path);
    if (wr != plat::kDosOk) return FileProblem(path, wr);
  }
  return {};
}

}  // namespace lotrin
