#include "bbslink/bbsdropfiles.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/text.h"
#include "platform/files.h"

namespace lotrin {

namespace {

// The most characters of a line that are read, as the door reads its own
// DORINFO1.DEF.
constexpr std::size_t kLineMost = 255;
// The most seconds DOOR.SYS line 18 is given.
constexpr long kSecondsMost = 32767;

using Lines = std::vector<std::string>;

Lines LinesOf(std::string_view bytes) {
  Lines lines;
  for (const plat::LineSpan& l : plat::SplitLines(bytes)) {
    lines.emplace_back(bytes.substr(l.start, std::min(l.textEnd - l.start, kLineMost)));
  }
  return lines;
}

// Line n (1 is the first) as it is, empty when the file has none.
std::string Raw(const Lines& lines, std::size_t n) {
  return n <= lines.size() ? lines[n - 1] : std::string();
}
// The line without the blanks around it: the field, as the door takes it.
std::string Field(const Lines& lines, std::size_t n) {
  return TrimLeft(TrimRight(Raw(lines, n)));
}
std::string Text(const Lines& lines, std::size_t n) {
  return VisibleText(Field(lines, n));
}

bool Digit(char c) {
  return c >= '0' && c <= '9';
}

// A speed as line 5 of a DORINFO file gives it: the field's leading digits
// (held at the largest signed 32-bit count), 0 without any.
std::string BaudText(std::string_view field) {
  constexpr long kMost = 2147483647;
  long v = 0;
  for (std::size_t i = 0; i < field.size() && Digit(field[i]); ++i) {
    v = std::min(kMost, v * 10 + (field[i] - '0'));
  }
  return IntText(v) + " BAUD,N,8,1";
}

// A descriptor: digits only, within an int; anything else names none.
int HandleOf(std::string_view field) {
  if (field.empty() || field.size() > 10) return kNoHandle;
  long v = 0;
  for (char c : field) {
    if (!Digit(c)) return kNoHandle;
    v = v * 10 + (c - '0');
  }
  return v > INT_MAX ? kNoHandle : static_cast<int>(v);
}

// DOOR.SYS line 1: "COM0:", "0" or nothing is the sysop at the console.
bool DoorSysLocal(std::string_view line) {
  std::string port = UpperCase(line.substr(0, line.find(':')));
  std::erase_if(port, [](char c) { return c == ' ' || c == '\t'; });
  return port.empty() || port == "COM0" || port == "0";
}

// DOOR.SYS line 20: "GR" (after any spaces) is ANSI graphics; "NG" and
// "7E" are plain text.
bool DoorSysGraphics(std::string_view line) {
  const std::size_t i = line.find_first_not_of(' ');
  return i != std::string_view::npos && UpperCase(line.substr(i, 2)) == "GR";
}

void SetSysop(DorinfoCall& c, const CallerName& n) {
  c.sysopFirst = n.first;
  c.sysopLast = n.last;
}
void SetUser(DorinfoCall& c, const CallerName& n) {
  c.userFirst = n.first;
  c.userLast = n.last;
}

// The door's own form, line for line as GetDorinfo takes it.
void ReadDorinfo(const Lines& l, BbsDropFile& f) {
  DorinfoCall& c = f.call;
  c.bbsName = Text(l, 1);
  c.sysopFirst = Text(l, 2);
  c.sysopLast = Text(l, 3);
  c.port = DorinfoPort(Field(l, 4));
  c.baud = Text(l, 5);
  c.userFirst = Text(l, 7);
  c.userLast = Text(l, 8);
  c.location = Text(l, 9);
  c.ansi = Field(l, 10) != "0";
  c.security = IntValue(Field(l, 11));
  c.minutesLeft = IntValueHeld(Field(l, 12));
}

void ReadDoorSys(const Lines& l, BbsDropFile& f) {
  DorinfoCall& c = f.call;
  c.bbsName = "BBS";
  SetSysop(c, SplitName(Raw(l, 35)));
  c.port = DoorSysLocal(Raw(l, 1)) ? 0 : 1;
  c.baud = BaudText(Field(l, 2));
  SetUser(c, SplitName(Raw(l, 10)));
  c.location = Text(l, 11);
  c.ansi = DoorSysGraphics(Raw(l, 20));
  c.security = IntValue(Field(l, 15));
  c.minutesLeft = IntValueHeld(Field(l, 19));
  f.node = IntValue(Field(l, 4));
}

void ReadDoor32(const Lines& l, BbsDropFile& f) {
  DorinfoCall& c = f.call;
  f.commType = IntValue(Field(l, 1));
  f.handle = HandleOf(Field(l, 2));
  c.bbsName = Text(l, 4);
  c.sysopFirst = "Sysop";
  c.port = f.commType == 0 ? 0 : 1;
  c.baud = BaudText(Field(l, 3));
  SetUser(c, SplitName(Raw(l, Field(l, 6).empty() ? 7 : 6)));
  c.ansi = IntValue(Field(l, 10)) > 0;
  c.security = IntValue(Field(l, 8));
  c.minutesLeft = IntValueHeld(Field(l, 9));
  f.node = IntValue(Field(l, 11));
}

}  // namespace

CallerName SplitName(std::string_view name) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t i = 0;
  while (i < name.size() && blank(name[i])) ++i;
  std::size_t j = i;
  while (j < name.size() && !blank(name[j])) ++j;
  std::size_t k = j;
  while (k < name.size() && blank(name[k])) ++k;
  return {VisibleText(name.substr(i, j - i)), VisibleText(TrimRight(name.substr(k)))};
}

bool ReadBbsDropFile(BbsDropFileKind kind, std::string_view bytes, BbsDropFile& out) {
  if (bytes.size() > static_cast<std::size_t>(kBbsDropFileMaxBytes)) return false;
  const Lines lines = LinesOf(bytes);
  BbsDropFile f;
  f.kind = kind;
  switch (kind) {
    case BbsDropFileKind::kDorinfo: ReadDorinfo(lines, f); break;
    case BbsDropFileKind::kDoorSys: ReadDoorSys(lines, f); break;
    case BbsDropFileKind::kDoor32: ReadDoor32(lines, f); break;
  }
  out = f;
  return true;
}

bool HandBackTimeLeft(BbsDropFileKind kind, std::string_view file, long minutes, std::string& out) {
  out.assign(file);
  if (file.size() > static_cast<std::size_t>(kBbsDropFileMaxBytes)) return false;
  // An end-of-file mark at the very end stays there, after the lines.
  const bool mark = !file.empty() && file.back() == '\x1a';
  const std::string_view text = mark ? file.substr(0, file.size() - 1) : file;
  const std::size_t have = plat::SplitLines(text).size();
  std::string now;
  switch (kind) {
    case BbsDropFileKind::kDorinfo:
      if (have < 12) return false;
      now = WithDorinfoTimeLeft(text, minutes);
      break;
    case BbsDropFileKind::kDoor32:
      if (have < 9) return false;
      now = WithDorinfoLine(text, 8, MinutesLeftText(minutes));
      break;
    case BbsDropFileKind::kDoorSys: {
      if (have < 19) return false;
      const long held = std::clamp<long>(minutes, 0, 32767);
      now = WithDorinfoLine(text, 18, MinutesLeftText(held));
      now = WithDorinfoLine(now, 17, IntText(std::min(held * 60, kSecondsMost)));
      break;
    }
  }
  if (mark) now += '\x1a';
  out = std::move(now);
  return true;
}

}  // namespace lotrin
