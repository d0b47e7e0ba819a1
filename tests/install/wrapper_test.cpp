// The installed wrapper, lotrin-door, on the drop files each BBS writes (the
// samples in samples/, in their letter cases and line ends): what it makes of
// them, what it refuses, and a game played through it for each BBS.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;

class WrapperTest : public InstalledTest {
 protected:
  std::string Log(const std::string& tag = "01") const {
    std::string path = in.doorDir + "/LT_" + tag + ".SYSOP";
    return Exists(path) ? ReadFile(path) : std::string();
  }
  Result DryRun(std::vector<std::string> args, const std::vector<std::pair<int, int>>& keep = {}) {
    args.insert(args.begin(), {in.wrapper, "-n"});
    return RunProgram(args, BaseEnv(node.root), node.root, 20000, keep);
  }
};

// ---------------------------------------------------------------------------
// What the wrapper makes of each drop file (-n: the files, but no door).

struct Conversion {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // node directory: name, bytes
  std::vector<std::string> options;                        // before DIR
  std::vector<std::string> args;                           // after DIR
  std::string source;                                      // the drop file it reads
  std::string dorinfoName;                                 // the DORINFO file the door gets
  std::string dorinfo;                                     // its bytes
  int tmLimit;                                             // EXITINFO.BBS offset 1293
  std::string line;                                        // FOSSIL_COM1
  std::string doorArgs = "2 60 20 /B /N1";
};

std::string Crlf(std::initializer_list<const char*> lines) {
  std::string s;
  for (const char* l : lines) s += std::string(l) + "\r\n";
  return s;
}

std::vector<Conversion> Conversions() {
  const std::string synchronet = Sample("synchronet/DORINFO1.DEF");
  const std::string mysticDoorSys = Sample("mystic/DOOR.SYS");
  const std::string mysticDorinfo = Crlf({"BBS", "Sam", "Sysop", "COM1", "38400 BAUD,N,8,1", "0",
                                          "Jane", "Doe", "Springfield", "1", "20", "50"});
  std::string localDoorSys = mysticDoorSys;
  localDoorSys.replace(0, 5, "COM0:");
  std::string bigDoorSys = mysticDoorSys;
  bigDoorSys.replace(bigDoorSys.find("\n50\n") + 1, 2, "99999");
  std::string enigma = Sample("enigma/DORINFO3.DEF");
  std::string enigmaLocal = enigma;
  enigmaLocal.replace(enigmaLocal.find("COM1"), 4, "COM0");
  return {
      {"Synchronet: DORINFO1.DEF with LF ends is read as it is; its 903-byte EXITINFO.BBS goes",
       {{"DORINFO1.DEF", synchronet}, {"EXITINFO.BBS", Sample("synchronet/EXITINFO.BBS")}},
       {},
       {"1"},
       "DORINFO1.DEF",
       "DORINFO1.DEF",
       synchronet,
       42,
       "stdio"},
      {"WWIV: a lower-case dorinfo1.def stays the only DORINFO file",
       {{"dorinfo1.def", Sample("wwiv/dorinfo1.def")}},
       {},
       {"1"},
       "dorinfo1.def",
       "dorinfo1.def",
       Sample("wwiv/dorinfo1.def"),
       49,
       "stdio"},
      {"Mystic: the 52-line DOOR.SYS becomes DORINFO1.DEF",
       {{"DOOR.SYS", mysticDoorSys}},
       {},
       {"1"},
       "DOOR.SYS",
       "DORINFO1.DEF",
       mysticDorinfo,
       50,
       "stdio"},
      {"DOOR.SYS with CR LF ends and COM0: is a local caller",
       {{"door.sys",
         [&] {
           std::string s;
           for (const std::string& l : Lines(localDoorSys)) s += l + "\r\n";
           return s;
         }()}},
       {},
       {"1"},
       "door.sys",
       "DORINFO1.DEF",
       [&] {
         std::string s = mysticDorinfo;
         s.replace(s.find("COM1"), 4, "COM0");
         return s;
       }(),
       50,
       "stdio"},
      {"More minutes than a 16-bit word holds: the record's time limit is 32767",
       {{"DOOR.SYS", bigDoorSys}},
       {},
       {"1"},
       "DOOR.SYS",
       "DORINFO1.DEF",
       [&] {
         std::string s = mysticDorinfo;
         s.replace(s.rfind("50\r\n"), 2, "99999");
         return s;
       }(),
       32767,
       "stdio"},
      {"ENiGMA: DORINFO3.DEF of node 3 with CR LF ends, its line 12 and name mended by -t, -u",
       {{"DORINFO3.DEF", enigma}, {"DORINFO1.DEF.bak", "not a drop file\r\n"}},
       {"-t", "60", "-u", "Jane Doe"},
       {"3"},
       "DORINFO3.DEF",
       "DORINFO1.DEF",
       Crlf({"Lotrin Test BBS", "sam", "sam", "COM1", "57600", "0", "Jane", "Doe", "Springfield",
             "1", "30", "60", "-1"}),
       60,
       "stdio",
       "2 60 20 /B /N3"},
      {"A DORINFOx.DEF with COM0 on line 4; -r makes the caller remote",
       {{"DORINFO3.DEF", enigmaLocal}},
       {"-r"},
       {"3"},
       "DORINFO3.DEF",
       "DORINFO1.DEF",
       enigma,
       546,
       "stdio",
       "2 60 20 /B /N3"},
      {"DOOR32.SYS of a local logon (kind 0) with CR LF ends",
       {{"DOOR32.SYS", Sample("door32/DOOR32.SYS")}},
       {},
       {"1"},
       "DOOR32.SYS",
       "DORINFO1.DEF",
       Crlf({"Lotrin Test BBS", "Sysop", "", "COM0", "0 BAUD,N,8,1", "0", "Jane", "Doe", "", "1",
             "100", "45"}),
       45,
       "stdio"},
      {"DOOR32.SYS naming a telnet handle the wrapper does not hold: standard I/O",
       {{"DOOR32.SYS", Sample("mystic/DOOR32.SYS")}},
       {},
       {"1"},
       "DOOR32.SYS",
       "DORINFO1.DEF",
       Crlf({"Mystic BBS 1.12 A48", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "Jane", "Doe", "",
             "1", "20", "50"}),
       50,
       "stdio"},
      {"A line given wins over DOOR32.SYS; the door's own command line after --",
       {{"DOOR32.SYS", Sample("mystic/DOOR32.SYS")}},
       {},
       {"2", "/dev/ttyS0,utf8", "--", "3", "100", "50", "/W20"},
       "DOOR32.SYS",
       "DORINFO1.DEF",
       Crlf({"Mystic BBS 1.12 A48", "Sysop", "", "COM1", "38400 BAUD,N,8,1", "0", "Jane", "Doe", "",
             "1", "20", "50"}),
       50,
       "/dev/ttyS0,utf8",
       "3 100 50 /W20 /N2"},
      {"DORINFO1.DEF is taken before DOOR.SYS, DOOR32.SYS and the DORINFO of the node",
       {{"DOOR.SYS", mysticDoorSys},
        {"DOOR32.SYS", Sample("door32/DOOR32.SYS")},
        {"DORINFO3.DEF", enigma},
        {"DORINFO1.DEF", synchronet}},
       {},
       {"3"},
       "DORINFO1.DEF",
       "DORINFO1.DEF",
       synchronet,
       42,
       "stdio",
       "2 60 20 /B /N3"},
  };
}

TEST_F(WrapperTest, MakesTheDropFilesTheDoorReads) {
  for (const Conversion& c : Conversions()) {
    SCOPED_TRACE(c.name);
    RemoveNode(node);
    node = MakeNode();
    in = Install(node.root + "/prefix");
    for (const auto& [name, bytes] : c.files) WriteFile(NodeFile(name), bytes);
    std::vector<std::string> args = c.options;
    args.push_back(node.nodeDir);
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = DryRun(args);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("drop file: " + c.source + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("line: " + c.line + "\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("args: " + c.doorArgs + "\n"), std::string::npos) << r.output;
    EXPECT_EQ(ReadFile(NodeFile(c.dorinfoName)), c.dorinfo);
    std::string rec = ReadFile(NodeFile("EXITINFO.BBS"));
    ASSERT_EQ(rec.size(), kExitInfoSize);
    EXPECT_EQ(ExitTmLimit(rec), c.tmLimit);
    std::string zeros = rec;
    zeros[kExitTmLimitAt] = zeros[kExitTmLimitAt + 1] = '\0';
    EXPECT_EQ(zeros, std::string(kExitInfoSize, '\0')) << "zero but the time limit";
    // The drop files the BBS wrote are left; nothing else appears.
    for (const auto& [name, bytes] : c.files) {
      if (name != c.dorinfoName && name != "EXITINFO.BBS") {
        EXPECT_EQ(ReadFile(NodeFile(name)), bytes) << name;
      }
    }
    std::set<std::string> want = {c.dorinfoName, "EXITINFO.BBS", ".lotrin-door.made"}, have;
    for (const auto& [name, bytes] : c.files) want.insert(name);
    for (const auto& e : std::filesystem::directory_iterator(node.nodeDir)) {
      have.insert(e.path().filename().string());
    }
    EXPECT_EQ(have, want) << "no temporary file is left, no other DORINFO file is made; the "
                             "wrapper's record of what it made";
  }
}

// Links planted under the names of the files the wrapper makes (from the
// BBS's DOOR.SYS): each is replaced by the wrapper's own file, never
// followed, and what it names stays as it was.
TEST_F(WrapperTest, LinksWhereItsFilesGoAreReplacedNeverFollowed) {
  WriteFile(NodeFile("DOOR.SYS"), Sample("mystic/DOOR.SYS"));
  const std::string outside = node.root + "/outside/";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  const char* names[] = {"DORINFO1.DEF", "EXITINFO.BBS", ".lotrin-door.made"};
  for (const char* name : names) {
    WriteFile(outside + name, std::string("my own ") + name + "\n");
    ASSERT_EQ(symlink((outside + name).c_str(), NodeFile(name).c_str()), 0) << name;
  }
  Result r = DryRun({node.nodeDir, "1"});
  EXPECT_EQ(r.status, 0) << r.output;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadFile(outside + name), std::string("my own ") + name + "\n");
    struct stat st {};
    ASSERT_EQ(lstat(NodeFile(name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the wrapper's own file in the link's place";
  }
  EXPECT_EQ(ReadFile(NodeFile("EXITINFO.BBS")).size(), kExitInfoSize);
  EXPECT_EQ(LineOf(ReadFile(NodeFile("DORINFO1.DEF")), 7), "Jane");
}

// DOOR32.SYS of a telnet caller whose socket the BBS passed down: the line is
// that descriptor, with telnet.
TEST_F(WrapperTest, Door32HandleTheWrapperHoldsIsTheLine) {
  WriteFile(NodeFile("DOOR32.SYS"), Sample("mystic/DOOR32.SYS"));
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
  Result r = DryRun({node.nodeDir, "1"}, {{sv[1], 5}});
  close(sv[0]);
  close(sv[1]);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("line: fd:5,telnet\n"), std::string::npos) << r.output;
}

TEST_F(WrapperTest, RefusesWhatItCannotUse) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* says;
  };
  const std::string missing = node.root + "/no-such-node";
  const Case cases[] = {
      {"no drop file at all", {node.nodeDir, "1"}, 4, "no drop file"},
      {"a node directory that is not there", {missing, "1"}, 6, "cannot enter"},
      {"a node number of three characters", {node.nodeDir, "123"}, 0, "one or two letters"},
      {"minutes that are no number", {"-t", "lots", node.nodeDir, "1"}, 0, "-t wants a number"},
      {"too few arguments", {node.nodeDir}, 0, "usage:"},
      {"a drop file named outside the node directory",
       {node.nodeDir, "1", "stdio", node.root + "/DORINFO1.DEF"},
       4,
       "not in the node directory"},
  };
  WriteFile(node.root + "/DORINFO1.DEF", DorinfoText({}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {in.wrapper, "-l", "-"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    Result r = RunProgram(argv, BaseEnv(node.root), node.root);
    EXPECT_EQ(r.status, c.status) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    EXPECT_FALSE(Exists(NodeFile("EXITINFO.BBS")));
  }
  // Without -l the complaint goes to the node's sysop log; the caller only
  // learns that the door cannot start.
  Result r = RunProgram({in.wrapper, node.nodeDir, "1"}, BaseEnv(node.root), node.root);
  EXPECT_EQ(r.status, 4);
  EXPECT_EQ(r.output, "lotrin-door: the door cannot start just now; the sysop has been told.\n");
  EXPECT_NE(Log().find("no drop file"), std::string::npos) << Log();
}

// ---------------------------------------------------------------------------
// A game through the wrapper, the caller on the door's standard I/O (a pty),
// as each BBS hands it over.

struct Bbs {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> options;  // before DIR
  std::string nodeNumber;
  std::string dorinfoName;  // the DORINFO file the door reads and writes back
  bool crlf;                // its line ends, kept by the door
  int minutes;              // the caller's minutes at the start
  std::string player;       // the name on the board
  // The door's standard error is a pipe whose bytes go to the caller too,
  // as under Synchronet's Standard I/O with "Translate Character Set" on.
  bool stderrToCaller = false;
};

// argv that runs the wrapper with its standard error piped to the caller's
// screen, and ends with the wrapper's exit code.
std::vector<std::string> StderrToCaller(const std::string& wrapper, std::vector<std::string> args) {
  std::vector<std::string> argv = {
      "-c",
      "exec 3>&1; { \"$0\" \"$@\" 2>&1 1>&3 3>&-; echo $? >\"$HOME/rc\"; } | cat >&3; "
      "exit \"$(cat \"$HOME/rc\")\"",
      wrapper};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

void PrintTo(const Bbs& b, std::ostream* os) {
  *os << b.name;
}

class BbsGame : public WrapperTest, public ::testing::WithParamInterface<Bbs> {};

TEST_P(BbsGame, PlaysATurnAndWritesTheTimeBack) {
  const Bbs& b = GetParam();
  for (const auto& [name, bytes] : b.files) WriteFile(NodeFile(name), bytes);
  std::vector<std::string> args = b.options;
  args.push_back(node.nodeDir);
  args.push_back(b.nodeNumber);
  door = b.stderrToCaller ? StartDoor(node, StderrToCaller(in.wrapper, args), {}, {}, "/bin/sh")
                          : StartDoor(node, args, {}, {}, in.wrapper);
  ASSERT_NE(door, nullptr);
  door->cp437 = true;
  door->bbsTerminal = true;  // the terminals callers use home the cursor on a clear
  Play play = InstalledPlay();
  play.player = b.player;
  ASSERT_TRUE(PlayAndQuit(door, play)) << Dump(door);
  EXPECT_EQ(WaitExit(door), 0) << Dump(door);

  std::string dorinfo = ReadFile(NodeFile(b.dorinfoName));
  int now = std::atoi(LineOf(dorinfo, 12).c_str());
  EXPECT_TRUE(now == b.minutes - 10 || now == b.minutes + 10)
      << "5 coins of 2 minutes from " << b.minutes << ": " << now;
  EXPECT_TRUE(AllLineEnds(dorinfo, b.crlf)) << "the line ends stay";
  std::string rec = ReadFile(NodeFile("EXITINFO.BBS"));
  ASSERT_EQ(rec.size(), kExitInfoSize);
  EXPECT_EQ(ExitTmLimit(rec), now);
  for (const auto& [name, bytes] : b.files) {
    if (name != b.dorinfoName && name != "EXITINFO.BBS") {
      EXPECT_EQ(ReadFile(NodeFile(name)), bytes) << name << " is the BBS's";
    }
  }
  // The sysop's lines went to the node's log, never to the caller.
  std::string tag = b.nodeNumber.size() == 1 ? "0" + b.nodeNumber : b.nodeNumber;
  std::string log = Log(tag);
  EXPECT_NE(log.find("Coin Value: "), std::string::npos) << log;
  EXPECT_NE(log.find("lotrin-door: node " + b.nodeNumber), std::string::npos) << log;
  EXPECT_EQ(door->raw.find("Coin Value: "), std::string::npos);
  EXPECT_EQ(door->raw.find("Old Elapsed"), std::string::npos);
  EXPECT_FALSE(Exists(NodeFile("LOTRIN.RES"))) << "a result for a BBS that left no ticket";
}

INSTANTIATE_TEST_SUITE_P(
    EachBbs, BbsGame,
    ::testing::Values(Bbs{"Synchronet",
                          {{"DORINFO1.DEF", Sample("synchronet/DORINFO1.DEF")},
                           {"EXITINFO.BBS", Sample("synchronet/EXITINFO.BBS")}},
                          {},
                          "1",
                          "DORINFO1.DEF",
                          false,
                          42,
                          "Jane Doe",
                          true},
                      Bbs{"MysticDoorSys",
                          {{"DOOR.SYS", Sample("mystic/DOOR.SYS")}},
                          {},
                          "1",
                          "DORINFO1.DEF",
                          true,
                          50,
                          "Jane Doe"},
                      Bbs{"Enigma",
                          {{"DORINFO3.DEF", Sample("enigma/DORINFO3.DEF")}},
                          {"-t", "60", "-u", "Jane Doe"},
                          "3",
                          "DORINFO1.DEF",
                          true,
                          60,
                          "Jane Doe"},
                      Bbs{"Wwiv",
                          {{"dorinfo1.def", Sample("wwiv/dorinfo1.def")}},
                          {},
                          "1",
                          "dorinfo1.def",
                          false,
                          49,
                          "Jane Doe"}),
    [](const ::testing::TestParamInfo<Bbs>& test) { return std::string(test.param.name); });

// Under Synchronet the module before the door leaves LOTRIN.TKT: the
// wrapper hands its nonce to the door, which leaves its result for this run.
// A ticket that names no plain nonce, or none at all, gets no result, even
// when the BBS's environment already has a LOTRIN_TICKET.
struct TicketCase {
  const char* name;
  const char* ticket;  // LOTRIN.TKT, or nullptr for none
  const char* nonce;   // the nonce in LOTRIN.RES, or nullptr for no result
};
class WrapperTicket : public WrapperTest, public ::testing::WithParamInterface<TicketCase> {};

TEST_P(WrapperTicket, HandsTheTicketToTheDoor) {
  const TicketCase& c = GetParam();
  WriteFile(NodeFile("DORINFO1.DEF"), Sample("synchronet/DORINFO1.DEF"));
  WriteFile(NodeFile("EXITINFO.BBS"), Sample("synchronet/EXITINFO.BBS"));
  if (c.ticket != nullptr) WriteFile(NodeFile("LOTRIN.TKT"), c.ticket);
  door = StartDoor(node, {node.nodeDir, "1"}, {},
                   {{"LOTRIN_TICKET", "ffffffffffffffffffffffffffffffff"}}, in.wrapper);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(PlayAndQuit(door, InstalledPlay())) << Dump(door);
  EXPECT_EQ(WaitExit(door), 0) << Dump(door);
  const int minutes = std::atoi(LineOf(ReadFile(NodeFile("DORINFO1.DEF")), 12).c_str());
  if (c.nonce == nullptr) {
    EXPECT_FALSE(Exists(NodeFile("LOTRIN.RES"))) << ReadFile(NodeFile("LOTRIN.RES"));
  } else {
    EXPECT_EQ(ReadFile(NodeFile("LOTRIN.RES")), std::string("node 01\nnonce ") + c.nonce +
                                                    "\nminutes " + std::to_string(minutes - 42) +
                                                    "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tickets, WrapperTicket,
    ::testing::Values(
        TicketCase{"Ticket", "node 1\nuser 1\nnonce 0123456789abcdef0123456789abcdef\ntime 1\n",
                   "0123456789abcdef0123456789abcdef"},
        TicketCase{"NoTicket", nullptr, nullptr},
        TicketCase{"NotANonce", "node 1\nuser 1\nnonce ../../0123456789abcdef012345678\n", nullptr},
        TicketCase{"ShortNonce", "node 1\nuser 1\nnonce 0123\n", nullptr}),
    [](const auto& test) { return std::string(test.param.name); });

// --no-spy: the door offers no socket for lotrin-spy; without it, one.
TEST_F(WrapperTest, SpySocketUnlessTheSysopSaysNo) {
  for (const bool off : {false, true}) {
    SCOPED_TRACE(off ? "--no-spy" : "no --no-spy");
    const std::string spyDir = node.root + (off ? "/spy-off" : "/spy-on");
    WriteFile(NodeFile("DORINFO1.DEF"), Sample("synchronet/DORINFO1.DEF"));
    WriteFile(NodeFile("EXITINFO.BBS"), Sample("synchronet/EXITINFO.BBS"));
    std::vector<std::string> args = {node.nodeDir, "1"};
    if (off) args.insert(args.begin(), "--no-spy");
    door = StartDoor(node, args, {}, {{"LOTRIN_SPY_DIR", spyDir}}, in.wrapper);
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
    int sockets = 0;
    if (DIR* d = opendir(spyDir.c_str())) {
      while (dirent* e = readdir(d)) sockets += std::string(e->d_name).ends_with(".sock") ? 1 : 0;
      closedir(d);
    }
    EXPECT_EQ(sockets, off ? 0 : 1);
    EXPECT_EQ(Quit(door), 0) << Dump(door);
    CloseDoor(door);
    door = nullptr;
  }
}

// DOOR32.SYS over a real TCP connection: the test is the BBS, which accepts
// the caller and passes the socket down as a handle; the caller's terminal is
// socat on the harness's pty. The wrapper takes the line from the file.
TEST_F(WrapperTest, Door32TelnetCallerOnTheSocketTheBbsPassesDown) {
  if (std::string(LOTRIN_SOCAT).empty()) GTEST_SKIP() << "socat is not installed";
  int lsock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(lsock, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ASSERT_EQ(bind(lsock, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(lsock, 1), 0);
  ASSERT_EQ(getsockname(lsock, reinterpret_cast<sockaddr*>(&a), &len), 0);
  std::string port = std::to_string(ntohs(a.sin_port));

  door = StartDoor(node, {"-,raw,echo=0", "TCP:127.0.0.1:" + port}, {}, {}, LOTRIN_SOCAT);
  ASSERT_NE(door, nullptr);
  door->cp437 = true;
  door->bbsTerminal = true;
  int conn = accept4(lsock, nullptr, nullptr, SOCK_CLOEXEC);
  close(lsock);
  ASSERT_GE(conn, 0);

  std::string d32 = Sample("mystic/DOOR32.SYS");  // kind 2, handle 5
  WriteFile(NodeFile("DOOR32.SYS"), d32);
  pid_t bbs =
      Spawn({in.wrapper, node.nodeDir, "1"}, BaseEnv(node.root), node.nodeDir, {}, {{conn, 5}});
  close(conn);
  ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
  EXPECT_NE(Row(door, 23).find("Player: Jane Doe"), std::string::npos) << Dump(door);
  ASSERT_TRUE(Turn(door, "5", 'u', InstalledWait())) << Dump(door);
  EXPECT_TRUE(Send(door, "q") && WaitText(door, "Are you sure? [Y/n]:")) << Dump(door);
  EXPECT_TRUE(Send(door, "y"));
  EXPECT_EQ(WaitChild(bbs, 20000), 0);
  EXPECT_EQ(WaitExit(door), 0) << "the caller's socat sees the door close the socket";
  EXPECT_NE(Log().find("line fd:5,telnet"), std::string::npos) << Log();
  int now = std::atoi(LineOf(ReadFile(NodeFile("DORINFO1.DEF")), 12).c_str());
  EXPECT_TRUE(now == 40 || now == 60) << now;
  EXPECT_EQ(ReadFile(NodeFile("DOOR32.SYS")), d32);
}

// The BBS's drop files stay the BBS's when the wrapper runs as another
// member of its group: the BBS's user (1234) owns the node directory and
// Synchronet's DORINFO1.DEF and 903-byte EXITINFO.BBS, its group (4321) may
// write them (0660), and the wrapper runs as user 5678 of that group. The
// DORINFO1.DEF mended by -t and the record replaced by the door's keep
// their owner, group, mode and inode, by the wrapper alone (-n) and through
// a game. A record the group may only read is left as it was, and the door
// does not start. Only root can set this up.
TEST_F(WrapperTest, TheBbsDropFilesStayTheBbsUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "another user's drop files need root to make";
  constexpr uid_t kBbsUser = 1234;
  constexpr gid_t kBbsGroup = 4321;
  const std::vector<std::string> asMember = {"/usr/bin/setpriv", "--reuid=5678", "--regid=8765",
                                             "--groups=4321", "--"};
  ASSERT_EQ(chmod(node.root.c_str(), 0755), 0);
  for (const std::string& path : {in.doorDir, in.doorDir + "/Lotrin.DTE"}) {
    ASSERT_EQ(chown(path.c_str(), 0, kBbsGroup), 0) << path;
  }
  ASSERT_EQ(chmod(in.doorDir.c_str(), 02775), 0);
  ASSERT_EQ(chmod((in.doorDir + "/Lotrin.DTE").c_str(), 0664), 0);
  ASSERT_EQ(chown(node.nodeDir.c_str(), kBbsUser, kBbsGroup), 0);
  ASSERT_EQ(chmod(node.nodeDir.c_str(), 02775), 0);
  const std::string dorinfo = Sample("synchronet/DORINFO1.DEF");
  const std::string record = Sample("synchronet/EXITINFO.BBS");
  // The BBS writes its files for the call: over the ones there, as its own.
  auto bbsWrites = [&](mode_t exitinfoMode) {
    for (const auto& [name, bytes, mode] : {std::tuple{"DORINFO1.DEF", dorinfo, mode_t{0660}},
                                            std::tuple{"EXITINFO.BBS", record, exitinfoMode}}) {
      WriteFile(NodeFile(name), bytes);
      ASSERT_EQ(chown(NodeFile(name).c_str(), kBbsUser, kBbsGroup), 0);
      ASSERT_EQ(chmod(NodeFile(name).c_str(), mode), 0);
    }
  };
  struct Attrs {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    ino_t ino;
    bool operator==(const Attrs&) const = default;
  };
  auto attrsOf = [&](const char* name) {
    struct stat st {};
    EXPECT_EQ(lstat(NodeFile(name).c_str(), &st), 0) << name;
    return Attrs{st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
  };
  auto expectKept = [&](const Attrs& dorinfoWas, const Attrs& exitinfoWas, int minutes) {
    EXPECT_TRUE(attrsOf("DORINFO1.DEF") == dorinfoWas) << "DORINFO1.DEF stays the BBS's";
    EXPECT_TRUE(attrsOf("EXITINFO.BBS") == exitinfoWas) << "EXITINFO.BBS stays the BBS's";
    const std::string now = ReadFile(NodeFile("DORINFO1.DEF"));
    EXPECT_EQ(LineOf(now, 12), std::to_string(minutes));
    EXPECT_TRUE(AllLineEnds(now, false)) << "the line ends stay";
    const std::string rec = ReadFile(NodeFile("EXITINFO.BBS"));
    ASSERT_EQ(rec.size(), kExitInfoSize);
    EXPECT_EQ(ExitTmLimit(rec), minutes);
  };

  {
    SCOPED_TRACE("a record its group may only read");
    bbsWrites(0640);
    const Attrs exitinfoWas = attrsOf("EXITINFO.BBS");
    std::vector<std::string> argv = asMember;
    argv.insert(argv.end(), {in.wrapper, "-n", "-l", "-", node.nodeDir, "1"});
    Result r = RunProgram(argv, BaseEnv(node.root), node.root);
    EXPECT_EQ(r.status, 5) << r.output;
    EXPECT_NE(r.output.find("cannot write EXITINFO.BBS"), std::string::npos) << r.output;
    EXPECT_TRUE(attrsOf("EXITINFO.BBS") == exitinfoWas);
    EXPECT_TRUE(ReadFile(NodeFile("EXITINFO.BBS")) == record) << "as the BBS wrote it";
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), dorinfo) << "as the BBS wrote it";
  }
  {
    SCOPED_TRACE("the wrapper alone");
    bbsWrites(0660);
    const Attrs dorinfoWas = attrsOf("DORINFO1.DEF");
    const Attrs exitinfoWas = attrsOf("EXITINFO.BBS");
    std::vector<std::string> argv = asMember;
    argv.insert(argv.end(), {in.wrapper, "-n", "-t", "60", node.nodeDir, "1"});
    Result r = RunProgram(argv, BaseEnv(node.root), node.root);
    EXPECT_EQ(r.status, 0) << r.output;
    expectKept(dorinfoWas, exitinfoWas, 60);
  }
  {
    SCOPED_TRACE("a game");
    bbsWrites(0660);
    const Attrs dorinfoWas = attrsOf("DORINFO1.DEF");
    const Attrs exitinfoWas = attrsOf("EXITINFO.BBS");
    // The clock's preload only from the member's own processes on.
    std::vector<std::string> args(asMember.begin() + 1, asMember.end());
    args.insert(args.end(), {"/usr/bin/env", "LD_PRELOAD=" + FakeTimeLibrary(), in.wrapper, "-t",
                             "60", node.nodeDir, "1"});
    door = StartDoor(node, args, {}, {{"LD_PRELOAD", ""}}, asMember[0]);
    ASSERT_NE(door, nullptr);
    door->cp437 = true;
    door->bbsTerminal = true;
    ASSERT_TRUE(PlayAndQuit(door, InstalledPlay())) << Dump(door);
    EXPECT_EQ(WaitExit(door), 0) << Dump(door);
    expectKept(dorinfoWas, exitinfoWas, 70);
  }
  std::set<std::string> have;
  for (const auto& e : std::filesystem::directory_iterator(node.nodeDir)) {
    have.insert(e.path().filename().string());
  }
  EXPECT_EQ(have, (std::set<std::string>{"DORINFO1.DEF", "EXITINFO.BBS", ".lotrin-door.made"}))
      << "nothing left beside them";
}

// --settle-hangup and --daycap reach the door: a caller who hangs up
// (SIGHUP, as the BBS sends it) after a won turn is settled, and the
// day's winnings are kept; without them the hang-up settles nothing.
struct SwitchCase {
  const char* name;
  std::vector<std::string> options;
  bool settled;
};
class WrapperSwitches : public WrapperTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(WrapperSwitches, ReachTheDoor) {
  const SwitchCase& c = GetParam();
  WriteFile(NodeFile("DORINFO1.DEF"), Sample("synchronet/DORINFO1.DEF"));
  WriteFile(NodeFile("EXITINFO.BBS"), Sample("synchronet/EXITINFO.BBS"));
  std::vector<std::string> args = c.options;
  args.insert(args.end(), {node.nodeDir, "1"});
  door = StartDoor(node, args, {}, {}, in.wrapper);
  ASSERT_NE(door, nullptr);
  ASSERT_TRUE(AtMenu(door, InstalledWait())) << Dump(door);
  ASSERT_TRUE(Turn(door, "5", 'u', InstalledWait())) << Dump(door);
  Signal(door, SIGHUP);
  EXPECT_EQ(WaitExit(door), 1) << Dump(door);
  const int minutes = std::atoi(LineOf(ReadFile(NodeFile("DORINFO1.DEF")), 12).c_str());
  EXPECT_EQ(minutes, c.settled ? 52 : 42);
  EXPECT_EQ(Exists(in.doorDir + "/Lotrin.WON"), c.settled);
}

INSTANTIATE_TEST_SUITE_P(Options, WrapperSwitches,
                         ::testing::Values(SwitchCase{"On", {"--settle-hangup", "--daycap"}, true},
                                           SwitchCase{"Off", {}, false}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace lotrin::install
