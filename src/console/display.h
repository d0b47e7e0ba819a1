// The display-mode prompt and the sending of whole display files.
#pragma once

#include <cstdint>
#include <string_view>

namespace lotrin {

struct Console;

// The most bytes of a file the sysop made to be shown (a title screen, the
// help pages, the bulletin): a screen of ANSI art is a few kilobytes, so a
// megabyte is hundreds of screens. A file past it, or one that is no
// regular file (a device such as /dev/zero, which never ends), is not
// shown, as one that does not open.
inline constexpr std::int64_t kShownFileMaxBytes = 1024 * 1024;

char AskDisplayMode(Console& c);
// Clears the screen and sends the file; a file that does not open (or is
// past kShownFileMaxBytes) gets an error line instead.
void ShowTextFile(Console& c, std::string_view name);

}  // namespace lotrin
