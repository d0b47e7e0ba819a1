// Files with DOS semantics on Linux: names matched without regard to case in
// every path component, "\" and "/" both separating directories, DOS result
// codes, and the DOS sharing modes enforced between processes with POSIX
// record locks (open-file-description locks where the kernel has them).
//
// Result codes: 0 done, 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied (permission, read-only file system, or a sharing
// conflict), 100 read past end, 101 write error (disk full), 103 file not open.
//
// Links. Nothing is ever written through a symbolic link in the last
// component of a path: every open that may write (with write access, an
// append, a create, the lock file's), a replacement and the probe of a
// file's writability refuse a link in the file's place as access denied
// (5), whatever it names, and leave it and its target as they were. Links
// in the directories of a path, and every read, are followed.
//
// One header for all of it; the code is a file per concern: paths.cpp
// (names, directory entries, directories), sharing.cpp (sharing modes and
// lock files), dosfile.cpp (open files), replace.cpp (replacement, its
// probes and leftovers), textread.cpp (text files).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lotrin::plat {

enum : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyFiles = 4,
  kDosAccessDenied = 5,
  kDosReadPastEnd = 100,
  kDosWriteError = 101,
  kDosNotOpen = 103,
};

enum class Access { kRead, kWrite, kReadWrite };
enum class Share { kDenyNone, kDenyWrite };

// An open file owns its descriptor: it is closed when the DosFile ends or is
// assigned another (a failure there is not reported; FileClose it where the
// close's DOS result matters). A closed file's end does nothing. Move-only.
// Halt does not unwind: a file still open at a Halt is closed by the
// process's end, after the exit procedure.
struct DosFile {
  int fd = -1;
  Access access = Access::kRead;
  std::string path;  // the resolved Linux path

  DosFile() = default;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  ~DosFile();
};

// The path with both separators turned into "/" and every existing component
// matched without regard to case (exact match first, else the first match in
// byte order). Components that do not exist keep the spelling given.
std::string ResolvePath(std::string_view dosPath);

// Opens an existing file. A sharing conflict answers 5 at once, after the
// sharing retries set with SetShareRetry.
int FileOpen(DosFile& f, std::string_view path, Access access, Share share);
// Creates (or truncates) a file and opens it for reading and writing.
int FileCreate(DosFile& f, std::string_view path, Share share);
// Creates an empty file where none is (any entry of that name, a link too,
// answers 5 and stays as it was) and opens it for reading and writing.
int FileCreateNew(DosFile& f, std::string_view path, Share share);
// Opens for appending at the end; the file must exist.
int FileAppend(DosFile& f, std::string_view path, Share share);
int FileClose(DosFile& f);
// Reads up to n bytes; *got is how many came. Reading nothing at the end is
// not an error here; record readers turn a short read into 100 themselves.
int FileRead(DosFile& f, void* buf, std::size_t n, std::size_t* got);
// Writes all n bytes (loops on short writes and EINTR); 101 on failure.
int FileWrite(DosFile& f, const void* buf, std::size_t n);
// Writes all the bytes and closes the file, also after a failed write: the
// write's DOS result, else the close's.
int FileWriteClose(DosFile& f, const void* buf, std::size_t n);
int FileSeek(DosFile& f, std::int64_t pos);
int FileTruncate(DosFile& f);
// Reads one whole record at pos: 100 when the file holds fewer bytes.
int FileReadRecord(DosFile& f, std::int64_t pos, void* buf, std::size_t n);

int FileErase(std::string_view path);
int FileRename(std::string_view from, std::string_view to);
// Any directory entry of that name, directories included.
bool FileExists(std::string_view path);
// Size in bytes of the entry, 0 when none.
std::int64_t FileSize(std::string_view path);
bool IsDirectory(std::string_view path);
// A regular file, or a link to one.
bool IsRegularFile(std::string_view path);
// A symbolic link: the entry itself, whatever it names (or none).
bool IsLink(std::string_view path);
// A directory the program may enter (search permission), as a current
// directory or in a path.
bool CanEnter(std::string_view path);

// Writes a whole file anew: the bytes go to a new file beside it, which is
// then renamed over the old one, so a crash never leaves half a file. The
// new file is given the old one's owner, group and permission bits. Where
// this process may not give it them (the old file is another user's, as a
// BBS's drop file is when the door runs as another member of its group),
// the old file is written over in place instead, so that it stays whose
// it was: with one write of all the bytes at its start, then cut to their
// size and flushed. Before anything changes, that file must open for
// writing (not through a link), the bytes must fit the file-size limit,
// and their space is reserved where the file system can, so that the
// write does not fail half way for a reason that can be known beforehand.
//
// Whose the file stays: a file of the BBS's keeps its owner, group and
// mode always (in place where a new file cannot have them); a file of the
// door's own may become the writer's, is given the old owner, group and
// mode as far as the writer may, and is always replaced by a new file, so
// that another node never reads it half written.
enum class Owner { kOld, kWriter };
int FileReplace(std::string_view path, std::string_view content, Owner owner = Owner::kOld);

// The same in two steps, for an update of two files that must not part:
// FileReplaceBegin writes the new file beside the old one and flushes it
// (a directory that takes no new file is found here, before anything has
// changed); FileReplaceCommit renames it over the old one, and
// FileReplaceDrop removes it instead. The new file is named
// ".<name>.<pid>.<n>.tmp" in the old one's directory. A link in the old
// one's place is refused in the first step (5, as a create that fails),
// and nothing is made: the commit only ever renames over a name that was
// no link. A replacement in
// place holds the old file open from the first step on and keeps the
// bytes: the commit writes them, the drop closes the file as it was.
// After a failure, `failed` says which step it was: the new file could
// not be made beside the old one or take its name, or the old one could
// not be opened for writing in place (as a DOS create fails), or the
// bytes could not be written, flushed or closed, or do not fit (a write
// error).
//
// A plain value: a copy is no second replacement; commit or drop one of
// them, once.
enum class ReplaceStep { kNone, kCreate, kWrite };
struct PendingReplace {
  std::string temp;    // the new file, empty when there is none
  std::string target;  // the resolved path it replaces
  std::string dir;     // their directory, ending in "/" (empty: the current one)
  ReplaceStep failed = ReplaceStep::kNone;
  int fd = -1;          // in place: the old file, open for writing (else -1)
  std::string content;  // in place: the bytes the commit writes over it
};
int FileReplaceBegin(PendingReplace& r, std::string_view path, std::string_view content,
                     Owner owner = Owner::kOld);
// Whether a first step went through and waits for its commit or drop.
bool FileReplacePending(const PendingReplace& r);
int FileReplaceCommit(PendingReplace& r);
void FileReplaceDrop(PendingReplace& r);
// Several replacements that go together: each new file has been written
// and flushed (FileReplaceBegin), and here they take their places one right
// after the other, in the order given, with nothing in between (one in
// place is written in its turn); the directories are made durable after
// the last. A failed step stops there (the ones before it are in place,
// the rest dropped): 0, or its DOS result, with `*done` (if given) the
// number in place.
int FileReplaceCommitAll(std::vector<PendingReplace*> replacements, std::size_t* done = nullptr);
// FileReplace, telling which step failed.
int FileReplace(std::string_view path, std::string_view content, ReplaceStep* failed,
                Owner owner = Owner::kOld);

// Whether `dir` takes a new file: one named ".<name>.<pid>.<n>.tmp" (the
// form a replacement's new file has, so that a run killed in between leaves
// nothing RemoveStaleReplacements does not remove) is made and removed
// again. 0, or the DOS result of the step that failed; permissions are
// tried, not judged, so a read-only mount and a root who may not write a
// network share are found too.
int ProbeNewFile(std::string_view dir, std::string_view name);
// Whether an existing file can be opened for writing, without changing it
// and without taking or minding any sharing lock: 0, or the DOS result
// (5 also for a directory or a link in its place).
int ProbeWritable(std::string_view path);
// Whether a replacement that keeps the old file's owner (Owner::kOld) can
// be made: the file can be written in place, or a new one can be given its
// owner. 0, or the DOS result (5 when neither). The directory is not
// looked at: ProbeNewFile does that.
int ProbeReplaceKeepingOwner(std::string_view path);

// Removes from `dir` the new files of replacements whose process is gone
// (killed between the two steps): a ".<name>.<pid>.<n>.tmp" whose pid names
// no running process, or one that does not run this program. The number of
// files removed.
int RemoveStaleReplacements(std::string_view dir);

// Whether an open file is one to read as a file: a regular file (opened
// through a link too) of at most `maxBytes`. A device (a link to /dev/zero
// never ends), a named pipe or a file far larger than any its reader takes
// is not read at all: 5, as for a file the door may not read; else 0.
// Every reader of a whole file names its own bound, well above anything a
// real file of its kind holds.
int FileReadable(const DosFile& f, std::int64_t maxBytes);

// The whole rest of an open file that FileReadable takes: 5, with nothing
// read, for one it does not, or for one that grows past `maxBytes` while
// it is read.
int FileReadAll(DosFile& f, std::string& out, std::int64_t maxBytes);
// The same, and the file closed: 0, or the read's failure, else the close's.
int FileReadAllClose(DosFile& f, std::string& out, std::int64_t maxBytes);

// The DOS sharing retry count and delay (about 1 ms a delay unit of 10).
void SetShareRetry(int retries, int delay);

// How file operations wait between their attempts (the sharing retries,
// the lock file's attempts): a plain sleep unless the program installs a
// wait of its own, one that also watches for signals and may end the run.
// No attempt ever blocks in the kernel on another process's lock.
using RetryWait = void (*)(void* ctx, int ms);
void SetRetryWait(RetryWait wait, void* ctx);

// Bounded open retries, on top of the sharing retries inside every open.
// The rule names the failed results that end the retrying early; a success
// always ends it.
enum class GiveUp {
  kOnMissing,      // file or path not found (2, 3)
  kOnFileMissing,  // file not found (2)
  kOnPathMissing,  // path not found (3)
  kUnlessDenied,   // anything but access denied (5)
};
bool GivesUp(GiveUp rule, int rc);

// Makes up to `attempts` attempts (one at least), one right after the other:
// `attempt()` opens and answers a DOS result. The result of the last one.
template <class Attempt>
int RetryOpen(int attempts, GiveUp rule, Attempt&& attempt) {
  int rc = attempt();
  for (int made = 1; made < attempts && rc != kDosOk && !GivesUp(rule, rc); ++made) {
    rc = attempt();
  }
  return rc;
}

// FileOpen, retried so.
int FileOpenRetry(DosFile& f, std::string_view path, Access access, Share share, int attempts,
                  GiveUp rule);

// An exclusive lock on a small lock file, for serialising a multi-step
// update between processes. Tries for about `ms` milliseconds, a
// millisecond apart through the retry wait. The lock is released by
// LockRelease or when the FileLock ends. Move-only.
struct FileLock {
  int fd = -1;

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();
};
// False when the lock was not had: `why` (if given) is then 0 when another
// process held it all the time, or the DOS result of the lock file's open.
bool LockAcquire(FileLock& lock, std::string_view path, int ms, int* why = nullptr);
void LockRelease(FileLock& lock);

// Text reading with CR LF, LF or CR line ends, through a buffer.
struct TextReader {
  DosFile* file = nullptr;
  std::string buf;
  std::size_t pos = 0;
  bool eof = false;
  bool pendingCr = false;  // a CR ended the last line; swallow one LF after it
  int error = 0;
  std::int64_t maxBytes = 0;  // the most bytes the file may hold
  std::int64_t taken = 0;     // bytes read from it so far
};
void TextBegin(TextReader& r, DosFile& f, std::int64_t maxBytes);
// The next line without its end; false at the end of the file (or on an
// error, then r.error is set: 5 once the file has given more than maxBytes).
// Lines longer than maxLen keep their first maxLen characters, the rest of
// the line is skipped.
bool TextReadLine(TextReader& r, std::string& line, std::size_t maxLen = 255);

// The lines of a text in memory, split as TextReadLine splits a file (CR
// LF, LF or CR ends a line; a last line without an end is a line): each
// line's text is [start, textEnd), its end [textEnd, next).
struct LineSpan {
  std::size_t start = 0, textEnd = 0, next = 0;
};
std::vector<LineSpan> SplitLines(std::string_view text);

// Reading a whole text file line by line: a visitor takes each line and
// answers whether to go on (a paged display may wait for keys in it).
enum class Visit { kNext, kStop };
using LineVisitor = std::function<Visit(const std::string& line)>;

// What came of reading a text file, each a DOS result.
struct TextResult {
  int open = kDosOk;   // the open, or FileReadable's answer; nothing was read unless 0
  int read = kDosOk;   // a read error that ended the lines early
  int close = kDosOk;  // closing the file after the lines
};

// Hands each line of the open file, as TextReadLine gives it (cut to
// maxLen), to `visit` until the file ends, a read fails or `visit` answers
// kStop; the file is closed before this returns. A file FileReadable does
// not take for `maxBytes` is not read: `open` says so.
TextResult ReadLines(DosFile file, std::size_t maxLen, std::int64_t maxBytes,
                     const LineVisitor& visit);

// How ReadTextFile opens its file: for reading in a sharing mode, with
// FileOpenRetry's attempts and rule.
struct TextOpen {
  Share share = Share::kDenyNone;
  int attempts = 1;
  GiveUp giveUp = GiveUp::kUnlessDenied;
  std::size_t maxLen = 255;  // longer lines keep their first maxLen characters
};
// Opens `path` so, then ReadLines with `maxBytes`. Without an open nothing
// is visited.
TextResult ReadTextFile(std::string_view path, const TextOpen& how, std::int64_t maxBytes,
                        const LineVisitor& visit);

// The directory of the running executable, with a trailing "/".
std::string ExecutableDir();
// Current working directory with a trailing "/"; empty on failure.
std::string CurrentDir();
// Changes directory (names matched without regard to case). 0 or a DOS code.
int ChangeDir(std::string_view path);

}  // namespace lotrin::plat
