// libFuzzer target: the local screen's ANSI driver on any bytes, split at
// a point the input chooses. The grid and cursor must stay in bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ansi.h"
#include "platform/grid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin::plat;
  if (size == 0) return 0;
  Grid g;
  AnsiState st;
  AnsiReset(st);
  st.scrollBottom = (data[0] & 1) ? 23 : 25;
  std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t cut = all.empty() ? 0 : data[0] % (all.size() + 1);
  AnsiWrite(g, st, all.substr(0, cut));
  AnsiWrite(g, st, all.substr(cut));
  if (g.row < 1 || g.row > kRows || g.col < 1 || g.col > kCols) std::abort();
  return 0;
}
