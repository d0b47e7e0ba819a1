#include "platform/spywire.h"

#include <algorithm>

namespace lotrin::plat {

void WireAppend(std::string& out, Wire type, std::string_view body) {
  const std::size_t n = std::min(body.size(), kWireMaxBody);
  out.push_back(static_cast<char>(type));
  out.push_back(static_cast<char>(n & 0xFF));
  out.push_back(static_cast<char>(n >> 8));
  out.append(body.substr(0, n));
}

void WireAppendScreen(std::string& out, const Grid& g) {
  std::string body;
  body.reserve(kScreenBody);
  for (const auto& row : g.cells) {
    for (const Cell& cell : row) {
      body.push_back(static_cast<char>(cell.ch));
      body.push_back(static_cast<char>(cell.attr));
    }
  }
  body.push_back(static_cast<char>(Clamp(g.row, 1, kRows)));
  body.push_back(static_cast<char>(Clamp(g.col, 1, kCols)));
  WireAppend(out, Wire::kScreen, body);
}

void WireFeed(WireReader& r, std::string_view bytes) {
  r.buf.append(bytes);
}

bool WireNext(WireReader& r, WireMessage& m) {
  if (r.buf.size() < kWireHeader) return false;
  const std::size_t n = static_cast<std::uint8_t>(r.buf[1]) |
                        (static_cast<std::size_t>(static_cast<std::uint8_t>(r.buf[2])) << 8);
  if (r.buf.size() < kWireHeader + n) return false;
  m.type = static_cast<Wire>(r.buf[0]);
  m.body.assign(r.buf, kWireHeader, n);
  r.buf.erase(0, kWireHeader + n);
  return true;
}

bool WireScreen(std::string_view body, Grid& g) {
  if (body.size() != kScreenBody) return false;
  std::size_t i = 0;
  for (auto& row : g.cells) {
    for (Cell& cell : row) {
      cell.ch = static_cast<std::uint8_t>(body[i++]);
      cell.attr = static_cast<std::uint8_t>(body[i++]);
    }
  }
  g.row = Clamp(static_cast<std::uint8_t>(body[i]), 1, kRows);
  g.col = Clamp(static_cast<std::uint8_t>(body[i + 1]), 1, kCols);
  return true;
}

std::string WireSize(int rows, int cols) {
  rows = Clamp(rows, 1, 0xFFFF);
  cols = Clamp(cols, 1, 0xFFFF);
  return {static_cast<char>(rows & 0xFF), static_cast<char>(rows >> 8),
          static_cast<char>(cols & 0xFF), static_cast<char>(cols >> 8)};
}

bool WireSizeOf(std::string_view body, int& rows, int& cols) {
  if (body.size() != 4) return false;
  auto b = [&](std::size_t i) { return static_cast<int>(static_cast<std::uint8_t>(body[i])); };
  rows = b(0) | (b(1) << 8);
  cols = b(2) | (b(3) << 8);
  return rows > 0 && cols > 0;
}

std::string WireSocketName(std::string_view tag, long pid) {
  return std::string(tag) + "." + std::to_string(pid) + ".sock";
}

bool WireSocketNameOf(std::string_view name, std::string& tag, long& pid) {
  constexpr std::string_view kEnd = ".sock";
  if (name.size() <= kEnd.size() || name.substr(name.size() - kEnd.size()) != kEnd) return false;
  name.remove_suffix(kEnd.size());
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return false;
  long v = 0;
  for (char ch : name.substr(dot + 1)) {
    if (ch < '0' || ch > '9' || v > 100000000) return false;
    v = v * 10 + (ch - '0');
  }
  if (v <= 0) return false;
  tag.assign(name.substr(0, dot));
  pid = v;
  return true;
}

}  // namespace lotrin::plat
