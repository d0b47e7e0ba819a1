// The README's recipes that run without a BBS, run as written: socat as the
// BBS on a TCP port of 127.0.0.1 (with a UTF-8 caller, and with a raw telnet
// stream and the real telnet client), and a serial pair made by socat.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "installed.h"

namespace lotrin::install {
namespace {

using namespace lotrin::e2e;

// Jane Doe, as the drop file names her, plays a turn and quits.
Play JaneDoePlays() {
  Play play = InstalledPlay();
  play.player = "Jane Doe";
  return play;
}

class RecipeTest : public InstalledTest {
 protected:
  void SetUp() override {
    if (std::string(LOTRIN_SOCAT).empty()) GTEST_SKIP() << "socat is not installed";
    InstalledTest::SetUp();
    Dorinfo d;
    d.port = "COM1";
    d.eol = "\n";
    WriteFile(node.nodeDir + "DORINFO1.DEF", DorinfoText(d));
  }
  void TearDown() override {
    CloseDoor(door);
    door = nullptr;
    StopChild(bbs);
    InstalledTest::TearDown();
  }
  // The BBS side of the recipe: socat listening on 127.0.0.1, running the
  // wrapper for the one caller.
  void Listen(const std::string& line) {
    port = FreePort();
    ASSERT_GT(port, 0);
    // socat's own syntax: the comma inside EXEC:"..." is escaped.
    std::string escaped;
    for (char ch : line) escaped += ch == ',' ? std::string("\\,") : std::string(1, ch);
    bbs = Spawn({LOTRIN_SOCAT, "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr",
                 "EXEC:\"" + in.wrapper + " " + node.nodeDir + " 1 " + escaped + "\""},
                BaseEnv(node.root), node.root, node.root + "/socat.log");
    ASSERT_TRUE(WaitListening(port, 10000)) << ReadFile(node.root + "/socat.log");
  }
  void ExpectTimeWrittenBack() {
    int now = std::atoi(LineOf(ReadFile(node.nodeDir + "DORINFO1.DEF"), 12).c_str());
    EXPECT_TRUE(now == 50 || now == 70) << now;
    std::string rec = ReadFile(node.nodeDir + "EXITINFO.BBS");
    ASSERT_EQ(rec.size(), kExitInfoSize);
    EXPECT_EQ(ExitTmLimit(rec), now);
  }

  pid_t bbs = -1;
  int port = 0;
};

// socat TCP-LISTEN:...,bind=127.0.0.1 EXEC:"lotrin-door DIR 1 stdio\,utf8",
// and the caller: socat -,raw,echo=0 TCP:127.0.0.1:PORT in a UTF-8 terminal.
TEST_F(RecipeTest, SocatWithAUtf8Caller) {
  Listen("stdio,utf8");
  door = StartDoor(node, {"-,raw,echo=0", "TCP:127.0.0.1:" + std::to_string(port)}, {}, {},
                   LOTRIN_SOCAT);
  ASSERT_NE(door, nullptr);
  door->bbsTerminal = true;
  ASSERT_TRUE(PlayAndQuit(door, JaneDoePlays())) << Dump(door);
  EXPECT_EQ(WaitChild(bbs, 20000), 0) << ReadFile(node.root + "/socat.log");
  bbs = -1;
  EXPECT_EQ(WaitExit(door), 0);
  EXPECT_NE(door->raw.find("\xe2\x95\x94"), std::string::npos) << "box corners sent as UTF-8";
  ExpectTimeWrittenBack();
}

// The real telnet client against socat with stdio\,telnet: the door asks
// for character mode, so each key goes at once and is not echoed twice.
TEST_F(RecipeTest, TelnetClient) {
  if (std::string(LOTRIN_TELNET).empty()) GTEST_SKIP() << "telnet is not installed";
  Listen("stdio,telnet");
  door = StartDoor(node, {"127.0.0.1", std::to_string(port)}, {}, {}, LOTRIN_TELNET);
  ASSERT_NE(door, nullptr);
  door->cp437 = true;
  door->bbsTerminal = true;
  ASSERT_TRUE(WaitText(door, "Player: ")) << Dump(door);
  ASSERT_TRUE(PlayAndQuit(door, JaneDoePlays())) << Dump(door);
  EXPECT_EQ(WaitChild(bbs, 20000), 0) << ReadFile(node.root + "/socat.log");
  bbs = -1;
  EXPECT_EQ(WaitExit(door), 0);
  ExpectTimeWrittenBack();
}

// The same on a UTF-8 terminal (most Linux terminals): stdio\,telnet\,utf8
// sends the boxes as UTF-8, where code page 437 bytes would show as junk.
TEST_F(RecipeTest, TelnetClientOnAUtf8Terminal) {
  if (std::string(LOTRIN_TELNET).empty()) GTEST_SKIP() << "telnet is not installed";
  Listen("stdio,telnet,utf8");
  door = StartDoor(node, {"127.0.0.1", std::to_string(port)}, {}, {}, LOTRIN_TELNET);
  ASSERT_NE(door, nullptr);
  door->bbsTerminal = true;
  ASSERT_TRUE(WaitText(door, "Player: ")) << Dump(door);
  EXPECT_NE(Screen(door).find("\xe2\x95"), std::string::npos) << "the board's boxes" << Dump(door);
  ASSERT_TRUE(PlayAndQuit(door, JaneDoePlays())) << Dump(door);
  EXPECT_EQ(WaitChild(bbs, 20000), 0) << ReadFile(node.root + "/socat.log");
  bbs = -1;
  EXPECT_EQ(WaitExit(door), 0);
  EXPECT_NE(door->raw.find("\xe2\x95\x94"), std::string::npos) << "box corners sent as UTF-8";
  ExpectTimeWrittenBack();
}

// A serial pair: socat pty,link=ttyV0 pty,link=ttyV1; the door on ttyV0 as
// its device, the caller's terminal program on ttyV1.
TEST_F(RecipeTest, SerialPair) {
  std::string v0 = node.root + "/ttyV0", v1 = node.root + "/ttyV1";
  bbs = Spawn({LOTRIN_SOCAT, "pty,link=" + v0 + ",raw,echo=0", "pty,link=" + v1 + ",raw,echo=0"},
              BaseEnv(node.root), node.root, node.root + "/socat.log");
  ASSERT_TRUE(WaitPath(v0, 10000) && WaitPath(v1, 10000)) << ReadFile(node.root + "/socat.log");
  door = StartDoor(node, {"-,raw,echo=0", v1}, {}, {}, LOTRIN_SOCAT);
  ASSERT_NE(door, nullptr);
  door->cp437 = true;
  door->bbsTerminal = true;
  pid_t wrapper =
      Spawn({in.wrapper, node.nodeDir, "1", v0}, BaseEnv(node.root), node.nodeDir, {}, {});
  ASSERT_TRUE(PlayAndQuit(door, JaneDoePlays())) << Dump(door);
  EXPECT_EQ(WaitChild(wrapper, 20000), 0);
  EXPECT_NE(ReadFile(in.doorDir + "/LT_01.SYSOP").find("line " + v0), std::string::npos);
  ExpectTimeWrittenBack();
}

}  // namespace
}  // namespace lotrin::install
