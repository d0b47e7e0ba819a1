// Reading text files: lines with CR LF, LF or CR ends, through a buffer,
// and whole files, each only where it is a regular file within its
// reader's bound.
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace lotrin::plat {
namespace {

constexpr std::size_t kTextChunk = 4096;  // bytes a text reader asks for at once

bool TextRefill(TextReader& r) {
  r.buf.resize(kTextChunk);
  std::size_t got = 0;
  int rc = FileRead(*r.file, r.buf.data(), kTextChunk, &got);
  r.buf.resize(got);
  r.pos = 0;
  r.taken += static_cast<std::int64_t>(got);
  // Grown past its bound since it was opened: read no further.
  if (rc == kDosOk && r.taken > r.maxBytes) {
    r.buf.clear();
    rc = kDosAccessDenied;
  }
  if (rc != kDosOk) {
    r.error = rc;
    r.eof = true;
    return false;
  }
  if (got == 0) r.eof = true;
  return got > 0;
}

}  // namespace

int FileReadable(const DosFile& f, std::int64_t maxBytes) {
  if (f.fd < 0) return kDosNotOpen;
  struct stat st;
  if (fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > maxBytes) {
    return kDosAccessDenied;
  }
  return kDosOk;
}

int FileReadAll(DosFile& f, std::string& out, std::int64_t maxBytes) {
  out.clear();
  const int readable = FileReadable(f, maxBytes);
  if (readable != kDosOk) return readable;
  // One byte more than the bound is asked for: a file that gives it has
  // grown past the bound.
  const auto most = static_cast<std::size_t>(maxBytes) + 1;
  char buf[kTextChunk];
  for (;;) {
    const std::size_t want = std::min(sizeof buf, most - out.size());
    std::size_t got = 0;
    const int rc = FileRead(f, buf, want, &got);
    out.append(buf, got);
    if (rc != kDosOk) return rc;
    if (out.size() == most) {
      out.clear();
      return kDosAccessDenied;
    }
    if (got < want) return kDosOk;
  }
}

int FileReadAllClose(DosFile& f, std::string& out, std::int64_t maxBytes) {
  const int rc = FileReadAll(f, out, maxBytes);
  const int cr = FileClose(f);
  return rc != kDosOk ? rc : cr;
}

void TextBegin(TextReader& r, DosFile& f, std::int64_t maxBytes) {
  r.file = &f;
  r.buf.clear();
  r.pos = 0;
  r.eof = false;
  r.pendingCr = false;
  r.error = 0;
  r.maxBytes = maxBytes;
  r.taken = 0;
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

TextResult ReadLines(DosFile file, std::size_t maxLen, std::int64_t maxBytes,
                     const LineVisitor& visit) {
  TextResult result;
  result.open = FileReadable(file, maxBytes);
  if (result.open != kDosOk) {
    result.close = FileClose(file);
    return result;
  }
  TextReader r;
  TextBegin(r, file, maxBytes);
  std::string line;
  while (TextReadLine(r, line, maxLen) && visit(line) == Visit::kNext) {
  }
  result.read = r.error;
  result.close = FileClose(file);
  return result;
}

TextResult ReadTextFile(std::string_view path, const TextOpen& how, std::int64_t maxBytes,
                        const LineVisitor& visit) {
  DosFile f;
  TextResult result;
  result.open = FileOpenRetry(f, path, Access::kRead, how.share, how.attempts, how.giveUp);
  if (result.open != kDosOk) return result;
  return ReadLines(std::move(f), how.maxLen, maxBytes, visit);
}

}  // namespace lotrin::plat
