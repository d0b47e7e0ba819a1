#include "bbslink/dropfile.h"

#include <algorithm>
#include <utility>

#include "bbslink/kittext.h"
#include "bbslink/multinode.h"
#include "common/text.h"
#include "console/console.h"
#include "console/output.h"
#include "console/statusbar.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {

namespace {

// The line end the BBS wrote, kept when the door rewrites the file: the
// first one in the file's first 4096 bytes, CR LF when none is seen there.
// The file is left at its start.
std::string LineEndOf(plat::DosFile& f) {
  std::string head(4096, '\0');
  std::size_t got = 0;
  if (plat::FileRead(f, head.data(), head.size(), &got) != 0) got = 0;
  head.resize(got);
  plat::FileSeek(f, 0);
  return DorinfoLineEnd(head);
}

}  // namespace

int ReadDorinfoLines(std::string_view name, std::vector<std::string>& lines, std::string* eol) {
  lines.assign(12, std::string());
  plat::DosFile f;
  int rc = plat::FileOpen(f, name, plat::Access::kRead, plat::Share::kDenyNone);
  if (rc == 0) rc = plat::FileReadable(f, kDorinfoMaxBytes);
  if (rc != 0) return rc;
  if (eol) *eol = LineEndOf(f);
  std::size_t n = 0;
  const plat::TextResult t =
      plat::ReadLines(std::move(f), 255, kDorinfoMaxBytes, [&](const std::string& line) {
        lines[n] = line;
        return ++n < lines.size() ? plat::Visit::kNext : plat::Visit::kStop;
      });
  if (t.open != 0) return t.open;
  if (t.read != 0) LOTRIN_RUNERROR(t.read);
  return 0;
}

std::string DorinfoLineEnd(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, 4096);
  const std::size_t p = head.find_first_of("\r\n");
  if (p == std::string_view::npos) return "\r\n";
  if (head[p] == '\n') return "\n";
  if (p + 1 >= head.size()) return "\r\n";  // a CR at the very end tells nothing
  return head[p + 1] == '\n' ? "\r\n" : "\r";
}

std::string WithDorinfoLine(std::string_view file, std::size_t index, std::string_view text) {
  const std::vector<plat::LineSpan> lines = plat::SplitLines(file);
  if (index < lines.size()) {
    const plat::LineSpan& l = lines[index];
    std::string out(file.substr(0, l.start));
    out += text;
    out += file.substr(l.textEnd);
    return out;
  }
  // Too few lines: the missing ones are added empty, with the file's own
  // line end, after the last line (which gets its end if it had none).
  // After a last line ended by a bare CR, an LF would join that end: CR.
  std::string eol = DorinfoLineEnd(file);
  if (!file.empty() && file.back() == '\r' && eol == "\n") eol = "\r";
  std::string out(file);
  if (!lines.empty() && lines.back().next == lines.back().textEnd) out += eol;
  for (std::size_t n = lines.size(); n < index; ++n) out += eol;
  out += text;
  out += eol;
  return out;
}

std::string MinutesLeftText(long minutes) {
  return IntText(std::clamp<long>(minutes, 0, 32767));
}

std::string WithDorinfoTimeLeft(std::string_view file, long minutes) {
  return WithDorinfoLine(file, 11, MinutesLeftText(minutes));
}

std::string DorinfoFile(const DorinfoCall& call) {
  const std::string port = call.port == kNoPort ? std::string() : "COM" + IntText(call.port);
  const std::string lines[] = {
      call.bbsName.str(),     call.sysopFirst.str(),
      call.sysopLast.str(),   port,
      call.baud.str(),        "0",
      call.userFirst.str(),   call.userLast.str(),
      call.location.str(),    call.ansi ? "1" : "0",
      IntText(call.security), MinutesLeftText(call.minutesLeft),
  };
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

int DorinfoPort(std::string_view line4) {
  constexpr std::string_view kPorts[] = {"COM0", "COM1", "COM2", "COM3", "COM4"};
  for (int n = 0; n < 5; ++n) {
    if (line4.find(kPorts[n]) != std::string_view::npos) return n;
  }
  return kNoPort;
}

bool BbsTypeKnown(const BbsExitInfo& bbs) {
  return bbs.form != ExitInfoForm::kUnknown;
}

void GetDorinfo(Console& c, BbsExitInfo& bbs, std::string_view node, std::string_view path) {
  c.door.NodeNumber = node.substr(0, 2);
  std::string dorinfo = kDorinfoName;
  std::string exitinfo = kExitInfoName;
  c.door.ExitPath = "";
  if (!path.empty()) {
    std::string p = CheckDir(c, path);
    c.door.ExitPath = p;
    dorinfo = c.door.ExitPath.str() + dorinfo;
    exitinfo = c.door.ExitPath.str() + exitinfo;
  }
  DebugLine(c.door, "Searching For " + dorinfo);
  if (!plat::FileExists(dorinfo)) {
    DebugLine(c.door, "Could not find " + dorinfo);
    Halt(ExitCode::kNoDorinfo);
  }
  std::vector<std::string> raw;
  DebugLine(c.door, "Reading Dorinfo");
  int rc = ReadDorinfoLines(dorinfo, raw, nullptr);
  // There, but no drop file that can be read (a directory, a device or a
  // named pipe in its place, a file far too large): the BBS left no drop
  // file the door can use, and the sysop reads why.
  if (rc != 0) Halt(c.door.Exit, ExitCode::kNoDorinfo, FileProblem(dorinfo, rc, kDorinfoMaxBytes));
  std::vector<std::string> line(13);
  for (int i = 0; i < 12; ++i) {
    line[static_cast<std::size_t>(i + 1)] = TrimLeft(TrimRight(raw[static_cast<std::size_t>(i)]));
  }

  DebugLine(c.door, "Searching for " + exitinfo);
  if (!plat::FileExists(exitinfo)) {
    DebugLine(c.door, "Could not find " + exitinfo);
    Halt(ExitCode::kNoExitInfo);
  }
  DebugLine(c.door, "Reading EXITINFO.BBS");
  {
    plat::DosFile f;
    rc = plat::FileOpen(f, exitinfo, plat::Access::kReadWrite, plat::Share::kDenyNone);
    // Read whole at the settlement: it must be a file within the bound.
    if (rc == 0) rc = plat::FileReadable(f, kExitInfoMaxBytes);
    if (rc != 0)
      Halt(c.door.Exit, ExitCode::kNoExitInfo, FileProblem(exitinfo, rc, kExitInfoMaxBytes));
    rc = plat::FileReadRecord(f, 0, bbs.record.bytes.data(), kExitInfoSize);
  }  // closed before a short record ends the run
  if (rc != 0) LOTRIN_RUNERROR(rc);
  for (int k = 0; k < 4; ++k) {
    c.door.Flags[k] = FlagText(bbs.record.U8(ra200::kFlagBytes + static_cast<std::size_t>(k)));
  }

  c.door.BbsName = UpperCase(line[1]);
  c.door.SysopName = ProperCase(line[3].empty() ? line[2] : line[2] + " " + line[3]);
  const int port = DorinfoPort(line[4]);
  if (port == 0) {
    c.door.LocalMode = true;
  } else if (port != kNoPort) {
    c.door.LocalMode = false;
    c.door.ComPort = static_cast<std::uint8_t>(port - 1);
  }
  c.door.BaudText = line[5];
  c.door.UserName = ProperCase(line[8].empty() ? line[7] : line[7] + " " + line[8]);
  c.door.Location = line[9];
  c.door.GraphicsMode = line[10] == "0" ? Graphics::kAscii : Graphics::kColour;
  c.door.Security = IntValue(line[11]);
  c.door.TimeLeft = IntValueHeld(line[12]);  // an "unlimited" 65535 is 32767, not 0

  if (c.door.StatusBar) DrawStatusBar(c);
  const ExitInfoForm form = bbs.form;
  if (form == ExitInfoForm::kRa110) DebugLine(c.door, "Assigning Online Message Name for RA 1.1x");
  if (form == ExitInfoForm::kRa200) DebugLine(c.door, "Assigning Online Message Name for RA 2.00");
  if (form == ExitInfoForm::kQbbs275)
    DebugLine(c.door, "Assigning Online Message Name for QBBS 2.75");
  if (form == ExitInfoForm::kQbbs276)
    DebugLine(c.door, "Assigning Online Message Name for QBBS 2.76");
  (void)GetSysDir(c, bbs);
  c.door.OnlineMessageName = "";
  if ((form == ExitInfoForm::kRa110 || form == ExitInfoForm::kRa200) && c.door.MultiNode) {
    std::string dir = c.door.SemaphoreDir.empty() ? GetSysDir(c, bbs) : c.door.SemaphoreDir.str();
    c.door.OnlineMessageName = dir + "node" + IntText(FindNode(c, bbs)) + ".ra";
  }
  if ((form == ExitInfoForm::kQbbs275 || form == ExitInfoForm::kQbbs276) && c.door.MultiNode) {
    const std::string dir = GetSysDir(c, bbs);  // its debug lines come before the look-up's
    c.door.OnlineMessageName = dir + "node0" + IntText(FindNode(c, bbs)) + ".dat";
  }
  DebugLine(c.door, "Message name = " + c.door.OnlineMessageName.str());
  DebugLine(c.door, "GetDorinfo completed successfully!");
  FillStatusPages(c);
}

}  // namespace lotrin
