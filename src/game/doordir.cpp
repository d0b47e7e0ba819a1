// Whether the door can keep its changing files where they live: found at
// start, before a drop file changes or a turn is played, rather than when
// the caller quits and the game has nowhere to go.
#include <string>

#include "door/doorinfo.h"
#include "game/game.h"
#include "platform/files.h"

namespace lotrin {

std::string DoorDirProblem(const DoorInfoRecord& door, const std::string& dir) {
  // New files: the turns file and the date file are replaced by a new file
  // beside them, the lists and logs are made when missing. Trying it is the
  // only sound test: permission bits say nothing of a read-only mount, and
  // root may write where they say no.
  const int rc = plat::ProbeNewFile(dir, "Lotrin.DIR");
  if (rc != plat::kDosOk) return FileProblem(dir.empty() ? plat::CurrentDir() : dir, rc);
  // The files already there are appended to or held open for writing. A
  // day file that is no file (a directory, a pipe) is not the door's to
  // refuse the game for: each has its own rule for a file that will not
  // open (the date file: no reset; the barred list: nobody barred; the
  // turns file: the run's end, naming it), which the day's reading meets.
  // A link in the place of any of them is refused here, before the day is
  // read through it: the door writes none of them through a link.
  const std::string node = door.LogPrefix.str() + door.NodeTag.str();
  const struct {
    std::string name;
    bool dayFile;
  } kept[] = {{"Lotrin.DTE", true},  {"Lotrin.TRN", true},   {"Lotrin.USR", true},
              {"Lotrin.LCK", false}, {node + ".LOG", false}, {node + ".ERR", false}};
  for (const auto& [name, dayFile] : kept) {
    const std::string path = dir + name;
    if (plat::IsLink(path)) return FileProblem(path, plat::kDosAccessDenied);
    if (!plat::FileExists(path) || (dayFile && !plat::IsRegularFile(path))) continue;
    const int wr = plat::ProbeWritable(path);
    if (wr != plat::kDosOk) return FileProblem(path, wr);
  }
  return {};
}

}  // namespace lotrin
