// A remote caller on every kind of line a Linux BBS hands a native door.
// The caller's screen is read back through a terminal emulator; the clock is
// frozen at 2026-12-20 10:17:05, so the first turns roll 1+3, 1+4, 3+1.
#include <sys/socket.h>
#include <termios.h>

#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

class RemoteTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    dorinfo.port = "COM1";
    WriteDrop();
  }
  void TearDown() override {
    CloseRemote(remote);
    door = nullptr;
    DoorTest::TearDown();
  }
  Door* StartLine(const RemoteOptions& opt, std::vector<std::string> args = {"2", "60", "20"},
                  EnvList env = {}) {
    remote = StartRemote(node, std::move(args), opt, clock, std::move(env));
    door = remote.caller;
    return door;
  }
  Remote remote;
};

struct LineCase {
  const char* name;
  LineSetup line;
  const char* suffix;
};

class EveryLine : public RemoteTest, public ::testing::WithParamInterface<LineCase> {};

// A whole winning game on each kind of line: the caller sees the game, the
// caller's keys play it, and the time goes back to the BBS.
TEST_P(EveryLine, WholeGame) {
  RemoteOptions opt;
  opt.line = GetParam().line;
  opt.suffix = GetParam().suffix;
  ASSERT_NE(StartLine(opt), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_NE(Row(door, 1).find("╔══════════╗"), std::string::npos) << Dump(door);
  EXPECT_NE(Row(door, 5).find("╥  ╥╓╖"), std::string::npos) << Dump(door);
  EXPECT_NE(Row(door, 2).find("■ ■ ■ Lotrin ■ ■ ■"), std::string::npos) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_NE(Row(door, 20).find("   ■   "), std::string::npos) << "left die shows 1: " << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_NE(Screen(door).find("Your winnings are: 10 minutes"), std::string::npos) << Dump(door);
  EXPECT_NE(Screen(door).find("Returning to LOTRIN TEST BBS"), std::string::npos);
  ExpectBbsTime(70, 5, "70");
  EXPECT_EQ(ReadFile(DoorFile("Lotrin.TRN")), "Jane Doe:1\r\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, EveryLine,
                         ::testing::Values(LineCase{"StdioPty", LineSetup::kPty, ""},
                                           LineCase{"StdioSocketPair", LineSetup::kSocketPair, ""},
                                           LineCase{"StdioPipes", LineSetup::kPipes, ""},
                                           LineCase{"TcpFd", LineSetup::kTcp, ""},
                                           LineCase{"DevicePty", LineSetup::kDevicePty, ""},
                                           LineCase{"TcpTelnet", LineSetup::kTcp, ",telnet"},
                                           LineCase{"PtyUtf8", LineSetup::kPty, ",utf8"},
                                           LineCase{"TcpTelnetUtf8", LineSetup::kTcp, ",telnet,utf8"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lotrin::e2e
