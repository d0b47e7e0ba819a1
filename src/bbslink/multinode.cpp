// USERON.BBS holds one record per node, each starting with the caller's name
// as string[35]. The file is read once per look-up; the debug lines are the
// ones a look-up that opened it for every record would write, so the debug
// log reads the same either way.
#include "bbslink/multinode.h"

#include <cstdlib>

#include "bbslink/dropfile.h"
#include "bbslink/kittext.h"
#include "console/console.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "platform/files.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

constexpr std::size_t kNameField = 36;  // string[35]
constexpr std::size_t kRa200Attribute = 102;
constexpr std::uint8_t kNetMgrBit = 4;
// At most 255 records of at most 214 bytes are read, some 54 KB: a file
// past a megabyte is no USERON.BBS, nor one that is no regular file (a
// device such as /dev/zero), and names no node.
constexpr std::int64_t kUseronMaxBytes = 1024 * 1024;

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

bool RemoteAccess(ExitInfoForm form) {
  return form == ExitInfoForm::kRa110 || form == ExitInfoForm::kRa200;
}
bool QuickBbs(ExitInfoForm form) {
  return form == ExitInfoForm::kQbbs275 || form == ExitInfoForm::kQbbs276;
}

// USERON.BBS's record size for the BBS type, 0 with none known.
std::size_t RecordSize(ExitInfoForm form) {
  switch (form) {
    case ExitInfoForm::kRa200: return 214;
    case ExitInfoForm::kRa110: return 104;
    case ExitInfoForm::kQbbs276: return 113;
    case ExitInfoForm::kQbbs275: return 66;
    case ExitInfoForm::kUnknown: break;
  }
  return 0;
}

void Warn(Console& c, const char* variable) {
  const std::string sq(1, static_cast<char>(254));
  LocalText(c, {pc::kWhite, pc::kBlack}, sq + " WARNING!  Environment Variable ");
  LocalText(c, {pc::kYellow, pc::kBlack}, variable);
  LocalLine(c, {pc::kWhite, pc::kBlack}, "is not set.");
  LocalLine(c, {pc::kLightMagenta, pc::kBlack, true},
            sq + " Multi-Node FUNCTIONs have been disabled!");
  ConsoleDelay(c, 2000);
}

// Every record of the file, with the system directory it was read from.
struct Useron {
  std::string dir;
  std::vector<std::vector<std::uint8_t>> records;
};

// The system directory as GetSysDir finds it, without its debug lines.
std::string SysDir(Console& c, BbsExitInfo& bbs) {
  std::string dir;
  if (RemoteAccess(bbs.form)) dir = Env("RA");
  if (QuickBbs(bbs.form)) dir = Env("QUICK");
  if (dir.empty()) {
    if (RemoteAccess(bbs.form) || QuickBbs(bbs.form)) {
      // Nothing to warn about where multi-node was never asked for.
      if (c.door.MultiNode) Warn(c, QuickBbs(bbs.form) ? "QUICK " : "RA ");
      bbs.form = ExitInfoForm::kUnknown;
      c.door.MultiNode = false;
    }
    dir = ".\\";
  }
  return CheckDir(c, dir);
}

Useron ReadAll(Console& c, BbsExitInfo& bbs) {
  Useron u;
  const std::size_t size = RecordSize(bbs.form);
  if (size == 0) return u;
  u.dir = SysDir(c, bbs);
  plat::DosFile f;
  if (plat::FileOpen(f, u.dir + "useron.bbs", plat::Access::kRead, plat::Share::kDenyNone) != 0 ||
      plat::FileReadable(f, kUseronMaxBytes) != 0) {
    return u;
  }
  for (int node = 1; node <= 255; ++node) {
    std::vector<std::uint8_t> rec(size);
    if (plat::FileReadRecord(f,
                             static_cast<std::int64_t>(node - 1) * static_cast<std::int64_t>(size),
                             rec.data(), size) != 0) {
      break;
    }
    u.records.push_back(std::move(rec));
  }
  const int rc = plat::FileClose(f);
  if (rc != 0) LOTRIN_RUNERROR(rc);
  return u;
}

std::string NameOf(const std::vector<std::uint8_t>& rec) {
  std::size_t n = rec[0];
  if (n > kNameField - 1) n = kNameField - 1;
  return std::string(reinterpret_cast<const char*>(rec.data() + 1), n);
}

// The debug lines of one record read: the system directory's, then the
// network-manager mark of a RemoteAccess 2.00 record that was read.
void LogRead(DoorInfoRecord& door, ExitInfoForm form, const Useron& u, int node) {
  DebugLine(door, "Function : GetSysDir");
  DebugLine(door, u.dir);
  if (form != ExitInfoForm::kRa200 || node < 1 || node > static_cast<int>(u.records.size())) return;
  const bool netMgr =
      (u.records[static_cast<std::size_t>(node - 1)][kRa200Attribute] & kNetMgrBit) != 0;
  DebugLine(door, "Node : " + IntText(node) + " NetMgr : " + (netMgr ? "True" : "False"));
}

// What a count that read record after record would have logged.
void LogCount(DoorInfoRecord& door, ExitInfoForm form, const Useron& u) {
  for (int node = 1; node <= static_cast<int>(u.records.size()) + 1; ++node)
    LogRead(door, form, u, node);
}

}  // namespace

std::string GetSysDir(Console& c, BbsExitInfo& bbs) {
  DebugLine(c.door, "Function : GetSysDir");
  const std::string dir = SysDir(c, bbs);
  DebugLine(c.door, dir);
  return dir;
}

UseronRecord ReadUseron(Console& c, BbsExitInfo& bbs, int node) {
  UseronRecord r;
  if (RecordSize(bbs.form) == 0 || node < 1 || node > 255) return r;
  const Useron u = ReadAll(c, bbs);
  LogRead(c.door, bbs.form, u, node);
  if (node > static_cast<int>(u.records.size())) return r;
  r.name = NameOf(u.records[static_cast<std::size_t>(node - 1)]);
  r.read = true;
  return r;
}

int NodeCount(Console& c, BbsExitInfo& bbs) {
  if (RecordSize(bbs.form) == 0) return 0;
  const Useron u = ReadAll(c, bbs);
  LogCount(c.door, bbs.form, u);
  return static_cast<int>(u.records.size());
}

std::int16_t FindNode(Console& c, BbsExitInfo& bbs) {
  if (RecordSize(bbs.form) == 0 || !c.door.MultiNode) return 1;
  const Useron u = ReadAll(c, bbs);
  const std::string me = UpperCase(c.door.UserName.str());
  const int count = static_cast<int>(u.records.size());
  for (int i = 0;; ++i) {
    LogCount(c.door, bbs.form, u);
    if (count <= i) return -1;
    LogRead(c.door, bbs.form, u, i + 1);
    if (UpperCase(NameOf(u.records[static_cast<std::size_t>(i)])) == me) {
      return static_cast<std::int16_t>(i + 1);
    }
  }
}

}  // namespace lotrin
