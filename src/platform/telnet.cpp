// Telnet on the caller's line: the command bytes are taken out of the
// input, and the door negotiates the few options it takes part in.
#include <cstdint>

#include "platform/line.h"
#include "platform/line_internal.h"

namespace lotrin::plat {

using namespace line_internal;

namespace {

// Telnet command bytes.
constexpr std::uint8_t kIac = kTelnetIac;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;

// telnetPhase values.
constexpr int kData = 0;
constexpr int kAfterIac = 1;
constexpr int kOption = 2;
constexpr int kSub = 3;
constexpr int kSubIac = 4;

// Telnet options the door takes part in, and the Q-method states.
constexpr std::uint8_t kOptBinary = 0;
constexpr std::uint8_t kOptEcho = 1;
constexpr std::uint8_t kOptSga = 3;
enum : std::uint8_t { kQNo = 0, kQYes, kQWantNo, kQWantYes };

void SendCommand(LineState& l, std::uint8_t command, std::uint8_t option) {
  l.out.push_back(static_cast<char>(kIac));
  l.out.push_back(static_cast<char>(command));
  l.out.push_back(static_cast<char>(option));
}

// What the door will do itself, and what it lets the caller's side do.
bool WeMay(std::uint8_t option) {
  return option == kOptEcho || option == kOptSga || option == kOptBinary;
}
bool TheyMay(std::uint8_t option) {
  return option == kOptSga || option == kOptBinary;
}

// Answers one request as RFC 1143 has it: agree where the door can, refuse
// the rest, and never answer a request that changes nothing, so two sides
// cannot loop.
void Negotiate(LineState& l, std::uint8_t command, std::uint8_t option) {
  const bool aboutUs = command == kDo || command == kDont;
  const bool enable = command == kWill || command == kDo;
  std::uint8_t& q = aboutUs ? l.usState[option] : l.himState[option];
  const std::uint8_t yes = aboutUs ? kWill : kDo;
  const std::uint8_t no = aboutUs ? kWont : kDont;
  const bool allowed = aboutUs ? WeMay(option) : TheyMay(option);
  if (enable) {
    switch (q) {
      case kQNo:
        if (allowed) {
          q = kQYes;
          SendCommand(l, yes, option);
        } else {
          SendCommand(l, no, option);
        }
        break;
      case kQWantNo: q = kQNo; break;  // an answer to our refusal: we stay off
      case kQWantYes: q = kQYes; break;
      default: break;  // already on
    }
  } else {
    switch (q) {
      case kQYes:
        q = kQNo;
        SendCommand(l, no, option);
        break;
      case kQWantNo:
      case kQWantYes: q = kQNo; break;
      default: break;  // already off
    }
  }
}

}  // namespace

// The door owns the conversation: it offers to echo and to suppress
// go-ahead, and asks for binary both ways, so that a plain telnet client
// sends each key at once and does not echo it itself.
void line_internal::OfferOptions(LineState& l) {
  for (std::uint8_t option : {kOptEcho, kOptSga, kOptBinary}) {
    l.usState[option] = kQWantYes;
    SendCommand(l, kWill, option);
  }
  for (std::uint8_t option : {kOptSga, kOptBinary}) {
    l.himState[option] = kQWantYes;
    SendCommand(l, kDo, option);
  }
}

void line_internal::TelnetTake(LineState& l, std::uint8_t b) {
  switch (l.telnetPhase) {
    case kData:
      if (b == kIac) {
        l.telnetPhase = kAfterIac;
      } else {
        DecodeChar(l, b);
      }
      break;
    case kAfterIac:
      if (b == kIac) {
        l.telnetPhase = kData;
        DecodeChar(l, b);
      } else if (b >= kWill && b <= kDont) {
        l.telnetCommand = b;
        l.telnetPhase = kOption;
      } else if (b == kSb) {
        l.telnetPhase = kSub;
      } else {
        l.telnetPhase = kData;  // a command without an option byte
      }
      break;
    case kOption:
      Negotiate(l, l.telnetCommand, b);
      l.telnetPhase = kData;
      break;
    case kSub:
      if (b == kIac) l.telnetPhase = kSubIac;
      break;
    case kSubIac: l.telnetPhase = b == kSe ? kData : kSub; break;
    default: l.telnetPhase = kData; break;
  }
}

}  // namespace lotrin::plat
