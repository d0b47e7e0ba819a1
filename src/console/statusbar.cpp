#include "console/statusbar.h"

#include "common/text.h"
#include "console/console.h"
#include "door/doorinfo.h"

namespace lotrin {

namespace {

constexpr std::uint8_t kBarAttr = 0x70;

std::string Placeholder(Console& c, char code) {
  switch (code) {
    case 'R': return PadRight(IntText(c.door.TimeLeft) + " Min", 8);
    case 'S': return PadRight(IntText(static_cast<std::uint16_t>(c.door.Security)), 5);
    case 'C': return TimeText(ConsoleNow(c)).substr(0, 5);
    case 'A':
      return c.door.GraphicsMode == Graphics::kColour ? "[ANSI]"
             : c.door.GraphicsMode == Graphics::kMono ? "[MONO]"
                                                      : "      ";
    case 'B': {
      std::string baud = ProperCase(VisibleText(c.door.BaudText.str()));
      return PadRight(FirstWords(1, baud) + " Bps", 10);
    }
    default: return "";
  }
}

void BuildPage3(Console& c) {
  c.status.StatusTop[3] = "Program started on: " + c.door.StartDate.str() + " at " +
                          c.door.StartTime.str().substr(0, 5) + "   Current Time : ~C   ~R Left";
  c.status.StatusBottom[3] = "Flags:  A:[" + c.door.Flags[0].str() + "]  B:[" +
                             c.door.Flags[1].str() + "]  C:[" + c.door.Flags[2].str() + "]  D:[" +
                             c.door.Flags[3].str() + "]   [Snoop " + (c.out.Snoop ? "ON" : "OFF") +
                             "]";
}

}  // namespace

void KeepTextAboveBar(Console& c) {
  c.screen.ansi.scrollBottom = c.door.StatusBar ? 23 : plat::kRows;
}

std::string ExpandStatusText(Console& c, const std::string& text) {
  std::string s = text;
  for (;;) {
    std::size_t p = s.find('~');
    if (p == std::string::npos) break;
    char code = p + 1 < s.size() ? s[p + 1] : '\0';
    std::string value = Placeholder(c, code);
    if (code == 'R' || code == 'S' || code == 'C' || code == 'A' || code == 'B') {
      s = s.substr(0, p) + value + s.substr(p + 2);
      if (s.size() > 78) s.resize(78);
    } else {
      s[p] = '?';
    }
  }
  return s;
}

void DrawStatusBar(Console& c) {
  c.status.Changed = false;
  KeepTextAboveBar(c);
  int row = LocalRow(c), col = LocalCol(c);
  while (LocalRow(c) > 23) {
    ScrollAboveStatus(c);
    row = LocalRow(c);
    col = LocalCol(c);
  }
  DrawBox(c, 1, 24, 80, 25, {pc::kBlack, pc::kLightGrey}, FrameStyle::kBlank);
  BuildPage3(c);
  int page = c.status.StatusPage;
  if (page < 1 || page > 10) page = 10;
  VideoWrite(c, 2, 24, kBarAttr, ExpandStatusText(c, c.status.StatusTop[page].str()));
  VideoWrite(c, 2, 25, kBarAttr, ExpandStatusText(c, c.status.StatusBottom[page].str()));
  LocalGoto(c, row, col);
}

void MarkStatusBarChanged(Console& c) {
  c.status.Changed = true;
}

void DrawChangedStatusBar(Console& c) {
  if (!c.status.Changed) return;
  c.status.Changed = false;
  if (c.door.StatusBar) DrawStatusBar(c);
}

void FillStatusPages(Console& c) {
  std::string name = ProperCase(VisibleText(c.door.UserName.str()));
  std::string location = ProperCase(VisibleText(c.door.Location.str()));
  int blanks = 50 - static_cast<int>(name.size()) - static_cast<int>(location.size());
  c.status.StatusTop[1] = name + " of " + location + " at ~B" + RepeatChar(blanks, ' ') + "[Line " +
                          c.door.NodeTag.str() + "]";
  c.status.StatusBottom[1] = "Security: ~S  Time : ~R     ~A              " +
                             PadLeft(TrimRight(c.door.ProgramName.str().substr(0, 20)), 20);
  c.status.StatusTop[2] = "BBS Name:   " + ProperCase(VisibleText(c.door.BbsName.str()));
  c.status.StatusBottom[2] = "Sysop Name: " + ProperCase(VisibleText(c.door.SysopName.str()));
}

void SelectStatusPage(Console& c, int page) {
  c.door.StatusBar = true;
  c.status.StatusPage = page;
  if (page == 10) {
    c.door.StatusBar = false;
    KeepTextAboveBar(c);
    int row = LocalRow(c), col = LocalCol(c);
    LocalClearEol(c, 24, 1);
    LocalClearEol(c, 25, 1);
    LocalGoto(c, row, col);
  }
  if (c.door.StatusBar) DrawStatusBar(c);
}

}  // namespace lotrin
