// What a watching program and the program it watches say to each other on
// a local stream socket. A message is one type byte, a 16-bit little-endian
// body length and the body. The watched side sends its whole screen (the
// 80 x 25 grid and its cursor) as one message, so a watcher that falls
// behind misses screens but never gets half of one; the watcher sends keys
// already decoded into PC key codes (0 + scan code for a two-byte key,
// never split across messages), raw bytes while a shell runs for it, and
// its terminal's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/grid.h"

namespace lotrin::plat {

enum class Wire : std::uint8_t {
  kScreen = 'S',      // watched -> watcher: the grid's cells, cursor row and column
  kNotice = 'N',      // watched -> watcher: a line of text for the watcher (code page 437)
  kRole = 'A',        // watched -> watcher: one byte, 1 = the keys are taken, 0 = watching only
  kShellBegin = 'B',  // watched -> watcher: a shell runs for it; kShellOutput follows
  kShellOutput = 'O',
  kShellEnd = 'E',
  kKeys = 'K',  // watcher -> watched: PC key codes
  kRaw = 'R',   // watcher -> watched: bytes typed into the shell
  kSize = 'Z',  // watcher -> watched: rows and columns, 16 bits each
};

constexpr std::size_t kWireHeader = 3;
constexpr std::size_t kWireMaxBody = 0xFFFF;
constexpr std::size_t kScreenBody = kRows * kCols * 2 + 2;

// Appends one message; a longer body is cut to kWireMaxBody.
void WireAppend(std::string& out, Wire type, std::string_view body);
void WireAppendScreen(std::string& out, const Grid& g);

struct WireMessage {
  Wire type{};
  std::string body;
};

// Bytes as they arrive, taken apart into messages.
struct WireReader {
  std::string buf;
};

void WireFeed(WireReader& r, std::string_view bytes);
// The next whole message; false when none is complete yet.
bool WireNext(WireReader& r, WireMessage& m);
// A screen body back into a grid (cursor clamped onto the screen); false
// when the body is not a screen.
bool WireScreen(std::string_view body, Grid& g);

std::string WireSize(int rows, int cols);
bool WireSizeOf(std::string_view body, int& rows, int& cols);

// A watched program's socket is named for what it serves and its process:
// "node01.1234.sock". The name's parts back; false for any other name.
std::string WireSocketName(std::string_view tag, long pid);
bool WireSocketNameOf(std::string_view name, std::string& tag, long& pid);

}  // namespace lotrin::plat
