// libFuzzer target: the BBSes' drop files as the front door reads them and
// hands them back. The first byte picks the form (DORINFO, DOOR.SYS,
// DOOR32.SYS), the next two the minutes the door settled, the rest is the
// BBS's file. What is read holds no control character, names a port the
// door knows, and made into the door's DORINFO1.DEF reads back the same
// (but for a blank a text's cut left at its end);
// a DORINFO file says to this reader what it says to the door at start.
// Handed back, the file changes in its time lines only, with every line's
// end as it was, says the minutes (held within 0 to 32767), and handed back
// again stays as it is.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bbslink/bbsdropfiles.h"
#include "bbslink/dropfile.h"
#include "common/text.h"
#include "door/doorinfo.h"
#include "door_rig.h"
#include "platform/files.h"

namespace {

using namespace lotrin;
using fuzz::Require;

void RequireVisible(std::string_view s) {
  for (char c : s) Require(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
}

// The door at start, on the same DORINFO1.DEF: its record says what the
// reader says.
void RequireAsTheDoorReadsIt(const std::string& bytes, const DorinfoCall& call) {
  fuzz::Fresh();
  fuzz::Put("DORINFO1.DEF", bytes);
  fuzz::Put("EXITINFO.BBS", std::string(kExitInfoSize, '\0'));
  GetDorinfo(fuzz::Door(), fuzz::Play().bbs, "01", "");
  const DoorInfoRecord& door = fuzz::Record();
  Require(door.TimeLeft == call.minutesLeft);
  Require(door.Security == call.security);
  Require((door.GraphicsMode == Graphics::kColour) == call.ansi);
  if (call.port == 0) Require(door.LocalMode);
  if (call.port > 0) Require(!door.LocalMode && door.ComPort == call.port - 1);
  const auto joined = [](const Bounded<35>& first, const Bounded<35>& last) {
    return Bounded<35>(last.empty() ? first.str() : first.str() + " " + last.str()).str();
  };
  Require(VisibleText(door.UserName.str()) == ProperCase(joined(call.userFirst, call.userLast)));
  Require(VisibleText(door.SysopName.str()) == ProperCase(joined(call.sysopFirst, call.sysopLast)));
  Require(VisibleText(door.BbsName.str()) == UpperCase(call.bbsName.str()));
  Require(VisibleText(door.Location.str()) == call.location.str());
  Require(VisibleText(door.BaudText.str()) == call.baud.str());
}

// The lines of a file and of its hand-back: as many, each the same text
// but for the lines named, each with its own end.
void RequireOnlyTheseLinesChanged(std::string_view before, std::string_view after,
                                  const std::vector<std::size_t>& changed) {
  const std::vector<plat::LineSpan> a = plat::SplitLines(before);
  const std::vector<plat::LineSpan> b = plat::SplitLines(after);
  Require(a.size() == b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    Require(before.substr(a[i].textEnd, a[i].next - a[i].textEnd) ==
            after.substr(b[i].textEnd, b[i].next - b[i].textEnd));
    if (std::find(changed.begin(), changed.end(), i) == changed.end()) {
      Require(before.substr(a[i].start, a[i].textEnd - a[i].start) ==
              after.substr(b[i].start, b[i].textEnd - b[i].start));
    }
  }
}

// A call as a DORINFO file written from it reads back: a text that its cut
// to the door's bound left ending in a blank is read without it.
DorinfoCall AsWritten(DorinfoCall c) {
  for (Bounded<35>* t : {&c.sysopFirst, &c.sysopLast, &c.baud, &c.userFirst, &c.userLast}) {
    *t = TrimRight(t->str());
  }
  for (Bounded<255>* t : {&c.bbsName, &c.location}) *t = TrimRight(t->str());
  c.minutesLeft = static_cast<std::int16_t>(std::clamp<int>(c.minutesLeft, 0, 32767));
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto kind = static_cast<BbsDropFileKind>(data[0] % 3);
  const long minutes = static_cast<std::int16_t>(data[1] | (data[2] << 8));
  const std::string bytes(reinterpret_cast<const char*>(data + 3), size - 3);

  BbsDropFile f;
  Require(ReadBbsDropFile(kind, bytes, f));
  const DorinfoCall& call = f.call;
  for (std::string_view s :
       {call.bbsName.str(), call.sysopFirst.str(), call.sysopLast.str(), call.baud.str(),
        call.userFirst.str(), call.userLast.str(), call.location.str()}) {
    RequireVisible(s);
  }
  Require(call.port == kNoPort || (call.port >= 0 && call.port <= 4));
  if (kind != BbsDropFileKind::kDorinfo) Require(call.port == 0 || call.port == 1);
  Require(f.handle >= kNoHandle);

  const std::string made = DorinfoFile(call);
  Require(plat::SplitLines(made).size() == 12);
  BbsDropFile back;
  Require(ReadBbsDropFile(BbsDropFileKind::kDorinfo, made, back));
  Require(back.call == AsWritten(call));
  if (kind == BbsDropFileKind::kDorinfo) RequireAsTheDoorReadsIt(bytes, call);

  std::string out;
  const bool carried = HandBackTimeLeft(kind, bytes, minutes, out);
  std::string again;
  Require(HandBackTimeLeft(kind, out, minutes, again) == carried);
  Require(again == out);
  if (!carried) {
    Require(out == bytes);
    return 0;
  }
  // An end-of-file mark at the end stays there; the lines before it change
  // in their time lines only.
  const bool mark = bytes.back() == '\x1a';
  Require(mark == (out.back() == '\x1a'));
  const std::string_view was(bytes.data(), bytes.size() - (mark ? 1 : 0));
  const std::string_view now(out.data(), out.size() - (mark ? 1 : 0));
  const long held = std::clamp<long>(minutes, 0, 32767);
  std::vector<std::size_t> changed;
  std::size_t at = 11;
  if (kind == BbsDropFileKind::kDoorSys) {
    changed = {17, 18};
    at = 18;
  } else {
    changed = {kind == BbsDropFileKind::kDoor32 ? std::size_t{8} : std::size_t{11}};
    at = changed[0];
  }
  RequireOnlyTheseLinesChanged(was, now, changed);
  const std::vector<plat::LineSpan> lines = plat::SplitLines(now);
  Require(now.substr(lines[at].start, lines[at].textEnd - lines[at].start) == IntText(held));
  if (kind == BbsDropFileKind::kDoorSys) {
    Require(now.substr(lines[17].start, lines[17].textEnd - lines[17].start) ==
            IntText(std::min<long>(held * 60, 32767)));
  }
  BbsDropFile read;
  Require(ReadBbsDropFile(kind, out, read));
  if (!mark) Require(read.call.minutesLeft == held);
  return 0;
}
