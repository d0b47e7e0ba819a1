// The caller's line: a serial port, standard input and output, or an
// inherited connected descriptor, optionally speaking telnet and UTF-8,
// with the services a FOSSIL driver gave the door on top. Output is queued
// in the process exactly as the door produces it and handed to the kernel in
// large writes; input is read in blocks and decoded (telnet commands taken
// out, UTF-8 turned into code page 437, CR LF and CR NUL folded into one CR).
//
// Endpoint texts (the value of FOSSIL_COMn; unset means "stdio"):
//   "stdio" | "fd:N" | a device path, each optionally followed by ",telnet"
//   and/or ",utf8" in either order (keywords in any letter case; an empty
//   base is "stdio").
//
// One header for all of it; the code is a file per concern: endpoint.cpp
// (opening, closing, modem lines), telnet.cpp, linecode.cpp (the bytes
// translated both ways), line.cpp (queue, flush, input, carrier).
#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fd.h"

namespace lotrin::plat {

enum class LineKind { kNone, kSerial, kStdio, kFd };

constexpr std::size_t kLineQueueSize = 4096;  // the "transmit buffer"
constexpr int kTransmitTimeoutMs = 60000;     // no progress for this long: CTS time-out

enum class LineResult { kOk, kTimeout, kHangup };

struct LineState {
  LineKind kind = LineKind::kNone;
  int inFd = -1;      // descriptor read from
  int outFd = -1;     // descriptor written to
  int fdNumber = -1;  // fd:N: the inherited descriptor N
  UniqueFd ownIn;     // what we opened ourselves, closed at the end
  UniqueFd ownOut;
  int inFlags = -1;   // an inherited descriptor's flags before we set
  int outFlags = -1;  //   O_NONBLOCK on it (-1: not touched), restored at the end
  bool isSocket = false;
  bool isTty = false;          // a terminal device: raw while the door runs
  bool hasModemLines = false;  // TIOCMGET works (a real serial port)
  bool savedModes = false;
  termios modes{};       // as found, restored at the end
  speed_t outSpeed = 0;  // the speed the BBS left set, for DTR high again
  bool telnet = false;
  bool utf8 = false;
  bool carrier = false;                 // the caller is still there
  std::int64_t nextCarrierCheckMs = 0;  // LineCarrier asks the kernel again from then
  bool flowControl = false;             // hardware handshake asked for
  std::string out;                      // queued, already translated bytes
  bool flushing = false;                // inside LineFlush (its wait's hook may flush again)
  std::string in;                       // decoded bytes (code page 437); taken from inPos on
  std::size_t inPos = 0;
  // input decoding
  int telnetPhase = 0;      // 0 data, 1 after IAC, 2 option byte, 3 in SB, 4 IAC in SB
  std::string utf8Pending;  // an incomplete UTF-8 character
  bool afterCr = false;     // the last byte taken was a CR
  // A file that asks the BBS to hang up, made at DTR low; the door names it
  // after LineOpen (empty: none).
  std::string hangupFile;
  // Escape sequences from the caller's terminal (function and cursor keys)
  // are no keys: 0 none pending, 1 after ESC, 2 inside CSI, 3 after SS3.
  int escPhase = 0;
  std::int64_t escAt = 0;  // monotonic ms of the pending ESC
  int escLength = 0;       // bytes of the sequence so far
  std::int64_t nowMs = 0;  // the time of the bytes being decoded
  // Telnet option negotiation (RFC 1143): our side and the caller's, for
  // the options the door takes part in.
  std::uint8_t telnetCommand = 0;
  std::uint8_t usState[256] = {};
  std::uint8_t himState[256] = {};
};

// How long a lone ESC from the caller waits for the rest of a sequence
// before it counts as the Esc key.
constexpr int kLineEscPauseMs = 300;

// Milliseconds until a pending ESC from the caller resolves, -1 when none is.
int LineKeyDeadline(const LineState& l, std::int64_t nowMs);
// A pending ESC whose pause has run out becomes the Esc key.
void LineKeyTimeout(LineState& l, std::int64_t nowMs);

// Parses an endpoint text and opens it. False when it cannot be opened or
// is not a usable connection (a closed descriptor, a regular file, a socket
// that is not connected, a missing device).
bool LineOpen(LineState& l, std::string_view endpoint);
// Restores a terminal's modes and closes what we opened; tolerates a dead line.
void LineClose(LineState& l);
// On a pseudo-terminal whose other side is still there: waits up to ms for
// that side to hang up (a signal ends the wait too). A program that reads
// its child's terminal only while the child runs still gets the last
// bytes the child wrote before it ended. Any other line returns at once.
void LineLinger(LineState& l, int ms);

// Queues one byte as the door produced it (translated for UTF-8 and telnet).
void LineQueue(LineState& l, std::uint8_t ch);
// Room in the queue for another byte.
bool LineRoom(const LineState& l);
// Hands the whole queue to the kernel, waiting for room as long as the line
// takes bytes; kTimeout when no byte could be handed on for timeoutMs (what
// was not handed on stays queued), kHangup when the caller is gone (the
// queue is then dropped). Called again from inside its own wait (the wait's
// hook), it returns at once.
LineResult LineFlush(LineState& l, int timeoutMs = kTransmitTimeoutMs);
// Reads what has arrived, without waiting. True when a decoded byte waits.
bool LineCharWaiting(LineState& l);
// Takes one decoded byte (0 when none waits).
std::uint8_t LineReceive(LineState& l);
// The caller is still connected (looks at the line without waiting).
bool LineCarrier(LineState& l);
// DTR low hangs the caller up; high raises it again (serial ports only).
void LineDtr(LineState& l, bool on);
// Hardware flow control (RTS/CTS) on a serial port; nothing elsewhere.
void LineFlowControl(LineState& l, bool on);

// Pure pieces, for tests: code page 437 to the bytes a UTF-8 terminal
// needs (controls stay controls), and input decoding of a block.
void LineEncode(LineState& l, std::uint8_t ch);
void LineDecode(LineState& l, std::string_view bytes, std::int64_t nowMs);

}  // namespace lotrin::plat
