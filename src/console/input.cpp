#include "console/input.h"

#include <poll.h>
#include <signal.h>

#include "bbslink/doorinfo.h"
#include "bbslink/kit.h"
#include "console/fossil.h"
#include "console/output.h"
#include "console/statusbar.h"
#include "console/video.h"
#include "platform/clock.h"
#include "platform/runtime.h"
#include "platform/wait.h"

namespace lotrin {

ConsoleInputState ConsoleIn;

namespace {

constexpr std::uint8_t kCtrlC = 3;

void NoHook() {}

// Everything shown so far reaches both screens before the door waits.
void FlushAll() {
  FossilFlush();
  LocalFlush();
}

// Blocks until a key may have arrived or the watchdog has work: the next
// minute, the next 5-second slot while the status bar is shown, a pending Esc.
void WaitForInput() {
  FlushAll();
  plat::WallTime t = plat::Now();
  int timeout = 60000 - t.msInMinute + 2;
  if (DoorInfo.StatusBar) {
    int inSlot = (t.second % 5) * 1000 + t.hundredths * 10;
    int toSlot = 5000 - inSlot + 2;
    if (toSlot < timeout) timeout = toSlot;
  }
  int esc = LocalKeyDeadlineMs();
  if (esc >= 0 && esc < timeout) timeout = esc;
  if (timeout < 1) timeout = 1;
  pollfd fds[2];
  int n = 0;
  int local = LocalInputFd();
  if (local >= 0) fds[n++] = pollfd{local, POLLIN, 0};
  int line = DoorInfo.LocalMode ? -1 : FossilInputFd();
  if (line >= 0) fds[n++] = pollfd{line, POLLIN, 0};
  plat::WaitReady(fds, n, timeout);
}

bool LocalKey() {
  if (!LocalKeyPressed()) return false;
  if (LocalScreen.keys.out.front() == kCtrlC) plat::Halt(255);  // Ctrl-Break
  return true;
}

bool RemoteKey() {
  return !DoorInfo.LocalMode && CharWaiting();
}

}  // namespace

void InputDefaults() {
  ConsoleIn = ConsoleInputState{};
  ConsoleIn.ExitHook = NoHook;
  plat::SetBeforeWait(FlushAll);
}

void OnDoorSignal(int sig) {
  if (sig == SIGINT) plat::Halt(255);
  plat::Halt(1);  // SIGHUP, SIGTERM: the caller has gone
}

void Watchdog() {
  plat::CheckSignals();
  plat::WallTime t = plat::Now();
  auto slot = static_cast<std::uint16_t>((t.minute * 60 + t.second) / 5);
  if (slot != ConsoleIn.LastSlot) {
    ConsoleIn.LastSlot = slot;
    if (DoorInfo.StatusBar) DrawStatusBar();
  }
  auto m = static_cast<std::uint16_t>(t.hour * 60 + t.minute);
  if (m != ConsoleIn.LastMinuteStamp) {
    ConsoleIn.LastMinuteStamp = m;
    MinuteTick();
  }
  if (!DoorInfo.LocalMode && !CarrierPresent()) plat::Halt(1);
}

void MinuteTick() {
  DoorInfo.TimeLeft = static_cast<std::int16_t>(DoorInfo.TimeLeft - 1);
  if (DoorInfo.StatusBar) DrawStatusBar();
  if (DoorInfo.TimeLeft < 1) plat::Halt(2);
  if (!DoorInfo.LocalMode && ConsoleIn.Waiting) {
    if (ConsoleIn.InactivityCount > 0) --ConsoleIn.InactivityCount;
    if (ConsoleIn.InactivityCount == 1) {
      SendChar(7);
      FossilFlush();
    } else if (ConsoleIn.InactivityCount == 0) {
      SendChar(7);
      SendChar(7);
      SendChar(7);
      FossilFlush();
      plat::Delay(1000);
      plat::Halt(3);
    }
  }
}

std::uint8_t WaitRawKey() {
  if (RemoteKey()) {
    Watchdog();
    return ReceiveChar();
  }
  if (LocalKey()) {
    Watchdog();
    std::uint8_t c = LocalReadKey();
    if (c == 0) {
      c = LocalReadKey();
      ConsoleIn.ExtendedKey = true;
    }
    return c;
  }
  ConsoleIn.InactivityCount = ConsoleIn.InactivityLimit;
  std::uint8_t c = 0;
  bool gotLocal = false;
  for (;;) {
    ConsoleIn.Waiting = true;
    Watchdog();
    if (LocalKey()) {
      c = LocalReadKey();
      if (c == 0) {
        c = LocalReadKey();
        ConsoleIn.ExtendedKey = true;
      }
      gotLocal = true;
      break;
    }
    if (RemoteKey()) break;
    WaitForInput();
  }
  if (RemoteKey()) {
    c = ReceiveChar();
    (void)gotLocal;
  }
  ConsoleIn.Waiting = false;
  Watchdog();
  return c;
}

std::uint8_t GetKey() {
  std::uint8_t result = 0;
  ConsoleIn.ExtendedKey = false;
  while (result == 0) {
    Watchdog();
    std::string code;
    ConsoleIn.InactivityCount = ConsoleIn.InactivityLimit;
    for (;;) {
      ConsoleIn.Waiting = true;
      Watchdog();
      ConsoleIn.Waiting = false;
      if (RemoteKey() || LocalKey()) break;
      WaitForInput();
    }
    ConsoleIn.LastKeyLocal = LocalKeyPressed();
    if (ConsoleIn.LastKeyLocal) {
      result = LocalReadKey();
      if (result != 0) return result;
      std::uint8_t scan = LocalReadKey();
      code = std::string{'\0', static_cast<char>(scan)};
      ConsoleIn.ExtendedKey = true;
      if (scan == 59 || scan == 60) {
        SelectStatusPage(scan - 58);
        ConsoleIn.ExtendedKey = false;
      } else if (scan >= 61 && scan <= 68) {
        SelectStatusPage(scan - 58);
      } else if (scan == 32) {
        ConsoleOut.Snoop = DoorInfo.LocalMode ? true : !ConsoleOut.Snoop;
        DrawStatusBar();
      } else {
        ConsoleIn.ExtendedKey = false;
      }
      result = 0;
    } else {
      return WaitRawKey();
    }
    if (DoorInfo.SysopKeys) {
      for (int slot = 1; slot <= 20; ++slot) {
        if (!ConsoleIn.SysopKeyCodes[slot].empty() && ConsoleIn.SysopKeyCodes[slot].str() == code) {
          if (ConsoleIn.SysopKeyProcs[slot]) ConsoleIn.SysopKeyProcs[slot]();
          ConsoleIn.ExtendedKey = false;
          break;
        }
      }
    }
  }
  return result;
}

std::string InputLine(std::string_view echo, int kind, int maxLen) {
  std::string e(echo.substr(0, 1));
  std::string buf;
  for (;;) {
    std::uint8_t c = GetKey();
    if (ConsoleIn.ExtendedKey) {
      ConsoleIn.ExtendedKey = false;
      continue;
    }
    if (kind == 2 && !(c == 8 || c == 13 || c == 16 || (c >= '0' && c <= '9') || c == 127))
      continue;
    if ((c >= 1 && c <= 6) || c == 9 || c == 14 || c == 15 || (c >= 17 && c <= 28) || c >= 128) {
      continue;
    }
    if (c == 8 || c == 16 || c == 127) {
      if (!buf.empty()) {
        buf.pop_back();
        EraseChar(' ');
      }
      continue;
    }
    if (c == 13) break;
    if (c == 0) continue;
    if (kind == 1 && c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 32);
    if (static_cast<int>(buf.size()) >= maxLen || buf.size() >= 255) {
      PutText(ConsoleOut.CurBg, ConsoleOut.CurFg, ConsoleOut.CurBlink, "\a");
      continue;
    }
    buf += static_cast<char>(c);
    PutText(ConsoleOut.CurBg, ConsoleOut.CurFg, ConsoleOut.CurBlink,
            e.empty() ? std::string(1, static_cast<char>(c)) : e);
  }
  NewLine();
  if (DoorInfo.StatusBar) DrawStatusBar();
  return buf;
}

void PromptKey(std::string_view text, int fg) {
  PutText(0, fg, 0, text);
  (void)GetKey();
  for (std::size_t i = 0; i < text.size(); ++i) EraseChar(' ');
}

void KitExitProcedure() {
  if (!ConsoleIn.KeepPortOpen) {
    DebugLine("De-initializing FOSSIL");
    FossilClose();
  }
  LocalWrite("\x1b[0m");
  if (ConsoleIn.ExitHook) ConsoleIn.ExitHook();
  FlushAll();
}

}  // namespace lotrin
