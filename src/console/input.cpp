#include "console/input.h"

#include <poll.h>
#include <signal.h>

#include "common/ascii.h"
#include "common/scancodes.h"
#include "common/text.h"
#include "console/console.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

constexpr std::uint8_t kCtrlC = 3;

void NoHook(Console&, void*) {}

// Blocks until a key may have arrived or the watchdog has work: the next
// minute, the next 5-second slot while the status bar is shown, a pending
// Esc, the next look at the size of a sysop's terminal that sends no
// SIGWINCH (the flush before the next wait looks), room on a sysop's
// terminal that has not taken all of its screen (the next flush sends it).
void WaitForInput(Console& c) {
  FlushAll(c);
  plat::WallTime t = ConsoleNow(c);
  int timeout = 60000 - t.msInMinute + 2;
  if (c.door.StatusBar) {
    int inSlot = (t.second % 5) * 1000 + t.hundredths * 10;
    int toSlot = 5000 - inSlot + 2;
    if (toSlot < timeout) timeout = toSlot;
  }
  for (int due : {LocalKeyDeadlineMs(c), FossilKeyDeadlineMs(c), LocalSizeDeadlineMs(c)}) {
    if (due >= 0 && due < timeout) timeout = due;
  }
  if (timeout < 1) timeout = 1;
  pollfd fds[4 + kMaxSpies];
  int n = 0;
  int local = LocalInputFd(c);
  if (local >= 0) fds[n++] = pollfd{local, POLLIN, 0};
  int line = FossilInputFd(c);
  if (line >= 0) fds[n++] = pollfd{line, POLLIN, 0};
  n += LocalOutputPollFds(c, fds + n, 1);  // a sysop's terminal with room again
  const int spies = n;
  n += SpyPollFds(c, fds + n, 1 + kMaxSpies);
  c.clock.ops->wait(c.clock.ctx, fds, n, timeout);
  SpyPolled(c, fds + spies, n - spies);
}

bool LocalKey(Console& c) {
  if (!LocalKeyPressed(c)) return false;
  if (c.screen.keys.out.front() == kCtrlC) ConsoleEnd(c, ExitCode::kCtrlBreak);
  return true;
}

// In local mode the sysop is the caller: a console keyboard at end of file
// (or one that failed) gives no more keys, so the caller has gone. Keys read
// before the end are handled first. A remote caller plays on without it.
void CheckLocalKeyboard(Console& c) {
  const plat::SysopTerm& t = c.screen.term;
  if (!c.door.LocalMode || t.inFd < 0 || t.inputOpen) return;
  if (!c.screen.keys.out.empty() || LocalKeyDeadlineMs(c) >= 0) return;
  ConsoleEnd(c, ExitCode::kCarrierLost);
}

bool RemoteKey(Console& c) {
  return !c.door.LocalMode && CharWaiting(c);
}

// A local key: one byte, or 0 and the scan code of a two-byte key.
std::uint8_t ReadLocalKey(Console& c) {
  std::uint8_t k = LocalReadKey(c);
  if (k == 0) {
    k = LocalReadKey(c);
    c.in.ExtendedKey = true;
  }
  return k;
}

}  // namespace

void InputDefaults(Console& c) {
  c.in = ConsoleInputState{};
  c.in.ExitHook = NoHook;
}

void OnDoorSignal(Console& c, int sig) {
  if (sig == SIGINT) Halt(ExitCode::kCtrlBreak);
  EndByLine(c, ExitCode::kCarrierLost);  // SIGHUP, SIGTERM: the caller has gone
}

void Watchdog(Console& c) {
  plat::CheckSignals();
  DrawChangedStatusBar(c);
  plat::WallTime t = ConsoleNow(c);
  auto slot = static_cast<std::uint16_t>((t.minute * 60 + t.second) / 5);
  if (slot != c.in.LastSlot) {
    c.in.LastSlot = slot;
    if (c.door.StatusBar) DrawStatusBar(c);
  }
  auto m = static_cast<std::uint16_t>(t.hour * 60 + t.minute);
  if (m != c.in.LastMinuteStamp) {
    c.in.LastMinuteStamp = m;
    MinuteTick(c);
  }
  CheckCarrier(c);
  // A key wait with the line gone would never end: a held end ends it.
  if (c.in.EndHeld && c.in.Waiting) ConsoleEnd(c, c.in.HeldEnd);
}

void CheckCarrier(Console& c) {
  if (!c.door.LocalMode && !c.in.EndHeld && !CarrierPresent(c)) {
    EndByLine(c, ExitCode::kCarrierLost);
  }
}

void EndByLine(Console& c, ExitCode code) {
  if (!c.in.HoldLineEnds) ConsoleEnd(c, code);
  if (!c.in.EndHeld) {
    c.in.EndHeld = true;
    c.in.HeldEnd = code;
  }
}

void MinuteTick(Console& c) {
  c.door.TimeLeft = static_cast<std::int16_t>(c.door.TimeLeft - 1);
  if (c.door.StatusBar) DrawStatusBar(c);
  // Work that must be done whatever the caller does (the settlement) is not
  // cut off by the last minute: the time it settles is the caller's.
  if (c.door.TimeLeft < 1 && c.in.EndAtTimeLimit && !c.in.HoldLineEnds) {
    ConsoleEnd(c, ExitCode::kTimeLimit);
  }
  if (!c.door.LocalMode && c.in.Waiting) {
    if (c.in.InactivityCount > 0) --c.in.InactivityCount;
    if (c.in.InactivityCount == 1) {
      SendChar(c, ascii::kBell);
      FossilFlush(c);
    } else if (c.in.InactivityCount == 0) {
      SendChar(c, ascii::kBell);
      SendChar(c, ascii::kBell);
      SendChar(c, ascii::kBell);
      FossilFlush(c);
      ConsoleDelay(c, 1000);
      ConsoleEnd(c, ExitCode::kInactivity);
    }
  }
}

std::uint8_t WaitRawKey(Console& c) {
  if (RemoteKey(c)) {
    Watchdog(c);
    return ReceiveChar(c);
  }
  if (LocalKey(c)) {
    Watchdog(c);
    return ReadLocalKey(c);
  }
  c.in.InactivityCount = c.in.InactivityLimit;
  std::uint8_t k = 0;
  for (;;) {
    c.in.Waiting = true;
    Watchdog(c);
    if (LocalKey(c)) {
      k = ReadLocalKey(c);
      break;
    }
    if (RemoteKey(c)) {
      k = ReceiveChar(c);
      break;
    }
    CheckLocalKeyboard(c);
    WaitForInput(c);
  }
  c.in.Waiting = false;
  Watchdog(c);
  return k;
}

std::uint8_t GetKey(Console& c) {
  std::uint8_t result = 0;
  c.in.ExtendedKey = false;
  while (result == 0) {
    Watchdog(c);
    std::uint8_t scan = 0;
    c.in.InactivityCount = c.in.InactivityLimit;
    for (;;) {
      c.in.Waiting = true;
      Watchdog(c);
      c.in.Waiting = false;
      if (RemoteKey(c) || LocalKey(c)) break;
      CheckLocalKeyboard(c);
      WaitForInput(c);
    }
    c.in.LastKeyLocal = LocalKeyPressed(c);
    if (c.in.LastKeyLocal) {
      result = LocalReadKey(c);
      if (result != 0) return result;
      scan = LocalReadKey(c);
      c.in.ExtendedKey = true;
      if (scan == scancode::kF1 || scan == scancode::kF2) {
        SelectStatusPage(c, scan - scancode::kF1 + 1);
        c.in.ExtendedKey = false;
      } else if (scan >= scancode::kF3 && scan <= scancode::kF10) {
        SelectStatusPage(c, scan - scancode::kF1 + 1);
      } else if (scan == scancode::kAltD) {
        c.out.Snoop = c.door.LocalMode ? true : !c.out.Snoop;
        DrawStatusBar(c);
      } else {
        c.in.ExtendedKey = false;
      }
      result = 0;
    } else {
      return WaitRawKey(c);
    }
    if (c.door.SysopKeys && c.in.HotKeys[scan] != nullptr) {
      c.in.HotKeys[scan](c, c.in.HookContext);
      c.in.ExtendedKey = false;
    }
  }
  return result;
}

std::string InputLine(Console& c, std::string_view echo, InputKind kind, int maxLen) {
  std::string e(echo.substr(0, 1));
  std::string buf;
  for (;;) {
    std::uint8_t k = GetKey(c);
    if (c.in.ExtendedKey) {
      c.in.ExtendedKey = false;
      continue;
    }
    if (kind == InputKind::kDigits &&
        !(k == ascii::kBackspace || k == ascii::kEnter || k == ascii::kCtrlP ||
          (k >= '0' && k <= '9') || k == ascii::kDelete))
      continue;
    if ((k >= ascii::Ctrl('A') && k <= ascii::Ctrl('F')) || k == ascii::kTab ||
        k == ascii::Ctrl('N') || k == ascii::Ctrl('O') ||
        (k >= ascii::Ctrl('Q') && k <= ascii::Ctrl('\\')) || k >= 128) {
      continue;
    }
    if (k == ascii::kBackspace || k == ascii::kCtrlP || k == ascii::kDelete) {
      if (!buf.empty()) {
        buf.pop_back();
        EraseChar(c, ' ');
      }
      continue;
    }
    if (k == ascii::kEnter) break;
    if (k == 0) continue;
    if (kind == InputKind::kUpperCase) k = UpperLetter(k);
    if (static_cast<int>(buf.size()) >= maxLen || buf.size() >= 255) {
      PutText(c, c.out.Cur, "\a");
      continue;
    }
    buf += static_cast<char>(k);
    PutText(c, c.out.Cur, e.empty() ? std::string(1, static_cast<char>(k)) : e);
  }
  NewLine(c);
  if (c.door.StatusBar) DrawStatusBar(c);
  return buf;
}

void PromptKey(Console& c, std::string_view text, Colour colour) {
  PutText(c, colour, text);
  (void)GetKey(c);
  for (std::size_t i = 0; i < text.size(); ++i) EraseChar(c, ' ');
}

std::uint8_t GetKeyIn(Console& c, std::string_view keys, std::uint8_t enter) {
  for (;;) {
    std::uint8_t k = GetKey(c);
    if (k == ascii::kEnter && enter != 0) k = enter;
    k = UpperLetter(k);
    if (k != 0 && keys.find(static_cast<char>(k)) != std::string_view::npos) return k;
  }
}

void KitExitProcedure(Console& c) {
  if (!c.in.KeepPortOpen) {
    DebugLine(c.door, "De-initializing FOSSIL");
    FossilClose(c);
  }
  LocalWrite(c, "\x1b[0m");
  if (c.in.ExitHook) c.in.ExitHook(c, c.in.HookContext);
  FlushAll(c);
}

}  // namespace lotrin
