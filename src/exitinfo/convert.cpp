// EXITINFO.BBS in the BBS's own form at start becomes the RemoteAccess 2.00
// form for the run, and goes back at exit. Every file step keeps a complete
// copy of the caller's record on disk: the backup is in place, whole, before
// EXITINFO.BBS changes, and each of the two files is only ever replaced in
// one step (written beside it, then renamed over it), never truncated or
// left missing. A backup found at start belongs to a run that died before
// its exit: it is settled first, so that this run starts from the BBS's form.
#include "exitinfo/convert.h"

#include <array>
#include <string>
#include <vector>

#include "bbslink/doorinfo.h"
#include "bbslink/exitcode.h"
#include "exitinfo/forms.h"
#include "exitinfo/ra200.h"
#include "platform/files.h"
#include "platform/runtime.h"

namespace lotrin {
namespace {

DebugWriter gDebugWriter = nullptr;

// What differs between the three older forms in the file steps and their
// debug lines.
struct OlderForm {
  ExitInfoForm form;
  std::size_t size;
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
  bool DoorInfoRecord::*flag;
};

constexpr OlderForm kOlderForms[] = {
    {ExitInfoForm::kRa110, 1493, "EXITINFO.110", "ExitInfo.110", "Exitinfo.110",
     "RA V1.10 Exitinfo.bbs found - Converting to RA 2.00", "Opening RA 1.10 ExitInfo.Bbs",
     "EXITINFO.110 (BackUp)", "EXITINFO.110  (Temp File)", " Trying To Create ",
     "Transfering RA 1.10 Data to RA 2.00 Format", "Opening RA 1.10 ExitInfo.110",
     "Transfering RA 2.00 Data back to RA 1.10 Format", "EXITINFO.BBS  (RA 1.10)",
     &DoorInfoRecord::BbsIsRA110},
    {ExitInfoForm::kQbbs275, 644, "EXITINFO.275", "ExitInfo.275", "Exitinfo.275",
     "QBBS V2.75 Exitinfo.bbs found - Converting to RA 2.00", "Opening QBBS 2.75 ExitInfo.Bbs",
     "EXITINFO.275 (BackUp)", "EXITINFO.275  (Temp File)", " Trying To Open ",
     "Transfering QBBS 2.75 Data to RA 2.00 Format", "Opening QBBS 2.75 ExitInfo.275",
     "Transfering RA 2.00 Data back to QBBS 2.75 Format", "EXITINFO.BBS  (QBBS 2.75)",
     &DoorInfoRecord::BbsIsQBBS275},
    {ExitInfoForm::kQbbs276, 702, "EXITINFO.276", "ExitInfo.276", "Exitinfo.276",
     "QBBS V2.76 Exitinfo.bbs found - Converting to RA 2.00", "Opening QBBS 2.76 ExitInfo.Bbs",
     "EXITINFO.276 (BackUp)", "EXITINFO.276  (Temp File)", " Trying To Open ",
     "Transfering QBBS 2.76 Data to RA 2.00 Format", "Opening QBBS 2.76 ExitInfo.276",
     "Transfering RA 2.00 Data back to QBBS 2.76 Format", "EXITINFO.BBS  (QBBS 2.76)",
     &DoorInfoRecord::BbsIsQBBS276},
};

void Log(std::string_view text) {
  ExitInfoDebugLine(text);
}

bool Exists(const std::string& name) {
  return plat::FileExists(name);
}

std::string Path(const char* name) {
  return DoorInfo.ExitPath.str() + name;
}

std::string BbsFile() {
  return Path("EXITINFO.BBS");
}

// A failed step of the conversion: its line in the debug log, exit code 5.
[[noreturn]] void Fail(int code, const std::string& what) {
  Log("Error " + std::to_string(code) + what);
  Halt(ExitCode::kNoExitInfo);
}

std::string_view Bytes(const std::vector<std::uint8_t>& v) {
  return {reinterpret_cast<const char*>(v.data()), v.size()};
}

// Reads the one record of a file: the open's result in *openRc (0 when it
// opened), the read's as the result.
int ReadRecord(const std::string& name, std::vector<std::uint8_t>& rec, int* openRc) {
  plat::DosFile f;
  *openRc = plat::FileOpen(f, name, plat::Access::kReadWrite, plat::Share::kDenyNone);
  if (*openRc != plat::kDosOk) return *openRc;
  const int rc = plat::FileReadRecord(f, 0, rec.data(), rec.size());
  const int closed = plat::FileClose(f);
  if (rc == plat::kDosOk && closed != plat::kDosOk) LOTRIN_RUNERROR(closed);
  return rc;
}

void ConvertForward(const OlderForm& f) {
  const std::string bbs = BbsFile();
  Log(f.forwardOpen);
  std::vector<std::uint8_t> saved(f.size);
  int opened = 0;
  const int rc = ReadRecord(bbs, saved, &opened);
  if (opened != plat::kDosOk) Fail(opened, " Trying To Open " + bbs);
  Log("Reading...");
  if (rc != plat::kDosOk) Fail(rc, " Trying To Read " + bbs);
  Log("Creating " + Path(f.forwardBackup));
  const int made = plat::FileReplace(Path(f.backupCreated), Bytes(saved));
  if (made != plat::kDosOk) Fail(made, f.createVerb + Path(f.forwardTemp));
  // EXITINFO.BBS is replaced in one step below: there is no moment without it.
  Log("Deleting " + bbs);
  Log(f.forwardTransfer);
  ExitInfoRa200 rec;
  (void)ExitInfoToRa200(f.form, saved, rec);  // the size is the form's: it converts
  Log("Creating " + bbs);
  const int replaced = plat::FileReplace(
      bbs, std::string_view(reinterpret_cast<const char*>(rec.bytes.data()), rec.bytes.size()));
  if (replaced != plat::kDosOk) Fail(replaced, f.createVerb + Path("EXITINFO.BBS  (RA 2.00)"));
  Log("Finished");
}

void ConvertBack(const OlderForm& f) {
  const std::string backup = Path(f.backupOpened);
  const std::string bbs = BbsFile();
  Log(f.backOpen);
  std::vector<std::uint8_t> saved(f.size);
  int opened = 0;
  int rc = ReadRecord(backup, saved, &opened);
  if (opened != plat::kDosOk) Fail(opened, " Trying To Open " + backup);
  Log("Reading...");
  if (rc != plat::kDosOk) Fail(rc, " Trying To Read " + backup);
  Log("Opening " + bbs);
  std::vector<std::uint8_t> now(kExitInfoSize);
  rc = ReadRecord(bbs, now, &opened);
  if (opened != plat::kDosOk) Fail(opened, " Trying To Open " + bbs + "  (RA 2.00)");
  Log("Reading");
  if (rc != plat::kDosOk) LOTRIN_RUNERROR(rc);
  // As at start, EXITINFO.BBS is replaced in one step.
  Log("Deleting " + bbs);
  Log(f.backTransfer);
  ExitInfoRa200 rec;
  std::copy(now.begin(), now.end(), rec.bytes.begin());
  (void)ExitInfoFromRa200(f.form, rec, saved);
  Log("Creating " + bbs);
  const int replaced = plat::FileReplace(bbs, Bytes(saved));
  if (replaced != plat::kDosOk) Fail(replaced, " Trying To Open " + Path(f.backCreateFailure));
  Log("Writing");
  const std::string done = Path(f.backupDeleted);
  Log("Deleting " + done);
  if (Exists(done)) {
    const int erased = plat::FileErase(done);
    if (erased != plat::kDosOk && erased != plat::kDosFileNotFound) LOTRIN_RUNERROR(erased);
  }
  Log("Finished");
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
// the form this door made from it, the back conversion is done now; with
// EXITINFO.BBS missing, the backup is the caller's record and takes its place.
void SettleStaleBackup(const OlderForm& f) {
  const std::string backup = Path(f.backupOpened);
  if (!Exists(backup)) return;
  const std::string bbs = BbsFile();
  std::vector<std::uint8_t> saved(f.size);
  int opened = 0;
  const bool whole = plat::FileSize(backup) == static_cast<std::int64_t>(f.size) &&
                     ReadRecord(backup, saved, &opened) == 0;
  if (!Exists(bbs)) {
    // The backup is all there is of the caller's record: it takes its place,
    // or stays for the sysop when it cannot.
    if (!whole) {
      Log("Stale " + backup + " cannot be read and " + bbs + " is missing: both left as they are");
      return;
    }
    Log("Stale " + backup + " and no " + bbs + ": restoring it from the backup");
    const int rc = plat::FileReplace(bbs, Bytes(saved));
    if (rc != plat::kDosOk) Fail(rc, " Trying To Open " + Path(f.backCreateFailure));
  } else if (whole && plat::FileSize(bbs) == static_cast<std::int64_t>(kExitInfoSize)) {
    std::vector<std::uint8_t> now(kExitInfoSize);
    if (ReadRecord(bbs, now, &opened) == 0 && MadeFrom(f, saved, now)) {
      Log("Stale " + backup + " beside its RA 2.00 form: converting back first");
      ConvertBack(f);
      return;
    }
    Log("Stale " + backup + " removed: " + bbs + " is the BBS's own");
  } else if (!whole && plat::FileSize(bbs) == static_cast<std::int64_t>(kExitInfoSize)) {
    // EXITINFO.BBS may be the form made from this backup, which then cannot
    // go back: nothing is deleted, and the run stops here.
    Fail(opened != plat::kDosOk ? opened : plat::kDosReadPastEnd, " Trying To Read " + backup);
  } else {
    Log("Stale " + backup + " removed: " + bbs + " is the BBS's own");
  }
  const int erased = plat::FileErase(backup);
  if (erased != plat::kDosOk && erased != plat::kDosFileNotFound) {
    Fail(erased, " Trying To Open " + backup);
  }
}

}  // namespace

void SetExitInfoDebugWriter(DebugWriter writer) {
  gDebugWriter = writer;
}

void ExitInfoDebugLine(std::string_view text) {
  if (gDebugWriter) gDebugWriter(" * ", text);
}

void ConvertExitInfo() {
  if (!DoorInfo.ExitPath.empty()) {
    std::string p = DoorInfo.ExitPath.str();
    if (p.back() != '\\' && p.back() != '/') DoorInfo.ExitPath = p + "\\";
  }
  Log("ExitInfo.BBS Conversion Routines");
  if (DoorInfo.ExitInfoConverted) {
    // The exit call: every backup present goes back, in the order of forms.
    for (const OlderForm& f : kOlderForms) {
      if (Exists(Path(f.backupDeleted))) ConvertBack(f);
    }
    DoorInfo.ExitInfoConverted = false;
    return;
  }
  for (const OlderForm& f : kOlderForms) SettleStaleBackup(f);
  DetectExitInfo(kExitInfoConversionName);
}

void DetectExitInfo(std::string_view name) {
  const std::string file = DoorInfo.ExitPath.str() + std::string(name);
  if (!Exists(file)) {
    Log(file + " Not Found!");
    Halt(ExitCode::kNoExitInfo);
  }
  const std::int64_t size = plat::FileSize(file);
  if (size == static_cast<std::int64_t>(kExitInfoSize)) {
    Log("RA V2.00 Exitinfo.bbs - No Change Required");
    DoorInfo.BbsIsRA200 = true;
    return;
  }
  for (const OlderForm& f : kOlderForms) {
    if (size != static_cast<std::int64_t>(f.size)) continue;
    Log(f.detected);
    ConvertForward(f);
    DoorInfo.ExitInfoConverted = true;
    if (f.form == ExitInfoForm::kQbbs276) Log("QBBS276 := True;");
    DoorInfo.*f.flag = true;
    return;
  }
  // Any other size is no form this door knows: left as it is.
}

}  // namespace lotrin
