#include "vterm_feed.h"

namespace lotrin::e2e {
namespace {

// The length of the bytes up to the end of their last whole character: all
// of them, less the lead byte and continuation bytes of a character still
// short of its length at the end.
std::size_t WholeUtf8Length(const char* bytes, std::size_t n) {
  // A character is at most four bytes: its lead byte is among the last four.
  for (std::size_t back = 1; back <= 4 && back <= n; ++back) {
    const auto b = static_cast<unsigned char>(bytes[n - back]);
    if ((b & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t length = b >= 0xF0 && b <= 0xF7   ? 4
                               : b >= 0xE0 && b <= 0xEF ? 3
                               : b >= 0xC0 && b <= 0xDF ? 2
                                                        : 1;
    return back < length ? n - back : n;
  }
  return n;  // continuation bytes only: no character to wait for
}

}  // namespace

void FeedVterm(VTerm* vt, VtermInput& in, const char* bytes, std::size_t n) {
  std::string joined;
  if (!in.held.empty()) {
    joined.swap(in.held);
    joined.append(bytes, n);
    bytes = joined.data();
    n = joined.size();
  }
  const std::size_t whole = vterm_get_utf8(vt) != 0 ? WholeUtf8Length(bytes, n) : n;
  if (whole > 0) vterm_input_write(vt, bytes, whole);
  in.held.assign(bytes + whole, n - whole);
}

}  // namespace lotrin::e2e
