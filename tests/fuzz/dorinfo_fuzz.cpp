// libFuzzer target: the DORINFO reader. Any bytes as DORINFO1.DEF are read
// as the door reads them at start (beside a good EXITINFO.BBS): the fields
// stay within their bounds and what the door shows of the caller's names
// holds no control character. Line 12 rewritten as the time write-back
// does it leaves every other byte, and the reader then finds the new line
// 12 and the other eleven lines as before.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bbslink/dropfile.h"
#include "common/text.h"
#include "door/doorinfo.h"
#include "door_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  using fuzz::Require;
  fuzz::Fresh();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::Put("DORINFO1.DEF", bytes);
  fuzz::Put("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));
  GetDorinfo(fuzz::Door(), fuzz::Play().bbs, "01", "");
  Require(fuzz::Record().GraphicsMode == Graphics::kAscii ||
          fuzz::Record().GraphicsMode == Graphics::kColour);
  Require(fuzz::Record().ComPort <= 3);
  for (const std::string& shown :
       {VisibleText(fuzz::Record().UserName.str()), VisibleText(fuzz::Record().Location.str()),
        VisibleText(fuzz::Record().BbsName.str())}) {
    for (char c : shown) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }

  std::vector<std::string> before;
  Require(ReadDorinfoLines("DORINFO1.DEF", before, nullptr) == 0);
  const std::string rewritten = WithDorinfoLine(bytes, 11, "70");
  const std::vector<plat::LineSpan> old = plat::SplitLines(bytes);
  const std::vector<plat::LineSpan> now = plat::SplitLines(rewritten);
  if (old.size() >= 12) {
    Require(now.size() == old.size());
    Require(rewritten.compare(0, old[11].start, bytes, 0, old[11].start) == 0);
    Require(rewritten.substr(now[11].textEnd) == bytes.substr(old[11].textEnd));
  } else {
    Require(rewritten.compare(0, bytes.size(), bytes) == 0);
  }
  fuzz::Put("DORINFO1.DEF", rewritten);
  std::vector<std::string> after;
  Require(ReadDorinfoLines("DORINFO1.DEF", after, nullptr) == 0);
  Require(after[11] == "70");
  for (std::size_t i = 0; i < 11; ++i) Require(after[i] == before[i]);
  return 0;
}
