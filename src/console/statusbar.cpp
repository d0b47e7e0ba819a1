#include "console/statusbar.h"

#include "bbslink/doorinfo.h"
#include "bbslink/text.h"
#include "console/output.h"
#include "console/video.h"

namespace lotrin {

StatusBarState Status;

namespace {

constexpr std::uint8_t kBarAttr = 0x70;

std::string Placeholder(char code) {
  switch (code) {
    case 'R': return PadRight(IntText(DoorInfo.TimeLeft) + " Min", 8);
    case 'S': return PadRight(IntText(static_cast<std::uint16_t>(DoorInfo.Security)), 5);
    case 'C': return TimeText().substr(0, 5);
    case 'A':
      return DoorInfo.GraphicsMode == 1   ? "[ANSI]"
             : DoorInfo.GraphicsMode == 5 ? "[MONO]"
                                          : "      ";
    case 'B': {
      std::string baud = ProperCase(DoorInfo.BaudText.str());
      return PadRight(FirstWords(1, baud) + " Bps", 10);
    }
    default: return "";
  }
}

void BuildPage3() {
  Status.StatusTop[3] = "Program started on: " + DoorInfo.StartDate.str() + " at " +
                        DoorInfo.StartTime.str().substr(0, 5) + "   Current Time : ~C   ~R Left";
  Status.StatusBottom[3] = "Flags:  A:[" + DoorInfo.Flags[0].str() + "]  B:[" +
                           DoorInfo.Flags[1].str() + "]  C:[" + DoorInfo.Flags[2].str() + "]  D:[" +
                           DoorInfo.Flags[3].str() + "]   [Snoop " +
                           (ConsoleOut.Snoop ? "ON" : "OFF") + "]";
}

}  // namespace

void StatusDefaults() {
  Status = StatusBarState{};
}

std::string ExpandStatusText(const std::string& text) {
  std::string s = text;
  for (;;) {
    std::size_t p = s.find('~');
    if (p == std::string::npos) break;
    char code = p + 1 < s.size() ? s[p + 1] : '\0';
    std::string value = Placeholder(code);
    if (code == 'R' || code == 'S' || code == 'C' || code == 'A' || code == 'B') {
      s = s.substr(0, p) + value + s.substr(p + 2);
      if (s.size() > 78) s.resize(78);
    } else {
      s[p] = '?';
    }
  }
  return s;
}

void DrawStatusBar() {
  int row = LocalRow(), col = LocalCol();
  while (LocalRow() > 23) {
    ScrollAboveStatus();
    row = LocalRow();
    col = LocalCol();
  }
  DrawBox(1, 24, 80, 25, 0, 7, 0);
  BuildPage3();
  int page = Status.StatusPage;
  if (page < 1 || page > 10) page = 10;
  VideoWrite(2, 24, kBarAttr, ExpandStatusText(Status.StatusTop[page].str()));
  VideoWrite(2, 25, kBarAttr, ExpandStatusText(Status.StatusBottom[page].str()));
  LocalGoto(row, col);
}

void FillStatusPages() {
  std::string name = ProperCase(DoorInfo.UserName.str());
  std::string location = ProperCase(DoorInfo.Location.str());
  int blanks = 50 - static_cast<int>(name.size()) - static_cast<int>(location.size());
  Status.StatusTop[1] = name + " of " + location + " at ~B" + RepeatChar(blanks, ' ') + "[Line " +
                        DoorInfo.NodeTag.str() + "]";
  Status.StatusBottom[1] = "Security: ~S  Time : ~R     ~A              " +
                           PadLeft(TrimRight(DoorInfo.ProgramName.str().substr(0, 20)), 20);
  Status.StatusTop[2] = "BBS Name:   " + ProperCase(DoorInfo.BbsName.str());
  Status.StatusBottom[2] = "Sysop Name: " + ProperCase(DoorInfo.SysopName.str());
}

void SelectStatusPage(int page) {
  DoorInfo.StatusBar = true;
  Status.StatusPage = page;
  if (page == 10) {
    DoorInfo.StatusBar = false;
    int row = LocalRow(), col = LocalCol();
    LocalClearEol(24, 1);
    LocalClearEol(25, 1);
    LocalGoto(row, col);
  }
  if (DoorInfo.StatusBar) DrawStatusBar();
}

}  // namespace lotrin
