// Reading text files: lines with CR LF, LF or CR ends, through a buffer,
// and whole files.
#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace lotrin::plat {
namespace {

constexpr std::size_t kTextChunk = 4096;  // bytes a text reader asks for at once

bool TextRefill(TextReader& r) {
  r.buf.resize(kTextChunk);
  std::size_t got = 0;
  const int rc = FileRead(*r.file, r.buf.data(), kTextChunk, &got);
  r.buf.resize(got);
  r.pos = 0;
  if (rc != kDosOk) {
    r.error = rc;
    r.eof = true;
    return false;
  }
  if (got == 0) r.eof = true;
  return got > 0;
}

}  // namespace

int FileReadAll(DosFile& f, std::string& out) {
  out.clear();
  char buf[kTextChunk];
  for (;;) {
    std::size_t got = 0;
    const int rc = FileRead(f, buf, sizeof buf, &got);
    out.append(buf, got);
    if (rc != kDosOk) return rc;
    if (got < sizeof buf) return kDosOk;
  }
}

int FileReadAllClose(DosFile& f, std::string& out) {
  const int rc = FileReadAll(f, out);
  const int cr = FileClose(f);
  return rc != kDosOk ? rc : cr;
}

void TextBegin(TextReader& r, DosFile& f) {
  r.file = &f;
  r.buf.clear();
  r.pos = 0;
  r.eof = false;
  r.pendingCr = false;
  r.error = 0;
}

bool TextReadLine(TextReader& r, std::string& line, std::size_t maxLen) {
  line.clear();
  if (r.file == nullptr) {
    r.error = kDosNotOpen;
    return false;
  }
  if (r.error != 0) return false;
  bool any = false;
  for (;;) {
    if (r.pos >= r.buf.size() && (r.eof || !TextRefill(r))) return r.error == 0 && any;
    if (r.pendingCr) {
      r.pendingCr = false;
      if (r.buf[r.pos] == '\n') {
        ++r.pos;
        continue;
      }
    }
    const std::size_t end = r.buf.find_first_of("\r\n", r.pos);
    const std::size_t stop = end == std::string::npos ? r.buf.size() : end;
    if (stop > r.pos) any = true;
    if (line.size() < maxLen) {
      line.append(r.buf, r.pos, std::min(stop - r.pos, maxLen - line.size()));
    }
    r.pos = stop;
    if (end == std::string::npos) continue;
    r.pendingCr = r.buf[end] == '\r';
    ++r.pos;
    return true;
  }
}

std::vector<LineSpan> SplitLines(std::string_view text) {
  std::vector<LineSpan> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    LineSpan l;
    l.start = pos;
    const std::size_t end = text.find_first_of("\r\n", pos);
    l.textEnd = end == std::string_view::npos ? text.size() : end;
    l.next = l.textEnd;
    if (l.next < text.size()) {
      const bool cr = text[l.next] == '\r';
      ++l.next;
      if (cr && l.next < text.size() && text[l.next] == '\n') ++l.next;
    }
    lines.push_back(l);
    pos = l.next;
  }
  return lines;
}

TextResult ReadLines(DosFile file, std::size_t maxLen, const LineVisitor& visit) {
  TextResult result;
  TextReader r;
  TextBegin(r, file);
  std::string line;
  while (TextReadLine(r, line, maxLen) && visit(line) == Visit::kNext) {
  }
  result.read = r.error;
  result.close = FileClose(file);
  return result;
}

TextResult ReadTextFile(std::string_view path, const TextOpen& how, const LineVisitor& visit) {
  DosFile f;
  TextResult result;
  result.open = FileOpenRetry(f, path, Access::kRead, how.share, how.attempts, how.giveUp);
  if (result.open != kDosOk) return result;
  return ReadLines(std::move(f), how.maxLen, visit);
}

}  // namespace lotrin::plat
