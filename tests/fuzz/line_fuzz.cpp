// libFuzzer target: the caller's bytes through the line's telnet, UTF-8 and
// CR decoding, in pieces. Nothing may grow without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin::plat;
  if (size == 0) return 0;
  LineState l;
  l.telnet = data[0] & 1;
  l.utf8 = data[0] & 2;
  std::size_t i = 1;
  while (i < size) {
    std::size_t n = 1 + data[i] % 16;
    if (i + 1 + n > size) n = size - i - 1;
    LineDecode(l, std::string_view(reinterpret_cast<const char*>(data + i + 1), n), 0);
    if (l.utf8Pending.size() > 4) std::abort();
    while (!l.in.empty()) (void)LineReceive(l);
    i += 1 + n;
  }
  return 0;
}
