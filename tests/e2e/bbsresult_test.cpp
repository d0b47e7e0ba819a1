// The run's result for a BBS that applies it itself (Synchronet's module
// around the door): with the run's ticket in LOTRIN_TICKET the settlement
// leaves LOTRIN.RES beside the drop files, naming the node and the ticket,
// with the minutes that reach the caller; without a ticket, or with one
// that is not a plain hex nonce, it leaves nothing. The drop files settle
// the same either way.
#include "door_fixture.h"

namespace lotrin::e2e {
namespace {

const std::string kNonce = "00112233445566778899aabbccddeeff";

struct ResultCase {
  const char* name;
  const char* ticket;  // nullptr: no LOTRIN_TICKET at all
  const char* keys;    // the turn played before Q ("" none)
  const char* result;  // LOTRIN.RES, or nullptr for none
  int tmLimit;         // EXITINFO's time limit after the run
};

class BbsResultTest : public DoorTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(BbsResultTest, SettlementRecordsTheResult) {
  const ResultCase& c = GetParam();
  EnvList env;
  if (c.ticket != nullptr) env.push_back({"LOTRIN_TICKET", c.ticket});
  ASSERT_NE(Start({"2", "60", "20"}, env), nullptr);
  ASSERT_TRUE(AtMenu()) << Dump(door);
  if (*c.keys != '\0') {
    ASSERT_TRUE(Turn("5", *c.keys)) << Dump(door);
  }
  EXPECT_EQ(Quit(), 0) << Dump(door);
  EXPECT_EQ(ExitTmLimit(Exitinfo()), c.tmLimit);
  const std::string res = NodeFile("LOTRIN.RES");
  if (c.result == nullptr) {
    EXPECT_FALSE(Exists(res)) << ReadFile(res);
  } else {
    EXPECT_EQ(ReadFile(res), c.result);
  }
}

// The frozen clock's first roll is 1+3: Under Seven wins 10 minutes, Over
// Seven loses 10; quitting at once breaks even (the charge for the minutes
// played is the BBS's own clock's, so the result is 0).
INSTANTIATE_TEST_SUITE_P(
    Tickets, BbsResultTest,
    ::testing::Values(
        ResultCase{"Win", "00112233445566778899aabbccddeeff", "u",
                   "node 01\nnonce 00112233445566778899aabbccddeeff\nminutes 10\n", 70},
        ResultCase{"Loss", "00112233445566778899aabbccddeeff", "o",
                   "node 01\nnonce 00112233445566778899aabbccddeeff\nminutes -10\n", 50},
        ResultCase{"BrokeEven", "ABCDEF0123", "", "node 01\nnonce ABCDEF0123\nminutes 0\n", 60},
        ResultCase{"NoTicket", nullptr, "u", nullptr, 70},
        ResultCase{"EmptyTicket", "", "u", nullptr, 70},
        ResultCase{"NotHex", "0011223344556677\nminutes 99", "u", nullptr, 70},
        ResultCase{"PathInTicket", "../../etc/x", "u", nullptr, 70},
        ResultCase{"TooLong", "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff0",
                   "u", nullptr, 70}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace lotrin::e2e
