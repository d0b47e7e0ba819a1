// Keys from both keyboards merged into one stream, the watchdog that counts
// the caller's minutes and watches the line, line input, and the kit's exit
// procedure.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/colour.h"
#include "door/exitcode.h"

namespace lotrin {

struct Console;

// What a sysop's hot key (or the exit hook) does, on the console it came
// from, given the hooks' context (the program's own value).
using HotKeyProc = void (*)(Console& c, void* ctx);

struct ConsoleInputState {
  bool ExtendedKey = false;
  bool LastKeyLocal = false;
  bool Waiting = false;
  std::uint8_t InactivityLimit = 5;
  std::uint8_t InactivityCount = 5;
  std::uint16_t LastMinuteStamp = 0;
  std::uint16_t LastSlot = 0;
  bool KeepPortOpen = true;
  // The caller's minutes running out ends the run (off only for a caller
  // who is about to be refused for having too few).
  bool EndAtTimeLimit = true;
  // While the line's ends are held (the game settling), a caller who hangs
  // up or a line that takes no output is noted here instead of ending the
  // run; the first such end waits in HeldEnd for the hold's release.
  bool HoldLineEnds = false;
  bool EndHeld = false;
  ExitCode HeldEnd = ExitCode::kNormal;
  // The sysop's hot keys by the scan code of the extended key on the
  // sysop's keyboard that runs each; none where the entry is empty.
  std::array<HotKeyProc, 256> HotKeys{};
  HotKeyProc ExitHook = nullptr;
  // Runs first when the console ends the run (with the end's code), if the
  // program using the kit installed one; it may not end the run itself
  // with another code unless its own work fails.
  void (*BeforeEnd)(Console& c, void* ctx, ExitCode code) = nullptr;
  // What the program's hooks above act on, handed to each of them.
  void* HookContext = nullptr;
};

std::uint8_t GetKey(Console& c);
std::uint8_t WaitRawKey(Console& c);
// What line input takes: any character, letters upper-cased, or digits only.
enum class InputKind { kAny, kUpperCase, kDigits };

std::string InputLine(Console& c, std::string_view echo, InputKind kind, int maxLen);
void PromptKey(Console& c, std::string_view text, Colour colour);
// Waits for one of the keys (upper case letters, digits, signs): a-z count
// as A-Z, and Enter as `enter` when that is not 0. Returns the key as listed.
std::uint8_t GetKeyIn(Console& c, std::string_view keys, std::uint8_t enter = 0);
void Watchdog(Console& c);
// The watchdog's look at the line: a caller who has gone ends the run with
// carrier lost (never in local mode).
void CheckCarrier(Console& c);
// An end the caller's line brings (carrier lost, CTS time-out): the run
// ends with it, or, while the line's ends are held, it is noted.
void EndByLine(Console& c, ExitCode code);
void MinuteTick(Console& c);

// Initial input state (kit start-up).
void InputDefaults(Console& c);
// What SIGINT, SIGHUP and SIGTERM do: Ctrl-Break, or the caller gone.
void OnDoorSignal(Console& c, int sig);
// The kit's exit procedure: the line let go unless it stays open, the
// sysop's colours reset, the exit hook, and both screens flushed.
void KitExitProcedure(Console& c);

}  // namespace lotrin
