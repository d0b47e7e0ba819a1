// Keys from both keyboards merged into one stream, the watchdog that counts
// the caller's minutes and watches the line, line input, and the kit's exit
// procedure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/bounded.h"

namespace lotrin {

using HotKeyProc = void (*)();

struct ConsoleInputState {
  bool ExtendedKey = false;
  bool LastKeyLocal = false;
  bool Waiting = false;
  std::uint8_t InactivityLimit = 5;
  std::uint8_t InactivityCount = 5;
  std::uint16_t LastMinuteStamp = 0;
  std::uint16_t LastSlot = 0;
  bool KeepPortOpen = true;
  Bounded<2> SysopKeyCodes[21];  // slots 1-20
  HotKeyProc SysopKeyProcs[21] = {};
  HotKeyProc ExitHook = nullptr;
};

extern ConsoleInputState ConsoleIn;

std::uint8_t GetKey();
std::uint8_t WaitRawKey();
std::string InputLine(std::string_view echo, int kind, int maxLen);
void PromptKey(std::string_view text, int fg);
void Watchdog();
void MinuteTick();

// Initial input state (kit start-up) and the exit procedure it installs.
void InputDefaults();
void KitExitProcedure();
// What SIGINT, SIGHUP and SIGTERM do: Ctrl-Break, or the caller gone.
void OnDoorSignal(int sig);

}  // namespace lotrin
