// A scratch node with the door beside it, and the moves of a caller.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"

namespace lotrin::e2e {

// Date-file records (48-bit reals of day numbers), written out by hand.
inline const std::string kDay20Dec2026("\x96\x00\x00\x4C\x3B\x16", 6);
inline const std::string kDay19Dec2026("\x96\x00\x00\x48\x3B\x16", 6);
inline const std::string kDay1Jan2000("\x96\x00\x00\x64\xA1\x15", 6);

// Names the cases of a value-parameterised test by their `name` field.
struct ByName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

class DoorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    node = MakeNode();
    WriteDrop();
    WriteFile(DoorFile("Lotrin.DTE"), kDay20Dec2026);
  }
  void TearDown() override {
    CloseDoor(door);
    door = nullptr;
    RemoveNode(node);
  }

  std::string DoorFile(const std::string& name) const { return node.doorDir + name; }
  std::string NodeFile(const std::string& name) const { return node.nodeDir + name; }
  // The door started under strace (log) plays one turn (5 coins on under,
  // paid 10) and quits, or hangs up (SIGHUP) at the menu instead; each step
  // only while the door is still there to take it. The door's exit status,
  // once strace has written its last line.
  int PlayTracedGame(const std::string& log, bool hangUpAtMenu) {
    const std::pair<std::string, std::string> steps[] = {
        {"", "Player: "},      {"p", "Enter number of coins"},
        {"5\r", "Betting on"}, {"u", "Paying 10 Coins"},
        {"", "Player: "},      {"q", "Are you sure?"},
        {"y", "Returning to"},
    };
    for (const auto& [keys, text] : steps) {
      if (hangUpAtMenu && keys == "q") {
        Signal(door, SIGHUP);
        break;
      }
      if (!keys.empty() && !Send(door, keys)) break;
      if (!WaitText(door, text, 15000)) break;
      if (text == "Player: ") AtMenu(5000);
    }
    const int status = WaitExit(door, 20000);
    CloseDoor(door);
    door = nullptr;
    // strace, detached, writes its last line once the door has gone.
    for (int i = 0; i < 500 && !(Exists(log) && ReadFile(log).find(" +++ ") != std::string::npos);
         ++i) {
      ::usleep(10000);
    }
    return status;
  }
  // Everything an earlier run left is gone: the door and its art stay.
  void ClearNode() {
    std::error_code ec;
    for (const std::string& dir : {node.doorDir, node.nodeDir}) {
      for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (name != "lotrin" && name != "Lotrin.ANS" && name != "Lotrin.ASC" &&
            name != "Lotrin.Hlp") {
          std::filesystem::remove_all(e.path(), ec);
        }
      }
    }
    ASSERT_FALSE(ec) << ec.message();
  }
  void WriteDrop() {
    WriteFile(NodeFile("DORINFO1.DEF"), DorinfoText(dorinfo));
    WriteFile(NodeFile("EXITINFO.BBS"), ExitInfoBytes(exitinfo));
  }

  Door* Start(std::vector<std::string> args = {"2", "60", "20"}, EnvList env = {}) {
    door = StartDoor(node, std::move(args), clock, std::move(env));
    return door;
  }
  // Waits for the menu: the player field is drawn and the cursor parked.
  bool AtMenu(int timeoutMs = 10000) {
    if (!WaitText(door, "Player: ", timeoutMs)) return false;
    for (int i = 0; i < 50; ++i) {
      if (Cursor(door) == std::make_pair(21, 48)) return true;
      Pump(door, 100);
    }
    return false;
  }
  // One turn: P, the stake, the bet; waits for the payout line.
  bool Turn(const std::string& stake, char bet) {
    if (!Send(door, "p") || !WaitText(door, "Enter number of coins to wager")) return false;
    if (!Send(door, stake + "\r") || !WaitText(door, "Betting on")) return false;
    if (!Send(door, std::string(1, bet))) return false;
    for (int i = 0; i < 400; ++i) {
      std::string prompt = Row(door, 2);
      if (prompt.find("Paying") != std::string::npos ||
          prompt.find("You Lose!") != std::string::npos) {
        return AtMenu();
      }
      Pump(door, 50);
    }
    return false;
  }
  int Quit() {
    EXPECT_TRUE(Send(door, "q"));
    EXPECT_TRUE(WaitText(door, "Are you sure? [Y/n]:"));
    EXPECT_TRUE(Send(door, "y"));
    return WaitExit(door);
  }
  // The caller's time as the BBS will read it: EXITINFO.BBS offsets 1293
  // (time limit) and 721 (minutes used), DORINFO1.DEF line 12, and the other
  // eleven lines of the drop file as the BBS wrote them.
  void ExpectBbsTime(int tmLimit, int elapsed, const std::string& line12) {
    std::string rec = Exitinfo();
    ASSERT_EQ(rec.size(), 2363u);
    EXPECT_EQ(ExitTmLimit(rec), tmLimit);
    EXPECT_EQ(ExitElapsed(rec), elapsed);
    ExitInfo want = exitinfo;
    want.tmLimit = tmLimit;
    want.elapsed = elapsed;
    EXPECT_EQ(rec, ExitInfoBytes(want)) << "only the two time words change";
    Dorinfo d = dorinfo;
    d.minutes = line12;
    EXPECT_EQ(ReadFile(NodeFile("DORINFO1.DEF")), DorinfoText(d));
  }
  std::vector<std::string> DorinfoLines() { return Lines(ReadFile(NodeFile("DORINFO1.DEF"))); }
  std::string Exitinfo() { return ReadFile(NodeFile("EXITINFO.BBS")); }

  NodeDir node;
  Dorinfo dorinfo;
  ExitInfo exitinfo;
  Clock clock;  // frozen at 2026-12-20 10:17:05
  Door* door = nullptr;
};

// A remote caller: the drop file names COM1 and the caller's side is one of
// the lines StartRemote sets up.
class RemoteDoorTest : public DoorTest {
 protected:
  void SetUp() override {
    DoorTest::SetUp();
    dorinfo.port = "COM1";
    WriteDrop();
  }
  void TearDown() override {
    if (remote.caller != nullptr) door = nullptr;  // CloseRemote frees it
    CloseRemote(remote);
    DoorTest::TearDown();
  }
  Door* StartLine(const RemoteOptions& opt, std::vector<std::string> args = {"2", "60", "20"},
                  EnvList env = {}) {
    remote = StartRemote(node, std::move(args), opt, clock, std::move(env));
    door = remote.caller;
    return door;
  }
  // The caller has been sent these bytes, whether or not they still show.
  bool SentToCaller(const std::string& bytes) {
    for (int i = 0; i < 200; ++i) {
      if (door->raw.find(bytes) != std::string::npos) return true;
      if (!Pump(door, 50)) return door->raw.find(bytes) != std::string::npos;
    }
    return false;
  }
  // The game screen is drawn again: the text is gone, the player field back.
  bool Redrawn(const std::string& gone) {
    for (int i = 0; i < 200; ++i) {
      const std::string s = Screen(door);
      if (s.find(gone) == std::string::npos && s.find("Player: Jane Doe") != std::string::npos)
        return true;
      Pump(door, 50);
    }
    return false;
  }
  Remote remote;
};

}  // namespace lotrin::e2e
