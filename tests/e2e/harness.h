// End-to-end harness: runs the built door in a scratch node directory with its
// terminal on a pty, reads the screen back through libvterm, sets the clock of
// the run with libfaketime and checks the files afterwards.
//
// Coordinates are 1-based everywhere: rows 1-25, columns 1-80.
// Every wait has a deadline; a door that hangs is killed, never waited for.
// Harness faults (a file that cannot be written, a pty that fails) are
// reported as non-fatal GoogleTest failures, so the calling test goes on and
// fails with a message instead of crashing.
#pragma once

#include <sys/types.h>
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vterm_feed.h"

namespace lotrin::e2e {

inline constexpr int kRows = 25;
inline constexpr int kCols = 80;

// ---------------------------------------------------------------------------
// Scratch node directories
// ---------------------------------------------------------------------------

// root/door/ holds "lotrin" (hard link to the built door, or a copy with mode
// 0755) and copies of the door's data files; root/node/ is the working
// directory of the run, where the drop files go. Both end in "/".
struct NodeDir {
  std::string root, doorDir, nodeDir;
};

// A fresh directory under $TMPDIR (or /tmp). A missing door binary is a test
// failure; a missing data file is skipped.
NodeDir MakeNode();
// Removes the whole tree; keeps it (and prints where) when LOTRIN_KEEP_NODES
// is set in the environment.
void RemoveNode(const NodeDir& node);

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------

// The whole file; a file that cannot be read is a test failure and gives "".
std::string ReadFile(const std::string& path);
// Creates or truncates; mode 0644. Failure is a test failure.
void WriteFile(const std::string& path, const std::string& bytes);
// Any directory entry (lstat).
bool Exists(const std::string& path);
// A file of `size` bytes that takes no room on the disk (sparse, all NUL).
void WriteSparseFile(const std::string& path, off_t size);
// A link at `path` to a device that reads as /dev/zero, endless. As root,
// who could replace /dev/zero itself were a program ever to write through
// the link, the device is a node of the node's own (`root`/zero, with
// /dev/zero's numbers); for anyone else, /dev/zero, which they cannot.
void LinkToZeroDevice(const std::string& path, const std::string& root);
// Lines split on CR LF or LF, terminators removed. A lone CR stays in its
// line. A final line without a terminator is kept; a final terminator gives no
// empty last line.
std::vector<std::string> Lines(const std::string& bytes);

// ---------------------------------------------------------------------------
// Drop files
// ---------------------------------------------------------------------------

// DORINFO1.DEF, one field per line in file order.
struct Dorinfo {
  std::string bbs = "LOTRIN TEST BBS";
  std::string sysopFirst = "SAM";
  std::string sysopLast = "SYSOP";
  std::string port = "COM0";
  std::string baud = "38400 BAUD,N,8,1";
  std::string unused = " 0";
  std::string first = "JANE";
  std::string last = "DOE";
  std::string city = "Springfield";
  std::string graphics = "1";
  std::string security = "100";
  std::string minutes = "60";
  std::string eol = "\r\n";
};

// The 12 lines, each followed by eol.
std::string DorinfoText(const Dorinfo& d);

// EXITINFO.BBS record: 2363 bytes, little-endian words, Pascal strings
// (length byte, then the characters, rest zero).
inline constexpr std::size_t kExitInfoSize = 2363;
inline constexpr std::size_t kExitUserNameAt = 241;  // string[35]
inline constexpr std::size_t kExitUserNameMax = 35;
inline constexpr std::size_t kExitFlagsAt = 677;         // 4 bytes, 677-680
inline constexpr std::size_t kExitElapsedAt = 721;       // int16
inline constexpr std::size_t kExitEventStatusAt = 1257;  // byte
inline constexpr std::size_t kExitEventTimeAt = 1258;    // string[5]
inline constexpr std::size_t kExitEventTimeMax = 5;
inline constexpr std::size_t kExitEventForcedAt = 1266;  // byte
inline constexpr std::size_t kExitTmLimitAt = 1293;      // int16

struct ExitInfo {
  int elapsed = 15;  // minutes used so far
  int tmLimit = 60;  // minutes allowed for the call
  uint8_t flags[4] = {};
  uint8_t eventStatus = 0;
  std::string eventTime = "00:00";
  uint8_t eventForced = 0;
  std::string userName = "Jane Doe";
};

// Exactly kExitInfoSize bytes, zero except the fields above. Strings longer
// than their field are cut; ints are stored as their low 16 bits.
std::string ExitInfoBytes(const ExitInfo& e);
// The words of a record read back; a record too short to hold the word is a
// test failure and reads 0.
int16_t ExitElapsed(const std::string& bytes);
int16_t ExitTmLimit(const std::string& bytes);

// ---------------------------------------------------------------------------
// Clock of the run (libfaketime)
// ---------------------------------------------------------------------------

// frozen: the clock stands at start for the whole run (and the monotonic
// clock is left real, or every delay would wait for ever).
// !frozen: the clock starts at start when the process starts and runs at
// speed times real time; the monotonic clock, sleeps and poll time-outs are
// scaled with it.
// timestampFile: the time is read from that file on every clock call; the
// harness writes start (in the frozen or running form above) into it before
// the run, and the test rewrites it to move the clock.
// The time is UTC unless extraEnv sets TZ. Pitfalls of libfaketime: the
// start text is read as local time of the zone the process has when it
// first asks for the time (TZ=Europe/Berlin moves the same text an hour
// earlier on the epoch scale); in the running form every process, also a
// child of the door, starts its own clock at start.
struct Clock {
  std::string start = "2026-12-20 10:17:05";
  bool frozen = true;
  double speed = 1.0;
  std::string timestampFile;
};

// Path of the libfaketime preload library ("" if none is installed). Probes
// $LOTRIN_FAKETIME_LIB, then the usual Debian/Fedora/local places.
std::string FakeTimeLibrary();
// The FAKETIME value for the clock: "2026-12-20 10:17:05" or
// "@2026-12-20 10:17:05 x60".
std::string FakeTimeSpec(const Clock& clock);

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

struct Door {
  pid_t pid = -1;
  int master = -1;  // pty master, non-blocking, close-on-exec
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VtermInput vtIn;             // what the terminal has not been fed yet
  std::string raw;             // every byte read from the pty, in order
  int exitStatus = -1;         // exit code, 128 + signal if killed, -1 if not known
  bool exited = false;         // reaped
  bool timedOut = false;       // WaitExit ran out of time and killed it
  bool outputEnded = false;    // every slave descriptor is closed
  bool answerQueries = true;   // send the terminal's replies (ESC[6n etc.) back
  int pidfd = -1;              // the child as a pollable descriptor, -1 if unsupported
  std::string pendingReplies;  // terminal replies not yet written to the door
  // The caller's side of a remote line (see StartRemote):
  int writeFd = -1;           // keys go here when it is not `master` (pipes)
  bool cp437 = false;         // the terminal shows code page 437: bytes are translated for it
  bool telnetClient = false;  // telnet commands are taken out, IAC IAC is one 255 byte
  int telnetPhase = 0;
  bool bbsTerminal = false;  // ESC [ 2 J also homes the cursor, as a BBS terminal does
  int clearMatch = 0;        // bytes of ESC [ 2 J seen so far
  int holdFd = -1;  // a pty slave kept open so the master never reads EIO before the door opens it
  // The door's other screen (the caller's for the sysop's, and back): read
  // whenever this one is waited on, as a real terminal would be.
  Door* watcher = nullptr;
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Limits set in the door's process before it is executed (setrlimit).
struct ChildLimits {
  long long fileSize = -1;  // RLIMIT_FSIZE in bytes; -1 keeps the harness's own
};

// Forks on a new 80 x 25 pty (TERM=xterm-256color), changes to node.nodeDir
// and executes program (default node.doorDir + "lotrin") with args.
// The environment is PATH (the harness's), HOME (node.root), TERM, TZ=UTC,
// LANG=C.UTF-8, the clock's variables, ASAN_OPTIONS that let a sanitizer
// build run under the preload, then extraEnv (which overrides; an empty
// value removes the variable). Descriptors of the harness without
// FD_CLOEXEC are inherited (that is how a test hands the door a socket).
// Returns nullptr (and a test failure) if the pty or fork fails; a program
// that cannot be executed exits with 127.
Door* StartDoor(const NodeDir& node, std::vector<std::string> args, const Clock& clock = {},
                EnvList extraEnv = {}, const std::string& program = {},
                const ChildLimits& limits = {});

// A remote caller: how the door's line reaches the test, which plays the
// caller's terminal; the DORINFO file must name COM1 for these.
enum class LineSetup {
  kPty,         // standard I/O on a pty (stdin, stdout and stderr), FOSSIL_COM1 unset
  kSocketPair,  // standard I/O on a socket pair, FOSSIL_COM1=stdio; stderr to a file
  kPipes,       // standard input and output on two pipes; stderr to a file
  kTcp,         // a connected TCP socket on 127.0.0.1 inherited as fd:7; stderr to a file
  kDevicePty,   // a pty slave named by its path, FOSSIL_COM1=/dev/pts/N (a serial port)
};
struct RemoteOptions {
  LineSetup line = LineSetup::kPty;
  std::string suffix;     // ",telnet", ",utf8" or both, appended to FOSSIL_COM1
  bool sysopTty = false;  // a second pty named by SYSOP_TTY: the sysop's console
  bool smallBuffers =
      false;  // kTcp, kPipes: tiny buffers, so the door blocks when the caller stops reading
  // A program that runs the door (setpriv, say) instead of the door itself;
  // the args are then that program's.
  std::string program;
};
struct Remote {
  Door* caller = nullptr;  // the door's process and the caller's screen
  Door* sysop = nullptr;   // the sysop's screen (no process of its own), or nullptr
  std::string stderrFile;  // where the door's standard error went, if not the line
  std::string endpoint;    // the FOSSIL_COM1 value given
};
// Starts the door for a remote caller. The caller's terminal shows code page
// 437 (translated for the emulator) unless the suffix asks for UTF-8, and
// decodes telnet when the suffix asks for it.
Remote StartRemote(const NodeDir& node, std::vector<std::string> args, const RemoteOptions& opt,
                   const Clock& clock = {}, EnvList extraEnv = {});
void CloseRemote(Remote& r);
// A caller's terminal on a line the test opened itself (a connected
// socket): cp437 as for StartRemote, no process of its own. The Door takes
// the descriptor; CloseDoor closes it.
Door* AttachCaller(int fd, bool cp437);
// Closes the caller's end of the line (the caller hangs up).
void HangUpCaller(Door* d);

// Reads what the door sends for ms milliseconds (or until its output ends)
// and feeds it to the terminal. False once the output has ended.
bool Pump(Door* d, int ms);
// Pumps until the text is on the screen (the 25 full rows concatenated, so a
// text wrapped across rows is found too) or timeoutMs passed.
bool WaitText(Door* d, const std::string& utf8, int timeoutMs = 10000);
// Pumps until row row1 contains text.
bool WaitRow(Door* d, int row1, const std::string& text, int timeoutMs = 10000);

// Row row1 as UTF-8: all 80 cells, cells never written as blanks.
std::string Row(Door* d, int row1);
// The 25 rows, trailing blanks trimmed, joined with "\n".
std::string Screen(Door* d);
// Screen with row numbers and the cursor, for failure messages.
std::string Dump(Door* d);

// fg/bg: the palette index (0-255; 0-15 for the ANSI colours) when the cell
// has an indexed colour, -1 for the terminal's default colour, -2 for a
// direct RGB colour. libvterm reports ESC[1;33m as fg 3 with bold set (it
// does not turn bold into the bright half of the palette); ESC[93m is fg 11.
struct CellInfo {
  char32_t ch;  // a cell never written reads as ' '
  int fg;
  int bg;
  bool bold;
  bool blink;
};
CellInfo CellAt(Door* d, int row1, int col1);
// (row, column), 1-based.
std::pair<int, int> Cursor(Door* d);

// Writes keys to the pty, draining the door's output while the pty is full.
// False if not all bytes could be written (door gone; or not taken within 10
// seconds, which is also a test failure).
bool Send(Door* d, const std::string& bytes);
// One byte at a time, pumping output for gapMs between bytes (an Escape that
// must not merge with the next key).
bool SendSlow(Door* d, const std::string& bytes, int gapMs);

// Pumps output until the door exits; returns its exit code (128 + signal if
// killed by one). At the deadline the door's process group is killed with
// SIGKILL and the result is -1 (timedOut is set). The output left in the pty
// after the exit is read too.
int WaitExit(Door* d, int timeoutMs = 20000);
// True once the door has exited (reaps it; reads nothing).
bool HasExited(Door* d);
// Waits for the door to exit without reading its output (a caller who has
// stopped reading); the exit code, or -1 after killing it at the deadline.
int WaitExitQuiet(Door* d, int timeoutMs);
// Sends sig to the door process (not its group) if it is still running.
void Signal(Door* d, int sig);
// Kills a door still running (its whole process group), reaps it, frees the
// terminal and closes the pty. Accepts nullptr.
void CloseDoor(Door* d);

}  // namespace lotrin::e2e
