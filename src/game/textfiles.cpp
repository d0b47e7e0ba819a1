// The sysop's bulletin and the help file.
#include <string>

#include "console/console.h"
#include "console/display.h"
#include "console/input.h"
#include "console/output.h"
#include "door/doorinfo.h"
#include "game/game.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

// A file to show is opened deny-none, retried while another holds it; one
// past kShownFileMaxBytes, or no regular file, does not open.
constexpr plat::TextOpen kShown = {
    .share = plat::Share::kDenyNone, .attempts = 200, .giveUp = plat::GiveUp::kUnlessDenied};

// A read error ends the run before a failed close does.
void Finish(const plat::TextResult& t) {
  if (t.read != 0) LOTRIN_RUNERROR(t.read);
  if (t.close != 0) LOTRIN_RUNERROR(t.close);
}

}  // namespace

void ShowPagedFile(Console& c, std::string_view name) {
  int count = 0;
  const std::string file = c.door.ProgramDir.str() + std::string(name.substr(0, 12));
  const plat::TextResult t =
      plat::ReadTextFile(file, kShown, kShownFileMaxBytes, [&](const std::string& line) {
        PutLine(c, {pc::kLightCyan, pc::kBlack}, line);
        if (++count % 23 == 0) PromptKey(c, "---- Paused----", {pc::kBrown, pc::kBlack});
        return plat::Visit::kNext;
      });
  if (t.open != 0) return;
  Finish(t);
  PromptKey(c, "---- Paused----", {pc::kBrown, pc::kBlack});
}

void ShowHelpFile(Console& c) {
  ClearBannerArea(c);
  int k = 0;
  const std::string name = c.door.ProgramDir.str() + "Lotrin.Hlp";
  if (!plat::FileExists(name) || plat::IsDirectory(name)) {
    PutText(c, {pc::kLightGreen, pc::kBlack}, At(6, 17) + "Lotrin.Hlp file not found!");
    WaitDelay(c, 2000);
    DrawBanner(c);
    return;
  }
  // Q at a pause ends the showing there.
  const plat::TextResult t =
      plat::ReadTextFile(name, kShown, kShownFileMaxBytes, [&](const std::string& line) {
        PutText(c, {pc::kLightRed, pc::kBlack}, "\x1b[" + std::to_string(5 + k) + ";16;H");
        PutText(c, {pc::kLightMagenta, pc::kBlack}, line.substr(0, 39));
        if (++k == 12) {
          k = 0;
          ClearPromptLine(c);
          PutText(c, {pc::kLightMagenta, pc::kBlack}, At(2, 36) + "     ---PAUSED---      ");
          std::uint8_t key = GetKey(c);
          if (key == 'Q' || key == 'q') return plat::Visit::kStop;
          ClearPromptLine(c);
          ClearBannerArea(c);
        }
        return plat::Visit::kNext;
      });
  if (t.open != 0) return;
  Finish(t);
  DrawBanner(c);
  ShowTitleBar(c);
}

}  // namespace lotrin
