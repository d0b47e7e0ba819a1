// The texts the exit path gives the sysop: the reasons of the exit codes,
// the run-time error codes, and a file that stands in the way.
#include "door/exitcode.h"

#include "common/text.h"
#include "platform/files.h"

namespace lotrin {

// Any int may be passed: ExitCode has int as its fixed underlying type, so the cast is defined
// even for a number that no enumerator has. Such a number matches no case and comes out as its
// digits, 42 as "42". As there is no default, a compiler that checks enum switches can report an
// enumerator added to ExitCode but not here.
std::string ExitReasonText(int code) {
  switch (static_cast<ExitCode>(code)) {
    case ExitCode::kNormal: return "Normal Termination";
    case ExitCode::kCarrierLost: return "Carrier Lost";
    case ExitCode::kTimeLimit: return "Time Limit Exceeded";
    case ExitCode::kInactivity: return "User Inactivity Timeout";
    case ExitCode::kNoDorinfo: return "Cannot Find Dorinfo1.Def";
    case ExitCode::kNoExitInfo: return "Cannot Find ExitInfo.Bbs";
    case ExitCode::kDirectory: return "Directory Change/Read Error";
    case ExitCode::kCtsTimeout: return "CTS Timeout";
    case ExitCode::kRaxit: return "Forced Exit via RAXIT Semaphore";
    case ExitCode::kLockTimeout: return "File Lock Timeout";
    case ExitCode::kDoorDirectory: return "Door Directory Not Writable";
    case ExitCode::kDayFiles: return "Day File Write Error";
    case ExitCode::kCtrlBreak: return "Sysop Hit Ctrl-Break!";
    case ExitCode::kMissingScreen: break;  // no text of its own: the number, "11"
  }
  return IntText(code);
}

// The result points to a string literal, so it stays valid for the whole run and must not be
// freed. Codes in the gaps, such as 1 or 18, give null, which a caller has to test for before
// making a string of it, as FileProblem does. The two codes that WriteFailureCode puts in place of
// a DOS result, 150 and 101, both have a text here.
const char* RunErrorText(int code) {
  const char* text = nullptr;
  switch (code) {
    case 2: text = "File not found"; break;
    case 3: text = "Path not found"; break;
    case 4: text = "Too many open files"; break;
    case 5: text = "File access denied"; break;
    case 6: text = "Bad file handle"; break;
    case 12: text = "Bad file access code"; break;
    case 15: text = "Bad drive number"; break;
    case 16: text = "Can't remove current dir"; break;
    case 17: text = "Can't rename across drives"; break;
    case 100: text = "Disk read error, read past eof on Typed File"; break;
    case 101: text = "Disk write error"; break;
    case 102: text = "File not assigned"; break;
    case 103: text = "File not open"; break;
    case 104: text = "File not open for input"; break;
    case 105: text = "File not open for output"; break;
    case 106: text = "Bad numeric format"; break;
    case 150: text = "Disk is write-protected"; break;
    case 151: text = "Unknown diskette unit"; break;
    case 152: text = "Drive not ready"; break;
    case 153: text = "Unknown command"; break;
    case 154: text = "CRC error in data"; break;
    case 155: text = "Bad drive request structure length"; break;
    case 156: text = "Disk seek error"; break;
    case 157: text = "Unknown diskette type"; break;
    case 158: text = "Sector not found"; break;
    case 159: text = "Printer out of paper"; break;
    case 160: text = "Device write fault"; break;
    case 161: text = "Device read fault"; break;
    case 162: text = "Hardware failure"; break;
    case 200: text = "Division by zero"; break;
    case 201: text = "Range check"; break;
    case 202: text = "Stack overflow"; break;
    case 203: text = "Heap overflow (Not enough memory to run)"; break;
    case 204: text = "Bad pointer operation"; break;
    case 205: text = "Floating point overflow"; break;
    case 206: text = "Floating point underflow"; break;
    case 207: text = "Bad floating point operation"; break;
    default: break;
  }
  return text;
}

std::string FileProblem(std::string_view path, int dosResult, std::int64_t maxBytes) {
  std::string why;
  // A path that ends in a separator names a directory on purpose.
  const bool dirMeant = !path.empty() && (path.back() == '/' || path.back() == '\\');
  // What a refusal was refused for is told by the entry itself, as the
  // readers refuse it: a device, a named pipe or a socket is none of the
  // door's files, and a file past its reader's bound is taken for damaged.
  const bool refused = dosResult == plat::kDosAccessDenied && !dirMeant;
  if (!dirMeant && plat::IsDirectory(path)) {
    why = "a directory";
  } else if (refused && plat::FileExists(path) && !plat::IsRegularFile(path)) {
    why = "not a regular file";
  } else if (refused && maxBytes > 0 && plat::FileSize(path) > maxBytes) {
    why = "larger than " + std::to_string(maxBytes) + " bytes";
  } else if (!dirMeant && plat::IsLink(path)) {
    // The door writes no file through a link, and a read fails through one
    // only for what it names: either way, the link is what to look at.
    why = "a symbolic link";
  } else if (const char* text = RunErrorText(dosResult)) {
    why = text;
  } else {
    why = "DOS result " + IntText(dosResult);
  }
  return DiskPath(path) + " (" + why + ")";
}

std::string DiskPath(std::string_view path) {
  std::string real = plat::ResolvePath(path);
  if (real.empty() || real[0] != '/') {
    // A path from the current directory may begin with it (".\THEBANK.EXT").
    while (real.rfind("./", 0) == 0) real.erase(0, 2);
    real = plat::CurrentDir() + real;
  }
  return real;
}

}  // namespace lotrin
