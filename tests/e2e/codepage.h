// The caller's terminal as the harness sees it: the glyphs of code page 437
// and the UTF-8 that carries them to the emulator. Written out here on their
// own, so that a fault in the door's tables cannot hide in the oracle that
// checks its screens.
#pragma once

#include <cstdint>
#include <string>

namespace lotrin::e2e {

// The glyph a PC screen shows for byte b: 00h a blank, 01h-1Fh and 7Fh their
// graphic forms, FFh the no-break space.
char32_t Cp437Glyph(std::uint8_t b);
// Appends cp as UTF-8; a surrogate or a value past U+10FFFF goes in as
// U+FFFD.
void PutUtf8(std::string& out, char32_t cp);

}  // namespace lotrin::e2e
