// libFuzzer target: the key decoder on any bytes, fed in pieces with the
// Esc pause running out between some of them. What waits must stay bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin::plat;
  KeyDecoder k;
  std::int64_t now = 0;
  std::size_t i = 0;
  while (i < size) {
    std::size_t n = 1 + data[i] % 8;
    if (i + 1 + n > size) n = size - i - 1;
    KeysFeed(k, std::string_view(reinterpret_cast<const char*>(data + i + 1), n), now);
    now += (data[i] & 0x80) ? kEscPauseMs + 1 : 1;
    KeysTimeout(k, now);
    if (k.pending.size() > 64) std::abort();
    i += 1 + n;
  }
  return 0;
}
