// A link planted where a file the door writes should be: the door's
// directory is the BBS group's to write, and the node directory may be
// too, so another member of that group can put a link there that names a
// file of the node's user. The door never writes through it: the file it
// names stays byte for byte, the link stays a link to it, the sysop is
// told which link it was, and the run ends as it does for a file it cannot
// open. As root the set-up is the README's: the door's directory and date
// file the group's (4321) to write, the node directory and the drop files
// the node's user's (1234), who runs the door; the link is another
// member's (5678) and names a file in that user's own private directory.
// As any other user the door runs as that user, and the file the link
// names is that user's own. The caller is remote, on a socket pair, and
// the door has no sysop's console: what it has for the sysop goes to its
// standard error, as under the wrapper, which keeps that in the sysop log.
// The clock is frozen at 2026-12-20 10:17:05: one turn of 5 coins on
// "under" wins 10 minutes.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "door_fixture.h"
#include "older_records.h"

namespace lotrin::e2e {
namespace {

constexpr uid_t kNodeUser = 1234;
constexpr gid_t kBbsGroup = 4321;
constexpr uid_t kOtherMember = 5678;
const std::string kStamp = " ! 12-20-26  10:17:05   ";
const std::string kNotes = "my notes\n";

class LinkTest : public RemoteDoorTest {
 protected:
  void SetUp() override {
    RemoteDoorTest::SetUp();
    asRoot = geteuid() == 0;
    home = node.root + "/home/";
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0) << std::strerror(errno);
    if (!asRoot) return;
    ASSERT_EQ(chmod(node.root.c_str(), 0755), 0) << std::strerror(errno);
    for (const std::string& path : {node.doorDir, DoorFile("Lotrin.DTE")}) {
      ASSERT_EQ(chown(path.c_str(), 0, kBbsGroup), 0) << path << ": " << std::strerror(errno);
    }
    ASSERT_EQ(chmod(node.doorDir.c_str(), 02775), 0);
    ASSERT_EQ(chmod(DoorFile("Lotrin.DTE").c_str(), 0664), 0);
    for (const std::string& path : {node.nodeDir, home}) {
      ASSERT_EQ(chown(path.c_str(), kNodeUser, kBbsGroup), 0) << std::strerror(errno);
    }
    ASSERT_EQ(chmod(node.nodeDir.c_str(), 02775), 0);
    OwnDropFiles();
  }
  // The drop files the BBS wrote for the node's user.
  void OwnDropFiles() {
    if (!asRoot) return;
    for (const char* f : {"DORINFO1.DEF", "EXITINFO.BBS"}) {
      ASSERT_EQ(chown(NodeFile(f).c_str(), kNodeUser, kBbsGroup), 0) << std::strerror(errno);
      ASSERT_EQ(chmod(NodeFile(f).c_str(), 0660), 0);
    }
  }

  // A file of the node's user in that user's own directory, and a link to
  // it at `at` (in place of whatever was there) that another member made.
  void Plant(const std::string& at, const std::string& bytes) {
    victim = home + "notes";
    WriteFile(victim, bytes);
    victimBytes = bytes;
    if (asRoot) {
      ASSERT_EQ(chown(victim.c_str(), kNodeUser, kBbsGroup), 0) << std::strerror(errno);
      ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
    }
    ASSERT_TRUE(unlink(at.c_str()) == 0 || errno == ENOENT) << std::strerror(errno);
    ASSERT_EQ(symlink(victim.c_str(), at.c_str()), 0) << std::strerror(errno);
    if (asRoot) {
      ASSERT_EQ(lchown(at.c_str(), kOtherMember, kBbsGroup), 0) << std::strerror(errno);
    }
    link = at;
  }
  void ExpectLinkAndVictimAsTheyWere() {
    EXPECT_TRUE(ReadFile(victim) == victimBytes)
        << "written through the link: " << ReadFile(victim);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0) << link;
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer the link";
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink(link, ec).string(), victim) << link;
    std::vector<std::string> there;
    for (const auto& e : std::filesystem::directory_iterator(home)) {
      there.push_back(e.path().string());
    }
    EXPECT_EQ(there, std::vector<std::string>{victim}) << "nothing made beside it";
  }

  Door* StartAsTheNodeUser(std::vector<std::string> args, EnvList env) {
    RemoteOptions opt;
    opt.line = LineSetup::kSocketPair;
    if (!asRoot) return StartLine(opt, std::move(args), std::move(env));
    const std::string lib = FakeTimeLibrary();
    EXPECT_FALSE(lib.empty()) << "libfaketime is needed";
    std::vector<std::string> all = {"--reuid=" + std::to_string(kNodeUser),
                                    "--regid=" + std::to_string(kBbsGroup),
                                    "--groups=" + std::to_string(kBbsGroup),
                                    "env",
                                    "LD_PRELOAD=" + lib,
                                    node.doorDir + "lotrin"};
    all.insert(all.end(), args.begin(), args.end());
    env.emplace_back("LD_PRELOAD", "");
    opt.program = "/usr/bin/setpriv";
    return StartLine(opt, std::move(all), std::move(env));
  }
  // What the door had for the sysop.
  std::string SysopLines() { return ReadFile(remote.stderrFile); }
  // Where the sysop finds a file, from the root.
  static std::string OnDisk(const std::string& dir, const std::string& name) {
    return std::filesystem::canonical(dir).string() + "/" + name;
  }

  bool asRoot = false;
  std::string home;  // the node user's own directory
  std::string victim, victimBytes, link;
};

enum class When { kAtStart, kAtTheMenu };
enum class End {
  kStart,   // the door ends before the game
  kQuit,    // one won turn and the quit
  kHangUp,  // the caller hangs up at the menu: an end that is logged
};
struct LinkCase {
  const char* name;
  const char* file;
  bool inDoorDir;  // else in the node directory
  When planted;
  End end;
  int code;
  bool stamped;        // the line is an exit routine's, with the date and time
  const char* says;    // what the sysop reads before the file's path
  const char* env;     // NAME=VALUE for the run, or null
  bool older = false;  // the BBS wrote a QuickBBS 2.76 EXITINFO.BBS, for the door to convert
};

const LinkCase kCases[] = {
    // The drop files: read through the link, never written through it.
    {"DorinfoAtStart", "DORINFO1.DEF", false, When::kAtStart, End::kQuit, 150, false,
     "Cannot write ", nullptr},
    {"ExitinfoAtStart", "EXITINFO.BBS", false, When::kAtStart, End::kStart, 5, true,
     "Cannot Find ExitInfo.Bbs: ", nullptr},
    {"OlderExitinfoAtStart", "EXITINFO.BBS", false, When::kAtStart, End::kStart, 5, true,
     "Cannot Find ExitInfo.Bbs: ", nullptr, true},
    {"ExitinfoAtTheMenu", "EXITINFO.BBS", false, When::kAtTheMenu, End::kQuit, 150, false,
     "Cannot write ", nullptr},
    // The door's own files that stay from run to run: refused at start.
    {"DateFileAtStart", "Lotrin.DTE", true, When::kAtStart, End::kStart, 10, true,
     "Door Directory Not Writable: ", nullptr},
    {"TurnsFileAtStart", "Lotrin.TRN", true, When::kAtStart, End::kStart, 10, true,
     "Door Directory Not Writable: ", nullptr},
    {"BarredListAtStart", "Lotrin.USR", true, When::kAtStart, End::kStart, 10, true,
     "Door Directory Not Writable: ", nullptr},
    {"LockFileAtStart", "Lotrin.LCK", true, When::kAtStart, End::kStart, 10, true,
     "Door Directory Not Writable: ", nullptr},
    {"PlayerLogAtStart", "LT_01.LOG", true, When::kAtStart, End::kStart, 10, true,
     "Door Directory Not Writable: ", nullptr},
    {"ErrorLogAtStart", "LT_01.ERR", true, When::kAtStart, End::kStart, 10, true,
     "Log not written: ", nullptr},
    // Planted while the caller plays: each file's own end.
    {"TurnsFileAtTheMenu", "Lotrin.TRN", true, When::kAtTheMenu, End::kQuit, 12, true,
     "Day File Write Error: ", nullptr},
    {"LockFileAtTheMenu", "Lotrin.LCK", true, When::kAtTheMenu, End::kQuit, 12, true,
     "Day File Write Error: ", nullptr},
    {"PlayerLogAtTheMenu", "LT_01.LOG", true, When::kAtTheMenu, End::kQuit, 0, false,
     "Player log not written: ", nullptr},
    {"ErrorLogAtTheMenu", "LT_01.ERR", true, When::kAtTheMenu, End::kHangUp, 1, true,
     "Log not written: ", nullptr},
    // The files of the sysop's choices, of the BBS's module and of the time bank.
    {"DayWinnings", "Lotrin.WON", true, When::kAtStart, End::kQuit, 12, true,
     "Day File Write Error: ", "LOTRIN_DAYCAP=ON"},
    {"ScoreBulletin", "LTSCORES.ANS", true, When::kAtStart, End::kQuit, 0, false,
     "Scoreboard not updated: ", "LOTRIN_SCORES=ON"},
    {"BbsResult", "LOTRIN.RES", false, When::kAtStart, End::kQuit, 150, false, "Cannot write ",
     "LOTRIN_TICKET=0123456789abcdef0123456789abcdef"},
    {"DebugLog", "DEBUG01.OMD", true, When::kAtStart, End::kStart, 5, true,
     "Debug log not written at exit: ", "OM_DEBUG=ON"},
    {"TimeBank", "THEBANK.EXT", false, When::kAtStart, End::kQuit, 5, false, "Cannot write ",
     nullptr},
};

class LinkInAFilesPlace : public LinkTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(LinkInAFilesPlace, IsNeverWrittenThrough) {
  const LinkCase& c = GetParam();
  const std::string file = c.file;
  // Winnings go to the time bank only before an event.
  const bool event = file == "THEBANK.EXT";
  if (event) {
    exitinfo.eventStatus = 1;
    exitinfo.eventForced = 1;
    exitinfo.eventTime = "10:57";  // 35 minutes away with the reserve
    WriteDrop();
    OwnDropFiles();
  }
  if (c.older) {
    WriteFile(NodeFile("EXITINFO.BBS"), OlderRecord(kQbbs276));
    OwnDropFiles();
  }
  const std::string dir = c.inDoorDir ? node.doorDir : node.nodeDir;
  const std::string at = dir + file;
  // The drop files are read through a link: what it names holds them.
  const bool drop = file == "DORINFO1.DEF" || file == "EXITINFO.BBS";
  const std::string bytes = drop ? ReadFile(at) : kNotes;
  if (c.planted == When::kAtStart) Plant(at, bytes);
  const std::string dorinfoBefore = ReadFile(NodeFile("DORINFO1.DEF"));
  const std::string exitinfoBefore = Exitinfo();

  std::vector<std::string> args = {"2", "60", "20"};
  if (event) args.emplace_back("/B");
  EnvList env;
  if (c.env != nullptr) {
    const std::string e = c.env;
    env.emplace_back(e.substr(0, e.find('=')), e.substr(e.find('=') + 1));
  }
  ASSERT_NE(StartAsTheNodeUser(args, env), nullptr);
  int code = -1;
  if (c.end == End::kStart) {
    code = WaitExit(door);
  } else {
    if (event) {
      ASSERT_TRUE(WaitText(door, "---PAUSED---")) << Dump(door);
      ASSERT_TRUE(Send(door, " "));
    }
    ASSERT_TRUE(AtMenu()) << Dump(door);
    if (c.planted == When::kAtTheMenu) Plant(at, bytes);
    if (c.end == End::kQuit) {
      ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
      code = Quit();
    } else {
      HangUpCaller(door);
      code = WaitExit(door);
    }
  }
  EXPECT_EQ(code, c.code) << Dump(door);
  const std::string said =
      (c.stamped ? kStamp : "") + c.says + OnDisk(dir, file) + " (a symbolic link)";
  EXPECT_NE(SysopLines().find(said), std::string::npos) << said << "\n" << SysopLines();

  ExpectLinkAndVictimAsTheyWere();
  if (c.code != 0 && !drop) {
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfoBefore) << "as the BBS wrote it";
    EXPECT_TRUE(Exitinfo() == exitinfoBefore) << "as the BBS wrote it";
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkInAFilesPlace, ::testing::ValuesIn(kCases), ByName());

// The BBS's hang-up request (hangup.now in the node directory SBBSNODE
// names), made when the sysop hangs up on the caller: a link in its place
// is left as it is, and the sysop's console says so. (The door runs as the
// test's user here: the sysop's terminal is that user's.)
TEST_F(LinkTest, HangUpRequestIsNeverMadeThroughALink) {
  const std::string sbbsNode = node.root + "/sbbs-node";
  ASSERT_EQ(mkdir(sbbsNode.c_str(), 0755), 0) << std::strerror(errno);
  Plant(sbbsNode + "/hangup.now", kNotes);
  RemoteOptions opt;
  opt.sysopTty = true;
  ASSERT_NE(StartLine(opt, {"2", "60", "20"}, {{"SBBSNODE", sbbsNode}}), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(WaitText(remote.sysop, "Player: Jane Doe")) << Dump(remote.sysop);
  ASSERT_TRUE(Send(remote.sysop, "\x1bh"));
  EXPECT_EQ(WaitExit(door), 1) << Dump(door);
  const std::string said =
      "Hang-up request not made: " + OnDisk(sbbsNode, "hangup.now") + " (a symbolic link)";
  EXPECT_TRUE(WaitText(remote.sysop, said)) << said << "\n" << Dump(remote.sysop);
  ExpectLinkAndVictimAsTheyWere();
}

}  // namespace
}  // namespace lotrin::e2e
