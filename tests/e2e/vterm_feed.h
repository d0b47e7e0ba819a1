// What the tests' terminal is fed. libvterm 0.1.4 decodes a UTF-8
// character wrongly when its bytes come in two writes and text came before
// it in the first: it shows U+FFFD and the rest of the row moves. Bytes
// read from a line come cut wherever the reads fall, so every write to a
// test's terminal goes through FeedVterm, which keeps the first bytes of a
// character that a chunk ends inside back and puts them before the next
// chunk: libvterm then sees whole characters only, and shows what it shows
// for the stream fed at once.
#pragma once

#include <vterm.h>

#include <cstddef>
#include <string>

namespace lotrin::e2e {

// One terminal's input between two chunks.
struct VtermInput {
  std::string held;  // the start of a character the last chunk ended inside
};

// Writes a chunk to the terminal. In UTF-8 mode the start of a character
// at its end waits in `in` for the next chunk; a terminal in 8-bit mode
// (vterm_set_utf8(vt, 0)) takes every byte at once.
void FeedVterm(VTerm* vt, VtermInput& in, const char* bytes, std::size_t n);

}  // namespace lotrin::e2e
