// The BBS's system directory and the caller's node in USERON.BBS.
#pragma once

#include <cstdint>
#include <string>

namespace lotrin {

std::string GetSysDir();
std::int16_t FindNode();

}  // namespace lotrin
