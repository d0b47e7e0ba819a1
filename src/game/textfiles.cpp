// The sysop's bulletin and the help file.
#include <string>

#include "bbslink/doorinfo.h"
#include "console/input.h"
#include "console/output.h"
#include "game/game.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {
namespace {

constexpr int kShowAttempts = 200;  // opens of a file to show while another holds it

bool OpenForShow(plat::DosFile& f, const std::string& name) {
  return plat::FileOpenRetry(f, name, plat::Access::kRead, plat::Share::kDenyNone, kShowAttempts,
                             plat::GiveUp::kUnlessDenied) == plat::kDosOk;
}

void Finish(plat::DosFile& f, const plat::TextReader& r) {
  int err = r.error;
  int rc = plat::FileClose(f);
  if (err != 0) LOTRIN_RUNERROR(err);
  if (rc != 0) LOTRIN_RUNERROR(rc);
}

}  // namespace

void ShowPagedFile(std::string_view name) {
  plat::DosFile f;
  if (!OpenForShow(f, DoorInfo.ProgramDir.str() + std::string(name.substr(0, 12)))) return;
  plat::TextReader r;
  plat::TextBegin(r, f);
  std::string line;
  int count = 0;
  while (plat::TextReadLine(r, line, 255)) {
    PutLine(0, 11, 0, line);
    if (++count % 23 == 0) PromptKey("---- Paused----", 6);
  }
  Finish(f, r);
  PromptKey("---- Paused----", 6);
}

void ShowHelpFile() {
  ClearBannerArea();
  int k = 0;
  const std::string name = DoorInfo.ProgramDir.str() + "Lotrin.Hlp";
  if (!FileExists(name)) {
    PutText(0, 10, 0, At(6, 17) + "Lotrin.Hlp file not found!");
    plat::Delay(2000);
    DrawBanner();
    return;
  }
  plat::DosFile f;
  if (!OpenForShow(f, name)) return;
  plat::TextReader r;
  plat::TextBegin(r, f);
  std::string line;
  while (plat::TextReadLine(r, line, 255)) {
    PutText(0, 12, 0, "\x1b[" + std::to_string(5 + k) + ";16;H");
    PutText(0, 13, 0, line.substr(0, 39));
    if (++k == 12) {
      k = 0;
      ClearPromptLine();
      PutText(0, 13, 0, At(2, 36) + "     ---PAUSED---      ");
      std::uint8_t key = GetKey();
      if (key == 'Q' || key == 'q') {
        Finish(f, r);
        DrawBanner();
        ShowTitleBar();
        return;
      }
      ClearPromptLine();
      ClearBannerArea();
    }
  }
  Finish(f, r);
  DrawBanner();
  ShowTitleBar();
}

}  // namespace lotrin
