// EXITINFO.BBS in the BBS's own form at start becomes the RemoteAccess 2.00
// form for the run, and goes back at exit. Every file step keeps a complete
// copy of the caller's record on disk: the backup is in place, whole, before
// EXITINFO.BBS changes, and each of the two files is only ever replaced in
// one step (written beside it, then renamed over it), never truncated or
// left missing. A backup found at start belongs to a run that died before
// its exit: it is settled first, so that this run starts from the BBS's form.
#include "bbslink/exitconvert.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "bbslink/dropfile.h"
#include "door/debuglog.h"
#include "door/doorinfo.h"
#include "door/exitcode.h"
#include "exitinfo/forms.h"
#include "exitinfo/ra200.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

// What differs between the three older forms in the file steps and their
// debug lines.
struct OlderForm {
  ExitInfoForm form;          // its record size is the form's
  const char* backupCreated;  // the backup's name as written at start
  const char* backupOpened;   //   as opened at exit
  const char* backupDeleted;  //   as deleted at exit
  const char* detected;       // the line that names the form found
  const char* forwardOpen;
  const char* forwardBackup;
  const char* forwardTemp;
  const char* createVerb;
  const char* forwardTransfer;
  const char* backOpen;
  const char* backTransfer;
  const char* backCreateFailure;
};

constexpr OlderForm kOlderForms[] = {
    {ExitInfoForm::kRa110, "EXITINFO.110", "ExitInfo.110", "Exitinfo.110",
     "RA V1.10 Exitinfo.bbs found - Converting to RA 2.00", "Opening RA 1.10 ExitInfo.Bbs",
     "EXITINFO.110 (BackUp)", "EXITINFO.110  (Temp File)", " Trying To Create ",
     "Transfering RA 1.10 Data to RA 2.00 Format", "Opening RA 1.10 ExitInfo.110",
     "Transfering RA 2.00 Data back to RA 1.10 Format", "EXITINFO.BBS  (RA 1.10)"},
    {ExitInfoForm::kQbbs275, "EXITINFO.275", "ExitInfo.275", "Exitinfo.275",
     "QBBS V2.75 Exitinfo.bbs found - Converting to RA 2.00", "Opening QBBS 2.75 ExitInfo.Bbs",
     "EXITINFO.275 (BackUp)", "EXITINFO.275  (Temp File)", " Trying To Open ",
     "Transfering QBBS 2.75 Data to RA 2.00 Format", "Opening QBBS 2.75 ExitInfo.275",
     "Transfering RA 2.00 Data back to QBBS 2.75 Format", "EXITINFO.BBS  (QBBS 2.75)"},
    {ExitInfoForm::kQbbs276, "EXITINFO.276", "ExitInfo.276", "Exitinfo.276",
     "QBBS V2.76 Exitinfo.bbs found - Converting to RA 2.00", "Opening QBBS 2.76 ExitInfo.Bbs",
     "EXITINFO.276 (BackUp)", "EXITINFO.276  (Temp File)", " Trying To Open ",
     "Transfering QBBS 2.76 Data to RA 2.00 Format", "Opening QBBS 2.76 ExitInfo.276",
     "Transfering RA 2.00 Data back to QBBS 2.76 Format", "EXITINFO.BBS  (QBBS 2.76)"},
};

void Log(DoorInfoRecord& door, std::string_view text) {
  ExitInfoDebugLine(door, text);
}

bool Exists(const std::string& name) {
  return plat::FileExists(name);
}

// A file of the conversion in `dir`, the BBS's drop-file directory (with
// its separator, or empty for the current one).
std::string Path(const std::string& dir, const char* name) {
  return dir + name;
}

std::string BbsFile(const std::string& dir) {
  return Path(dir, "EXITINFO.BBS");
}

// The directory as the conversion names its files: with a separator at its
// end unless it is the current one.
std::string ExitInfoDir(std::string_view exitPath) {
  std::string dir(exitPath);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += "\\";
  return dir;
}

// A failed step of the conversion on `file`: its line in the debug log,
// exit code 5 naming the file and what is wrong with it.
[[noreturn]] void Fail(DoorInfoRecord& door, int code, const std::string& what,
                       const std::string& file) {
  Log(door, "Error " + std::to_string(code) + what);
  Halt(door.Exit, ExitCode::kNoExitInfo, FileProblem(file, code));
}

// Writes a record file anew, in one step. A file that cannot be made in
// its place is a failed create (its line, exit code 5); bytes that cannot
// be written, flushed or closed are a run-time error, as any failed write
// of a file the BBS relies on. Either way the old file is as it was.
void WriteRecordFile(DoorInfoRecord& door, const std::string& name, std::string_view bytes,
                     const std::string& createFailure) {
  plat::ReplaceStep failed = plat::ReplaceStep::kNone;
  const int rc = plat::FileReplace(name, bytes, &failed);
  if (rc == plat::kDosOk) return;
  if (failed == plat::ReplaceStep::kWrite) LOTRIN_RUNERROR(WriteFailureCode(rc));
  Fail(door, rc, createFailure, name);
}

std::string_view Bytes(const std::vector<std::uint8_t>& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size()};
}

// Reads the one record of a file: the open's result in *openRc (0 when it
// opened; 5 for one that is no regular file or is past the drop files'
// bound), the read's as the result. A failed close after a good read is a
// run-time error, unless the caller takes its result in *closeRc.
int ReadRecord(const std::string& name, std::vector<std::uint8_t>& rec, int* openRc,
               int* closeRc = nullptr) {
  plat::DosFile f;
  *openRc = plat::FileOpen(f, name, plat::Access::kReadWrite, plat::Share::kDenyNone);
  if (*openRc == plat::kDosOk) *openRc = plat::FileReadable(f, kExitInfoMaxBytes);
  if (*openRc != plat::kDosOk) return *openRc;
  const int rc = plat::FileReadRecord(f, 0, rec.data(), rec.size());
  const int closed = plat::FileClose(f);
  if (closeRc != nullptr) {
    *closeRc = rc == plat::kDosOk ? closed : plat::kDosOk;
  } else if (rc == plat::kDosOk && closed != plat::kDosOk) {
    LOTRIN_RUNERROR(closed);
  }
  return rc;
}

// The one record of an older form in `file`, with the conversion's lines
// about it (`opening` first); one that cannot be opened or read whole ends
// the run with exit code 5.
std::vector<std::uint8_t> ReadOlderRecord(DoorInfoRecord& door, const std::string& file,
                                          ExitInfoForm form, const char* opening) {
  Log(door, opening);
  std::vector<std::uint8_t> saved(ExitInfoRecordSize(form));
  int opened = 0;
  const int rc = ReadRecord(file, saved, &opened);
  if (opened != plat::kDosOk) Fail(door, opened, " Trying To Open " + file, file);
  Log(door, "Reading...");
  if (rc != plat::kDosOk) Fail(door, rc, " Trying To Read " + file, file);
  return saved;
}

void ConvertForward(DoorInfoRecord& door, const std::string& dir, const OlderForm& f) {
  const std::string bbs = BbsFile(dir);
  const std::vector<std::uint8_t> saved = ReadOlderRecord(door, bbs, f.form, f.forwardOpen);
  Log(door, "Creating " + Path(dir, f.forwardBackup));
  WriteRecordFile(door, Path(dir, f.backupCreated), Bytes(saved),
                  f.createVerb + Path(dir, f.forwardTemp));
  // EXITINFO.BBS is replaced in one step below: there is no moment without it.
  Log(door, "Deleting " + bbs);
  Log(door, f.forwardTransfer);
  ExitInfoRa200 rec;
  (void)ExitInfoToRa200(f.form, saved, rec);  // the size is the form's: it converts
  Log(door, "Creating " + bbs);
  WriteRecordFile(
      door, bbs,
      std::string_view(reinterpret_cast<const char*>(rec.bytes.data()), rec.bytes.size()),
      f.createVerb + Path(dir, "EXITINFO.BBS  (RA 2.00)"));
  Log(door, "Finished");
}

// A failed step of the back conversion, `file` the one that failed. At
// start, settling a dead run's backup, it ends the run as any failed step
// does: exit code 5 with its debug line, or a run-time error. Inside the
// exit procedure the run is ending already, with the code its first end
// chose: the failure ends nothing and is noted for the exit routine, which
// tells the sysop which file failed and where the BBS's own record is; the
// back conversion stops there. Each file is only ever replaced whole, so
// both are as they were before the step. Both answer false, for the caller
// to return.
bool NotHandedBack(DoorInfoRecord& door, const std::string& backup, const std::string& file,
                   int dosResult, ExitStepFailure failure) {
  failure.detail =
      "EXITINFO.BBS not handed back at exit: " + FileProblem(file, dosResult, kExitInfoMaxBytes) +
      "; the BBS's own record is " + DiskPath(backup);
  door.Exit.stepFailures.push_back(std::move(failure));
  return false;
}

bool BackStepFailed(DoorInfoRecord& door, const std::string& backup, const std::string& file,
                    int code, const std::string& what) {
  Log(door, "Error " + std::to_string(code) + what);
  if (!plat::Exiting()) Halt(ExitCode::kNoExitInfo);
  ExitStepFailure failure;
  failure.code = static_cast<int>(ExitCode::kNoExitInfo);
  return NotHandedBack(door, backup, file, code, std::move(failure));
}

bool BackRunError(DoorInfoRecord& door, const std::string& backup, const std::string& file,
                  int code, const char* source, int line) {
  if (!plat::Exiting()) plat::RunError(code, source, line);
  ExitStepFailure failure;
  failure.code = code;
  failure.runError = true;
  failure.file = source;
  failure.line = line;
  return NotHandedBack(door, backup, file, code, std::move(failure));
}
#define LOTRIN_BACK_RUNERROR(backup, file, code) \
  BackRunError(door, (backup), (file), (code), __FILE__, __LINE__)

// True once the BBS's form is back in EXITINFO.BBS and the backup is gone
// (or only one copy too many).
bool ConvertBack(DoorInfoRecord& door, const std::string& dir, const OlderForm& f) {
  const std::string backup = Path(dir, f.backupOpened);
  const std::string bbs = BbsFile(dir);
  Log(door, f.backOpen);
  std::vector<std::uint8_t> saved(ExitInfoRecordSize(f.form));
  int opened = 0;
  int closed = 0;
  int rc = ReadRecord(backup, saved, &opened, &closed);
  if (opened != plat::kDosOk) {
    return BackStepFailed(door, backup, backup, opened, " Trying To Open " + backup);
  }
  Log(door, "Reading...");
  if (rc != plat::kDosOk) {
    return BackStepFailed(door, backup, backup, rc, " Trying To Read " + backup);
  }
  if (closed != plat::kDosOk) return LOTRIN_BACK_RUNERROR(backup, backup, closed);
  Log(door, "Opening " + bbs);
  std::vector<std::uint8_t> now(kExitInfoSize);
  rc = ReadRecord(bbs, now, &opened, &closed);
  if (opened != plat::kDosOk) {
    return BackStepFailed(door, backup, bbs, opened, " Trying To Open " + bbs + "  (RA 2.00)");
  }
  Log(door, "Reading");
  if (rc != plat::kDosOk) return LOTRIN_BACK_RUNERROR(backup, bbs, rc);
  if (closed != plat::kDosOk) return LOTRIN_BACK_RUNERROR(backup, bbs, closed);
  // As at start, EXITINFO.BBS is replaced in one step.
  Log(door, "Deleting " + bbs);
  Log(door, f.backTransfer);
  ExitInfoRa200 rec;
  std::copy(now.begin(), now.end(), rec.bytes.begin());
  (void)ExitInfoFromRa200(f.form, rec, saved);
  Log(door, "Creating " + bbs);
  // A file that cannot be made in its place is a failed create; bytes that
  // cannot be written, flushed or closed are a run-time error.
  plat::ReplaceStep step = plat::ReplaceStep::kNone;
  rc = plat::FileReplace(bbs, Bytes(saved), &step);
  if (rc != plat::kDosOk && step == plat::ReplaceStep::kWrite) {
    return LOTRIN_BACK_RUNERROR(backup, bbs, WriteFailureCode(rc));
  }
  if (rc != plat::kDosOk) {
    return BackStepFailed(door, backup, bbs, rc,
                          " Trying To Open " + Path(dir, f.backCreateFailure));
  }
  Log(door, "Writing");
  const std::string done = Path(dir, f.backupDeleted);
  Log(door, "Deleting " + done);
  // A backup that will not go is only one copy too many of the BBS's record
  // beside it: the next start finds it and removes it.
  if (Exists(done)) static_cast<void>(plat::FileErase(done));
  Log(door, "Finished");
  return true;
}

// True when `bbs` is the RemoteAccess 2.00 record this door made from
// `saved`: the same in every byte but the two time words a run changes.
bool MadeFrom(const OlderForm& f, const std::vector<std::uint8_t>& saved,
              const std::vector<std::uint8_t>& bbs) {
  ExitInfoRa200 made;
  if (bbs.size() != kExitInfoSize || !ExitInfoToRa200(f.form, saved, made)) return false;
  for (std::size_t i = 0; i < kExitInfoSize; ++i) {
    const bool timeWord = (i >= ra200::kElapsed && i < ra200::kElapsed + 2) ||
                          (i >= ra200::kTmLimit && i < ra200::kTmLimit + 2);
    if (!timeWord && made.bytes[i] != bbs[i]) return false;
  }
  return true;
}

// A backup left by a run that died before its exit call. With EXITINFO.BBS
// still (or again) in the BBS's form it only has to go; with EXITINFO.BBS in
// the form this door made from it, the back conversion is done now. With
// EXITINFO.BBS missing there is no caller to play for: the backup may be an
// earlier caller's record, and all that is left of it, so it stays for the
// sysop and the run ends as without EXITINFO.BBS.
void SettleStaleBackup(DoorInfoRecord& door, const std::string& dir, const OlderForm& f) {
  const std::string backup = Path(dir, f.backupOpened);
  if (!Exists(backup)) return;
  const std::string bbs = BbsFile(dir);
  if (!Exists(bbs)) {
    Log(door, "Stale " + backup + " kept: " + bbs + " is missing");
    return;
  }
  std::vector<std::uint8_t> saved(ExitInfoRecordSize(f.form));
  int opened = 0;
  const bool whole = plat::FileSize(backup) == static_cast<std::int64_t>(saved.size()) &&
                     ReadRecord(backup, saved, &opened) == 0;
  if (whole && plat::FileSize(bbs) == static_cast<std::int64_t>(kExitInfoSize)) {
    std::vector<std::uint8_t> now(kExitInfoSize);
    const int read = ReadRecord(bbs, now, &opened);
    if (read != plat::kDosOk) {
      // Whose record EXITINFO.BBS holds cannot be told: the backup may be
      // all there is of the BBS's own, so nothing is deleted, and the run
      // stops here.
      Fail(door, opened != plat::kDosOk ? opened : read, " Trying To Open " + bbs, bbs);
    }
    if (MadeFrom(f, saved, now)) {
      Log(door, "Stale " + backup + " beside its RA 2.00 form: converting back first");
      static_cast<void>(ConvertBack(door, dir, f));  // at start a failure ends the run
      return;
    }
    Log(door, "Stale " + backup + " removed: " + bbs + " is the BBS's own");
  } else if (!whole && plat::FileSize(bbs) == static_cast<std::int64_t>(kExitInfoSize)) {
    // EXITINFO.BBS may be the form made from this backup, which then cannot
    // go back: nothing is deleted, and the run stops here.
    Fail(door, opened != plat::kDosOk ? opened : plat::kDosReadPastEnd, " Trying To Read " + backup,
         backup);
  } else {
    Log(door, "Stale " + backup + " removed: " + bbs + " is the BBS's own");
  }
  const int erased = plat::FileErase(backup);
  if (erased != plat::kDosOk && erased != plat::kDosFileNotFound) {
    Fail(door, erased, " Trying To Open " + backup, backup);
  }
}

}  // namespace

void ExitInfoDebugLine(DoorInfoRecord& door, std::string_view text) {
  DebugLineMarked(door, " * ", text);
}

ExitInfoForm ConvertExitInfo(DoorInfoRecord& door, std::string_view exitPath, bool& converted) {
  const std::string dir = ExitInfoDir(exitPath);
  Log(door, "ExitInfo.BBS Conversion Routines");
  for (const OlderForm& f : kOlderForms) SettleStaleBackup(door, dir, f);
  return DetectExitInfo(door, dir, kExitInfoConversionName, converted);
}

void ConvertExitInfoBack(DoorInfoRecord& door, std::string_view exitPath) {
  const std::string dir = ExitInfoDir(exitPath);
  Log(door, "ExitInfo.BBS Conversion Routines");
  // Every backup present goes back, in the order of forms; one that cannot
  // is noted and stays, and the others still go back.
  for (const OlderForm& f : kOlderForms) {
    if (Exists(Path(dir, f.backupDeleted))) static_cast<void>(ConvertBack(door, dir, f));
  }
}

bool HandBackRecord(DoorInfoRecord& door, std::string_view exitPath, const ExitInfoRa200& now,
                    std::string& bytes) {
  const std::string dir = ExitInfoDir(exitPath);
  for (const OlderForm& f : kOlderForms) {
    const std::string backup = Path(dir, f.backupOpened);
    if (!Exists(backup)) continue;
    Log(door, "ExitInfo.BBS Conversion Routines");
    std::vector<std::uint8_t> saved = ReadOlderRecord(door, backup, f.form, f.backOpen);
    // The run's record, read by the write-back; replaced in one step.
    Log(door, "Opening " + BbsFile(dir));
    Log(door, "Reading");
    Log(door, "Deleting " + BbsFile(dir));
    Log(door, f.backTransfer);
    (void)ExitInfoFromRa200(f.form, now, saved);  // the size is the form's: it converts
    bytes.assign(Bytes(saved));
    Log(door, "Creating " + BbsFile(dir));
    return true;
  }
  return false;
}

void HandedBack(DoorInfoRecord& door, std::string_view exitPath) {
  const std::string dir = ExitInfoDir(exitPath);
  for (const OlderForm& f : kOlderForms) {
    const std::string done = Path(dir, f.backupDeleted);
    if (!Exists(done)) continue;
    Log(door, "Writing");
    Log(door, "Deleting " + done);
    // One that will not go is removed by the next start, which finds the
    // BBS's own form beside it.
    static_cast<void>(plat::FileErase(done));
    Log(door, "Finished");
  }
}

ExitInfoForm DetectExitInfo(DoorInfoRecord& door, std::string_view exitPath, std::string_view name,
                            bool& converted) {
  const std::string dir = ExitInfoDir(exitPath);
  const std::string file = dir + std::string(name);
  if (!Exists(file)) {
    Log(door, file + " Not Found!");
    Halt(ExitCode::kNoExitInfo);
  }
  const ExitInfoForm form = ExitInfoFormOfSize(static_cast<std::uintmax_t>(plat::FileSize(file)));
  if (form == ExitInfoForm::kRa200) {
    Log(door, "RA V2.00 Exitinfo.bbs - No Change Required");
    return form;
  }
  for (const OlderForm& f : kOlderForms) {
    if (f.form != form) continue;
    Log(door, f.detected);
    ConvertForward(door, dir, f);
    converted = true;
    if (f.form == ExitInfoForm::kQbbs276) Log(door, "QBBS276 := True;");
    return form;
  }
  // Any other size is no form this door knows: left as it is.
  return ExitInfoForm::kUnknown;
}

}  // namespace lotrin
