// EXITINFO.BBS of an older BBS through whole door runs: converted to the
// RemoteAccess 2.00 form at start, back to the BBS's own form however the
// run ends, a backup left by a dead run settled at the next start, and what
// the debug log says. Every run is the built door on a pty with the clock
// frozen at 2026-12-20 10:17:05 (unless a case runs it faster); with that
// clock a stake of 5 on "under" wins the first turn, 10 minutes at a coin
// value of 2. The records are the test's own (older_records.h): every byte
// set, so a byte lost anywhere shows.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "door_fixture.h"
#include "older_records.h"

namespace lotrin::e2e {
namespace {

const std::string kNoTime = "Sorry but you do not have enough time to play Lotrin";
const std::string kNoAnsi = "Sorry.  This game requires ANSI graphics to be ON!";
const std::vector<std::string> kOnlyExitinfo = {"EXITINFO.BBS"};

class ExitInfoFlowTest : public DoorTest {
 protected:
  void UseRecord(const std::string& rec) { WriteFile(NodeFile("EXITINFO.BBS"), rec); }
  void WriteDorinfo() { WriteFile(NodeFile("DORINFO1.DEF"), DorinfoText(dorinfo)); }
  Door* StartDebug() { return Start({"2", "60", "20"}, {{"OM_DEBUG", "ON"}}); }
  std::vector<std::string> LogLines() {
    const std::string log = DoorFile("DEBUG01.OMD");
    return Exists(log) ? ConversionLines(ReadFile(log)) : std::vector<std::string>{};
  }

  // While the door runs: EXITINFO.BBS in the RemoteAccess 2.00 form, the
  // BBS's record beside it as it was.
  void ExpectConverted(const OlderForm& form, const std::string& original) {
    EXPECT_EQ(Exitinfo().size(), kExitInfoSize);
    ASSERT_TRUE(Exists(NodeFile(form.backup)));
    EXPECT_TRUE(ReadFile(NodeFile(form.backup)) == original) << "the backup is the BBS's record";
  }
  // After the run: the BBS's form again, changed in the two time words only,
  // and nothing else of the conversion left.
  void ExpectBack(const std::string& original, int elapsed, int tmLimit) {
    const std::string rec = Exitinfo();
    EXPECT_EQ(rec.size(), original.size());
    EXPECT_TRUE(SameOutsideTimeWords(rec, original, kOldElapsedAt, kOldTmLimitAt));
    EXPECT_EQ(WordAt(rec, kOldElapsedAt), elapsed);
    EXPECT_EQ(WordAt(rec, kOldTmLimitAt), tmLimit);
    EXPECT_EQ(ExitinfoEntries(node.nodeDir), kOnlyExitinfo);
  }
};

// ---------------------------------------------------------------------------
// Every end converts back
// ---------------------------------------------------------------------------

// How a run on a QuickBBS 2.76 node ends. Only the won game changes the
// caller's time: the record comes back with 10 minutes more allowed and 10
// fewer used; every other end leaves the time as the BBS wrote it.
enum class End {
  kWonGame,        // a winning turn, then Q and Y: exit code 0
  kAsciiRefused,   // the drop file says ASCII and the caller answers A
  kTooLittleTime,  // 2 minutes left
  kCarrierLost,    // SIGHUP after a winning turn, before the settlement
  kTimeRunsOut,    // 3 minutes on a clock 30 times as fast
  kRunTimeError,   // a DORINFO1.DEF no read can take (a link to /proc/self/mem): error 100
  kCtrlC,          // the sysop's Ctrl-C at the menu
  kNoDorinfo,      // no DORINFO1.DEF, after the conversion: exit code 4
};
struct EndCase {
  const char* name;
  End end;
  int exitCode;
  int elapsed;  // the time words afterwards
  int tmLimit;
};
class EveryEnd : public ExitInfoFlowTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EveryEnd, ConvertsBack) {
  const EndCase& c = GetParam();
  const std::string original = OlderRecord(kQbbs276, 15, c.end == End::kTooLittleTime ? 2 : 60);
  UseRecord(original);
  switch (c.end) {
    case End::kAsciiRefused:
      dorinfo.graphics = "0";
      WriteDorinfo();
      break;
    case End::kTooLittleTime:
      dorinfo.minutes = "2";
      WriteDorinfo();
      break;
    case End::kTimeRunsOut:
      dorinfo.minutes = "3";
      WriteDorinfo();
      clock.frozen = false;
      clock.speed = 30;
      break;
    case End::kRunTimeError:
      ASSERT_EQ(::unlink(NodeFile("DORINFO1.DEF").c_str()), 0);
      ASSERT_EQ(::symlink("/proc/self/mem", NodeFile("DORINFO1.DEF").c_str()), 0);
      break;
    case End::kNoDorinfo: ASSERT_EQ(::unlink(NodeFile("DORINFO1.DEF").c_str()), 0); break;
    default: break;
  }
  StartDebug();
  int rc = -1;
  switch (c.end) {
    case End::kWonGame:
      ASSERT_TRUE(AtMenu()) << Dump(door);
      ExpectConverted(kQbbs276, original);
      ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
      rc = Quit();
      EXPECT_NE(Screen(door).find("Your winnings are: 10 minutes"), std::string::npos)
          << Dump(door);
      break;
    case End::kAsciiRefused:
      ASSERT_TRUE(WaitText(door, "Select: ")) << Dump(door);
      ExpectConverted(kQbbs276, original);
      ASSERT_TRUE(Send(door, "a"));
      rc = WaitExit(door);
      EXPECT_NE(Screen(door).find(kNoAnsi), std::string::npos) << Dump(door);
      break;
    case End::kTooLittleTime:
      rc = WaitExit(door);
      EXPECT_NE(Screen(door).find(kNoTime), std::string::npos) << Dump(door);
      break;
    case End::kCarrierLost:
      ASSERT_TRUE(AtMenu()) << Dump(door);
      ExpectConverted(kQbbs276, original);
      ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
      Signal(door, SIGHUP);
      rc = WaitExit(door);
      break;
    case End::kTimeRunsOut: rc = WaitExit(door, 30000); break;
    case End::kRunTimeError:
      rc = WaitExit(door);
      EXPECT_NE(Screen(door).find("I/O ERROR : Disk read error"), std::string::npos) << Dump(door);
      break;
    case End::kCtrlC:
      ASSERT_TRUE(AtMenu()) << Dump(door);
      ExpectConverted(kQbbs276, original);
      ASSERT_TRUE(Send(door, "\x03"));
      rc = WaitExit(door);
      break;
    case End::kNoDorinfo: rc = WaitExit(door); break;
  }
  EXPECT_EQ(rc, c.exitCode) << Dump(door);
  ExpectBack(original, c.elapsed, c.tmLimit);
  EXPECT_EQ(LogLines(), RunLines(kQbbs276));
}

INSTANTIATE_TEST_SUITE_P(ExitInfoFlow, EveryEnd,
                         ::testing::Values(EndCase{"WonGame", End::kWonGame, 0, 5, 70},
                                           EndCase{"AsciiRefused", End::kAsciiRefused, 0, 15, 60},
                                           EndCase{"TooLittleTime", End::kTooLittleTime, 0, 15, 2},
                                           EndCase{"CarrierLost", End::kCarrierLost, 1, 15, 60},
                                           EndCase{"TimeRunsOut", End::kTimeRunsOut, 2, 15, 60},
                                           EndCase{"RunTimeError", End::kRunTimeError, 100, 15, 60},
                                           EndCase{"CtrlC", End::kCtrlC, 255, 15, 60},
                                           EndCase{"NoDorinfo", End::kNoDorinfo, 4, 15, 60}),
                         ByName());

// A whole won game on the two other older forms.
class OlderFormGame : public ExitInfoFlowTest, public ::testing::WithParamInterface<OlderForm> {};

TEST_P(OlderFormGame, WonGameComesBackInTheBbsForm) {
  const OlderForm& form = GetParam();
  const std::string original = OlderRecord(form);
  UseRecord(original);
  StartDebug();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ExpectConverted(form, original);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  ExpectBack(original, 5, 70);
  EXPECT_EQ(LogLines(), RunLines(form));
}

INSTANTIATE_TEST_SUITE_P(ExitInfoFlow, OlderFormGame, ::testing::Values(kRa110, kQbbs275),
                         ByName());

// ---------------------------------------------------------------------------
// Sizes that are no older form
// ---------------------------------------------------------------------------

// The RemoteAccess 2.00 form is the door's own: no backup at any time, and
// only the two time words change.
TEST_F(ExitInfoFlowTest, Ra200FileIsLeftAlone) {
  const std::string original = ExitInfoBytes(exitinfo);
  StartDebug();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), kOnlyExitinfo) << "no backup";
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  const std::string rec = Exitinfo();
  EXPECT_TRUE(SameOutsideTimeWords(rec, original, kRa200ElapsedAt, kRa200TmLimitAt));
  EXPECT_EQ(WordAt(rec, kRa200ElapsedAt), 5);
  EXPECT_EQ(WordAt(rec, kRa200TmLimitAt), 70);
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), kOnlyExitinfo);
  const std::vector<std::string> want = {kConversionRoutines,
                                         "RA V2.00 Exitinfo.bbs - No Change Required"};
  EXPECT_EQ(LogLines(), want);
}

// Any other size is no form the door knows: nothing is converted or backed
// up, and the drop-file reader then meets a record too short for it, a
// run-time error 100, as it does for any short EXITINFO.BBS.
TEST_F(ExitInfoFlowTest, FileOfAnotherSizeIsLeftAlone) {
  const std::string original = OlderRecord(kRa110).substr(0, 1000);
  UseRecord(original);
  StartDebug();
  EXPECT_EQ(WaitExit(door), 100) << Dump(door);
  EXPECT_NE(Screen(door).find("I/O ERROR : Disk read error, read past eof on Typed File"),
            std::string::npos)
      << Dump(door);
  EXPECT_TRUE(Exitinfo() == original) << "EXITINFO.BBS untouched";
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), kOnlyExitinfo);
  const std::vector<std::string> want = {kConversionRoutines};
  EXPECT_EQ(LogLines(), want);
}

// A longer file (a BBS that appends fields to the record) is no form the
// door converts either, but holds a whole record: it is read as the
// RemoteAccess 2.00 record it begins with, and the write-back changes the
// two time words and keeps every byte after the record, and the file's
// permission bits.
TEST_F(ExitInfoFlowTest, LongerFileKeepsWhatFollowsTheRecord) {
  const std::string tail("\x01\x00\xFFmore", 7);
  const std::string original = ExitInfoBytes(exitinfo) + tail;
  UseRecord(original);
  ASSERT_EQ(::chmod(NodeFile("EXITINFO.BBS").c_str(), 0640), 0);
  StartDebug();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  const std::string rec = Exitinfo();
  ASSERT_EQ(rec.size(), original.size());
  EXPECT_TRUE(SameOutsideTimeWords(rec, original, kRa200ElapsedAt, kRa200TmLimitAt));
  EXPECT_EQ(WordAt(rec, kRa200ElapsedAt), 5);
  EXPECT_EQ(WordAt(rec, kRa200TmLimitAt), 70);
  struct stat st {};
  ASSERT_EQ(::stat(NodeFile("EXITINFO.BBS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), kOnlyExitinfo);
  EXPECT_EQ(LogLines(), std::vector<std::string>{kConversionRoutines});
}

// ---------------------------------------------------------------------------
// A backup left by a run that died
// ---------------------------------------------------------------------------

enum class Stale {
  kBesideTheBbsRecord,  // EXITINFO.BBS is the BBS's (a new call); the backup is an old one
  kBesideItsRa200Form,  // the dead run's RA 2.00 record, its time changed, beside its backup
};
struct StaleCase {
  const char* name;
  Stale stale;
  std::vector<std::string> settled;  // the debug lines that say what was done
  int elapsed;                       // the time words after this run's won game
  int tmLimit;
};
class StaleBackup : public ExitInfoFlowTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleBackup, IsSettledFirst) {
  const StaleCase& c = GetParam();
  const std::string original = OlderRecord(kQbbs276);
  std::string settledRecord = original;  // the BBS's record once the backup is settled
  std::vector<std::string> settling = Concat({{kConversionRoutines}, c.settled});
  switch (c.stale) {
    case Stale::kBesideTheBbsRecord:
      UseRecord(original);
      WriteFile(NodeFile("EXITINFO.276"), OlderRecord(kQbbs276, 40, 90, "John Smith", 7));
      break;
    case Stale::kBesideItsRa200Form: {
      // A run killed at the menu, after its conversion; then its time
      // write-back of a 10-minute win, done by hand.
      UseRecord(original);
      Start();
      ASSERT_TRUE(AtMenu()) << Dump(door);
      Signal(door, SIGKILL);
      ASSERT_EQ(WaitExit(door), 128 + SIGKILL);
      CloseDoor(door);
      door = nullptr;
      ExpectConverted(kQbbs276, original);
      WriteFile(NodeFile("EXITINFO.BBS"),
                WithTimeWords(Exitinfo(), kRa200ElapsedAt, kRa200TmLimitAt, 5, 70));
      dorinfo.minutes = "70";
      WriteDorinfo();
      settledRecord = WithTimeWords(original, kOldElapsedAt, kOldTmLimitAt, 5, 70);
      settling = Concat({settling, BackLines(kQbbs276)});
      break;
    }
  }
  StartDebug();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  ExpectConverted(kQbbs276, settledRecord);
  ASSERT_TRUE(Turn("5", 'u')) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  ExpectBack(original, c.elapsed, c.tmLimit);
  EXPECT_EQ(LogLines(),
            Concat({settling, ForwardLines(kQbbs276), {kConversionRoutines}, BackLines(kQbbs276)}));
}

INSTANTIATE_TEST_SUITE_P(
    ExitInfoFlow, StaleBackup,
    ::testing::Values(StaleCase{"BesideTheBbsRecordIsRemoved",
                                Stale::kBesideTheBbsRecord,
                                {"Stale ExitInfo.276 removed: EXITINFO.BBS is the BBS's own"},
                                5,
                                70},
                      // The dead run's 10 minutes and this run's 10.
                      StaleCase{
                          "BesideItsRa200FormIsConvertedBack",
                          Stale::kBesideItsRa200Form,
                          {"Stale ExitInfo.276 beside its RA 2.00 form: converting back first"},
                          -5,
                          80}),
    ByName());

// A backup without EXITINFO.BBS belongs to an earlier call: the BBS has
// written no record for this one, so the run ends as without EXITINFO.BBS,
// and the backup, maybe all that is left of that earlier caller's record,
// stays as it is.
TEST_F(ExitInfoFlowTest, StaleBackupAloneIsKeptAndTheRunEnds) {
  const std::string original = OlderRecord(kQbbs276, 40, 90, "John Smith", 7);
  ASSERT_EQ(::unlink(NodeFile("EXITINFO.BBS").c_str()), 0);
  WriteFile(NodeFile("EXITINFO.276"), original);
  StartDebug();
  EXPECT_EQ(WaitExit(door), 5) << Dump(door);
  EXPECT_NE(Screen(door).find("Cannot Find ExitInfo.Bbs"), std::string::npos) << Dump(door);
  EXPECT_EQ(ExitinfoEntries(node.nodeDir), std::vector<std::string>{"EXITINFO.276"});
  EXPECT_TRUE(ReadFile(NodeFile("EXITINFO.276")) == original) << "the backup untouched";
  const std::vector<std::string> want = {kConversionRoutines,
                                         "Stale ExitInfo.276 kept: EXITINFO.BBS is missing",
                                         "ExitInfo.BBS Not Found!"};
  EXPECT_EQ(LogLines(), want);
}

// ---------------------------------------------------------------------------
// The debug log
// ---------------------------------------------------------------------------

// One conversion each way: the " * " lines in order, stamped like the kit's
// own lines and ended with CR LF; the first call's lines open the log, and
// the hand-back's come one after the other in the settlement, which commits
// EXITINFO.BBS in the BBS's form: the exit routine has nothing left to do.
TEST_F(ExitInfoFlowTest, DebugLogOfOneConversionEachWay) {
  UseRecord(OlderRecord(kQbbs276));
  StartDebug();
  ASSERT_TRUE(AtMenu()) << Dump(door);
  EXPECT_EQ(Quit(), 0) << Dump(door);
  const std::string raw = ReadFile(DoorFile("DEBUG01.OMD"));
  ASSERT_GE(raw.size(), 2u);
  EXPECT_EQ(raw.substr(raw.size() - 2), "\r\n");
  for (std::size_t at = raw.find('\n'); at != std::string::npos; at = raw.find('\n', at + 1)) {
    ASSERT_TRUE(at > 0 && raw[at - 1] == '\r') << "a line ends in a bare LF at " << at;
  }
  const std::vector<std::string> start = {
      "ExitInfo.BBS Conversion Routines",
      "QBBS V2.76 Exitinfo.bbs found - Converting to RA 2.00",
      "Opening QBBS 2.76 ExitInfo.Bbs",
      "Reading...",
      "Creating EXITINFO.276 (BackUp)",
      "Deleting EXITINFO.BBS",
      "Transfering QBBS 2.76 Data to RA 2.00 Format",
      "Creating EXITINFO.BBS",
      "Finished",
      "QBBS276 := True;",
  };
  const std::vector<std::string> exit = {
      "ExitInfo.BBS Conversion Routines",
      "Opening QBBS 2.76 ExitInfo.276",
      "Reading...",
      "Opening EXITINFO.BBS",
      "Reading",
      "Deleting EXITINFO.BBS",
      "Transfering RA 2.00 Data back to QBBS 2.76 Format",
      "Creating EXITINFO.BBS",
      "Writing",
      "Deleting Exitinfo.276",
      "Finished",
  };
  const std::regex stamped(R"( \* \d\d-\d\d-\d\d  \d\d:\d\d:\d\d   (.*))");
  const std::vector<std::string> lines = Lines(raw);
  ASSERT_GE(lines.size(), start.size() + exit.size() + 1) << raw;
  std::vector<std::string> got;
  std::size_t first = 0, trap = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].size() > 21 && lines[i].substr(21) == "   Trapexit Begin") trap = i;
    std::smatch m;
    if (lines[i].rfind(" * ", 0) != 0) continue;
    EXPECT_TRUE(std::regex_match(lines[i], m, stamped)) << "line " << i << ": " << lines[i];
    got.push_back(m.empty() ? lines[i] : m[1].str());
    if (got.size() == start.size() + 1) first = i;
    const bool inStart = i < start.size();
    const bool inBack = got.size() > start.size() && i == first + (got.size() - start.size() - 1);
    EXPECT_TRUE(inStart || inBack) << "line " << i << " among the kit's lines: " << lines[i];
  }
  EXPECT_EQ(got, Concat({start, exit}));
  EXPECT_GT(trap, first + exit.size() - 1) << "the hand-back is done before the exit routine";
  EXPECT_EQ(lines[start.size()].substr(0, 3), " % ");
}

}  // namespace
}  // namespace lotrin::e2e
