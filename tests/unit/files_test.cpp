// The file layer: names without regard to case, DOS result codes, sharing
// modes within a process and against another process, text line ends,
// replacing files, the lock file, and the clock.
#include "platform/files.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "scratch_dir.h"

extern char** environ;

namespace lotrin::plat {
namespace {

using Clock = std::chrono::steady_clock;

// The bound the text tests read with: above every file they make.
constexpr std::int64_t kBound = 1024 * 1024;

long ElapsedUs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - since).count());
}

// Another process holding a file: lotrin_sharehold.
struct Holder {
  pid_t pid = -1;
  int in = -1;   // its standard input; closing it ends a hold of 0 ms
  int out = -1;  // its standard output
};

Holder SpawnHolder(const std::string& path, const char* mode, const char* ms) {
  Holder h;
  int inPipe[2];
  int outPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0) return h;
  if (pipe2(outPipe, O_CLOEXEC) != 0) {
    close(inPipe[0]);
    close(inPipe[1]);
    return h;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
  posix_spawn_file_actions_adddup2(&fa, outPipe[1], 1);
  std::string prog = LOTRIN_TEST_HELPER;
  std::string p = path;
  std::string m = mode;
  std::string t = ms;
  char* argv[] = {prog.data(), p.data(), m.data(), t.data(), nullptr};
  if (posix_spawn(&h.pid, prog.c_str(), &fa, nullptr, argv, environ) != 0) h.pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  close(inPipe[0]);
  close(outPipe[1]);
  h.in = inPipe[1];
  h.out = outPipe[0];
  return h;
}

// True once the holder said "held"; false when it ended without.
bool WaitHeld(Holder& h) {
  std::string got;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (got.find("held\n") == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return false;
    pollfd pfd{h.out, POLLIN, 0};
    const int pr = poll(&pfd, 1, static_cast<int>(left.count()));
    if (pr < 0 && errno == EINTR) continue;
    if (pr <= 0) return false;
    char buf[64];
    const ssize_t r = read(h.out, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    got.append(buf, static_cast<std::size_t>(r));
  }
  return true;
}

// Ends the hold and answers the holder's exit status (-1 when it did not exit).
int Finish(Holder& h) {
  if (h.in >= 0) close(h.in);
  if (h.out >= 0) close(h.out);
  h.in = h.out = -1;
  if (h.pid < 0) return -1;
  int status = 0;
  pid_t w;
  while ((w = waitpid(h.pid, &status, 0)) < 0 && errno == EINTR) {
  }
  h.pid = -1;
  if (w < 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch_.Made());
    char* real = realpath(scratch_.Path().c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    dir_ = std::string(real) + "/";
    std::free(real);
  }
  void TearDown() override { SetShareRetry(0, 0); }

  std::string P(const std::string& rel) const { return dir_ + rel; }

  void Put(const std::string& rel, const std::string& bytes) {
    const int fd = open(P(rel).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << rel;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(close(fd), 0);
  }
  void MkDir(const std::string& rel) { ASSERT_EQ(mkdir(P(rel).c_str(), 0755), 0) << rel; }

  std::string Get(const std::string& rel) const {
    std::string out;
    const int fd = open(P(rel).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "<missing>";
    char buf[4096];
    ssize_t r;
    while ((r = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(r));
    close(fd);
    return out;
  }

  std::vector<std::string> List(const std::string& rel = "") const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(P(rel), ec)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fixtures::ScratchDir scratch_{"lotrin-files-"};
  std::string dir_;  // absolute, ends in "/"
};

TEST_F(FilesTest, ResolvesEveryComponentWithoutRegardToCase) {
  MkDir("Node1");
  Put("Node1/DORINFO1.DEF", "");
  for (const char* n : {"door.cfg", "Door.Cfg", "DOOR.CFG"}) Put(n, "");
  // Seven spellings of "abc", not "ABC": the byte-order first is "ABc",
  // whatever order the directory hands them out in.
  for (const char* n : {"abc", "abC", "aBc", "aBC", "Abc", "AbC", "ABc"}) Put(n, "");
  Put("caf\xC9", "");  // not an ASCII letter: never folded

  struct Case {
    const char* given;
    const char* want;
  } cases[] = {
      {"door.cfg", "door.cfg"},  // exact matches win
      {"Door.Cfg", "Door.Cfg"},
      {"dOOR.CFG", "DOOR.CFG"},  // else the first in byte order
      {"ABC", "ABc"},
      {"aBc", "aBc"},
      {"node1\\dorinfo1.def", "Node1/DORINFO1.DEF"},
      {"NODE1/DorInfo1.Def", "Node1/DORINFO1.DEF"},
      {"node1\\\\/dorinfo1.def", "Node1/DORINFO1.DEF"},
      {"node1\\", "Node1/"},
      {"node1\\New.Txt", "Node1/New.Txt"},  // a new name keeps its spelling
      {"NoDir\\Node1\\Door.CFG", "NoDir/Node1/Door.CFG"},
      {"caf\xE9", "caf\xE9"},
  };
  std::string backslashed = dir_;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  for (const Case& c : cases) {
    EXPECT_EQ(ResolvePath(dir_ + c.given), dir_ + c.want) << c.given;
    EXPECT_EQ(ResolvePath(backslashed + c.given), dir_ + c.want) << c.given;
  }
  EXPECT_EQ(ResolvePath(""), "");
}

TEST_F(FilesTest, ChangeDirAndRelativeNames) {
  MkDir("Node1");
  Put("Node1/DORINFO1.DEF", "x");
  const std::string saved = CurrentDir();
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.back(), '/');

  EXPECT_EQ(ChangeDir(P("NODE1")), kDosOk);
  EXPECT_EQ(CurrentDir(), P("Node1/"));
  EXPECT_EQ(ResolvePath("dorinfo1.def"), "DORINFO1.DEF");
  EXPECT_EQ(ResolvePath("..\\NODE1\\Dorinfo1.def"), "../Node1/DORINFO1.DEF");
  EXPECT_TRUE(FileExists("DorInfo1.Def"));
  EXPECT_EQ(ChangeDir(".."), kDosOk);
  EXPECT_EQ(CurrentDir(), dir_);
  EXPECT_EQ(ChangeDir("nothere"), kDosPathNotFound);
  EXPECT_EQ(CurrentDir(), dir_);
  ASSERT_EQ(chdir(saved.c_str()), 0);
}

TEST_F(FilesTest, ExecutableDirIsWhereThisProgramIs) {
  const std::string d = ExecutableDir();
  ASSERT_FALSE(d.empty());
  EXPECT_EQ(d.front(), '/');
  EXPECT_EQ(d.back(), '/');
  struct stat self;
  struct stat there;
  ASSERT_EQ(stat("/proc/self/exe", &self), 0);
  ASSERT_EQ(stat((d + program_invocation_short_name).c_str(), &there), 0);
  EXPECT_EQ(self.st_ino, there.st_ino);
  EXPECT_EQ(self.st_dev, there.st_dev);
}

TEST_F(FilesTest, DosResultCodes) {
  Put("Present.Txt", "abc");
  MkDir("Sub");
  // No process ever opens the other end: an open that waited for one would
  // never return.
  ASSERT_EQ(mkfifo(P("Pipe").c_str(), 0644), 0);
  DosFile f;
  auto tryOpen = [&](const char* rel, Access a) {
    const int rc = FileOpen(f, P(rel), a, Share::kDenyNone);
    FileClose(f);
    return rc;
  };
  struct Case {
    const char* what;
    std::function<int()> call;
    int want;
  } cases[] = {
      {"open existing", [&] { return tryOpen("present.txt", Access::kRead); }, kDosOk},
      {"open missing file", [&] { return tryOpen("missing.txt", Access::kRead); },
       kDosFileNotFound},
      {"open in missing dir", [&] { return tryOpen("NoDir/x.txt", Access::kRead); },
       kDosPathNotFound},
      {"file as a dir", [&] { return tryOpen("present.txt/x", Access::kRead); }, kDosPathNotFound},
      {"open dir to write", [&] { return tryOpen("sub", Access::kReadWrite); }, kDosAccessDenied},
      {"open dir to read", [&] { return tryOpen("SUB", Access::kRead); }, kDosAccessDenied},
      {"open pipe to read", [&] { return tryOpen("pipe", Access::kRead); }, kDosAccessDenied},
      {"open pipe to write", [&] { return tryOpen("PIPE", Access::kReadWrite); }, kDosAccessDenied},
      {"append to pipe",
       [&] {
         const int rc = FileAppend(f, P("Pipe"), Share::kDenyNone);
         FileClose(f);
         return rc;
       },
       kDosAccessDenied},
      {"create in missing dir",
       [&] {
         const int rc = FileCreate(f, P("NoDir/x"), Share::kDenyNone);
         FileClose(f);
         return rc;
       },
       kDosPathNotFound},
      {"append missing",
       [&] {
         const int rc = FileAppend(f, P("missing.txt"), Share::kDenyNone);
         FileClose(f);
         return rc;
       },
       kDosFileNotFound},
      {"erase missing", [&] { return FileErase(P("missing.txt")); }, kDosFileNotFound},
      {"erase in missing dir", [&] { return FileErase(P("NoDir/x")); }, kDosPathNotFound},
      {"erase a dir", [&] { return FileErase(P("sub")); }, kDosAccessDenied},
      {"rename missing", [&] { return FileRename(P("missing"), P("x")); }, kDosFileNotFound},
      {"rename onto existing", [&] { return FileRename(P("present.txt"), P("SUB")); },
       kDosAccessDenied},
      {"rename into missing dir", [&] { return FileRename(P("present.txt"), P("NoDir/x")); },
       kDosPathNotFound},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.want) << c.what;
  EXPECT_EQ(Get("Present.Txt"), "abc");

  // Reading a write-only open and writing a read-only one are refused.
  char b[4];
  std::size_t got = 0;
  ASSERT_EQ(FileOpen(f, P("PRESENT.TXT"), Access::kRead, Share::kDenyNone), kDosOk);
  EXPECT_EQ(FileWrite(f, "x", 1), kDosAccessDenied);
  EXPECT_EQ(FileTruncate(f), kDosAccessDenied);
  EXPECT_EQ(FileClose(f), kDosOk);
  ASSERT_EQ(FileOpen(f, P("PRESENT.TXT"), Access::kWrite, Share::kDenyNone), kDosOk);
  EXPECT_EQ(FileRead(f, b, sizeof b, &got), kDosAccessDenied);
  EXPECT_EQ(FileClose(f), kDosOk);
  EXPECT_EQ(Get("Present.Txt"), "abc");
}

TEST_F(FilesTest, NotOpenIs103) {
  DosFile f;
  char b[4];
  std::size_t got = 7;
  EXPECT_EQ(FileRead(f, b, sizeof b, &got), kDosNotOpen);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(FileWrite(f, "x", 1), kDosNotOpen);
  EXPECT_EQ(FileSeek(f, 0), kDosNotOpen);
  EXPECT_EQ(FileTruncate(f), kDosNotOpen);
  EXPECT_EQ(FileReadRecord(f, 0, b, 1), kDosNotOpen);
  EXPECT_EQ(FileClose(f), kDosNotOpen);

  Put("a", "line\r\n");
  ASSERT_EQ(FileOpen(f, P("a"), Access::kRead, Share::kDenyNone), kDosOk);
  EXPECT_EQ(FileClose(f), kDosOk);
  EXPECT_EQ(FileClose(f), kDosNotOpen);
  TextReader r;
  TextBegin(r, f, kBound);
  std::string line;
  EXPECT_FALSE(TextReadLine(r, line));
  EXPECT_EQ(r.error, kDosNotOpen);
}

// Runs as root here, which passes every permission check: the refusal is
// shown from a child that gave up root.
TEST_F(FilesTest, PermissionDeniedIs5) {
  Put("Secret.Dat", "x");
  ASSERT_EQ(chmod(P("Secret.Dat").c_str(), 0600), 0);
  ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
  auto attempt = [&]() {
    DosFile f;
    const int a = FileOpen(f, P("secret.dat"), Access::kRead, Share::kDenyNone);
    const int b = FileCreate(f, P("NewOne.Dat"), Share::kDenyNone);
    const int c = FileErase(P("SECRET.DAT"));
    const int d = FileReplace(P("secret.dat"), "y");
    return (a == kDosAccessDenied ? 1 : 0) | (b == kDosAccessDenied ? 2 : 0) |
           (c == kDosAccessDenied ? 4 : 0) | (d == kDosAccessDenied ? 8 : 0);
  };
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(P("Secret.Dat").c_str(), 0), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    EXPECT_EQ(attempt(), 15);
    ASSERT_EQ(chmod(dir_.c_str(), 0755), 0);
    return;
  }
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    _exit(attempt());
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot give up root here";
  EXPECT_EQ(WEXITSTATUS(status), 15);
  EXPECT_EQ(Get("Secret.Dat"), "x");
  EXPECT_EQ(List(), std::vector<std::string>{"Secret.Dat"});
}

TEST_F(FilesTest, TooManyOpenFilesIs4) {
  Put("f", "x");
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 40;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<DosFile> files(64);
  int rc = kDosOk;
  for (DosFile& f : files) {
    rc = FileOpen(f, P("F"), Access::kRead, Share::kDenyNone);
    if (rc != kDosOk) break;
  }
  for (DosFile& f : files) FileClose(f);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(rc, kDosTooManyFiles);
}

TEST_F(FilesTest, DiskFullIs101) {
  DosFile f;
  ASSERT_EQ(FileOpen(f, "/dev/full", Access::kWrite, Share::kDenyNone), kDosOk);
  EXPECT_EQ(FileWrite(f, "abc", 3), kDosWriteError);
  EXPECT_EQ(FileClose(f), kDosOk);
}

TEST_F(FilesTest, ReadsRecordsAndShortReads) {
  Put("Rec.Bin", std::string("0123456789", 10));
  DosFile f;
  ASSERT_EQ(FileOpen(f, P("rec.bin"), Access::kRead, Share::kDenyNone), kDosOk);
  char b[8] = {};
  EXPECT_EQ(FileReadRecord(f, 4, b, 4), kDosOk);
  EXPECT_EQ(std::string(b, 4), "4567");
  EXPECT_EQ(FileReadRecord(f, 0, b, 8), kDosOk);
  EXPECT_EQ(std::string(b, 8), "01234567");
  EXPECT_EQ(FileReadRecord(f, 8, b, 4), kDosReadPastEnd);  // two of four bytes there
  EXPECT_EQ(FileReadRecord(f, 20, b, 1), kDosReadPastEnd);
  EXPECT_NE(FileSeek(f, -1), kDosOk);

  std::size_t got = 99;
  ASSERT_EQ(FileSeek(f, 7), kDosOk);
  EXPECT_EQ(FileRead(f, b, sizeof b, &got), kDosOk);
  EXPECT_EQ(got, 3u);
  EXPECT_EQ(std::string(b, 3), "789");
  EXPECT_EQ(FileRead(f, b, sizeof b, &got), kDosOk);  // at the end: nothing, no error
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(FileClose(f), kDosOk);
}

TEST_F(FilesTest, CreateAppendTruncate) {
  Put("DATA.TXT", "old content");
  const mode_t savedMask = umask(027);
  DosFile f;
  ASSERT_EQ(FileCreate(f, P("data.txt"), Share::kDenyWrite), kDosOk);  // the existing file, emptied
  EXPECT_EQ(FileWrite(f, "new", 3), kDosOk);
  EXPECT_EQ(FileClose(f), kDosOk);
  ASSERT_EQ(FileCreate(f, P("Fresh.Dat"), Share::kDenyNone), kDosOk);  // the given spelling
  EXPECT_EQ(FileClose(f), kDosOk);
  umask(savedMask);
  EXPECT_EQ(List(), (std::vector<std::string>{"DATA.TXT", "Fresh.Dat"}));
  EXPECT_EQ(Get("DATA.TXT"), "new");
  struct stat st;
  ASSERT_EQ(stat(P("Fresh.Dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // 0666 less the umask

  ASSERT_EQ(FileAppend(f, P("Data.Txt"), Share::kDenyNone), kDosOk);
  ASSERT_EQ(FileSeek(f, 0), kDosOk);  // appends go to the end whatever the position
  EXPECT_EQ(FileWrite(f, "er", 2), kDosOk);
  EXPECT_EQ(FileClose(f), kDosOk);
  EXPECT_EQ(Get("DATA.TXT"), "newer");

  ASSERT_EQ(FileOpen(f, P("data.TXT"), Access::kReadWrite, Share::kDenyWrite), kDosOk);
  ASSERT_EQ(FileSeek(f, 2), kDosOk);
  EXPECT_EQ(FileTruncate(f), kDosOk);
  EXPECT_EQ(FileClose(f), kDosOk);
  EXPECT_EQ(Get("DATA.TXT"), "ne");
}

// A file made only where no entry of its name is: never over another's
// file, never through a link.
TEST_F(FilesTest, CreateNewOnlyWhereNothingIs) {
  DosFile f, other;
  ASSERT_EQ(FileCreateNew(f, P("Lotrin.DTE"), Share::kDenyWrite), kDosOk);
  EXPECT_EQ(FileOpen(other, P("lotrin.dte"), Access::kReadWrite, Share::kDenyWrite),
            kDosAccessDenied)
      << "held as it was opened";
  EXPECT_EQ(FileWrite(f, "day", 3), kDosOk);
  EXPECT_EQ(FileClose(f), kDosOk);
  EXPECT_EQ(FileCreateNew(f, P("lotrin.dte"), Share::kDenyWrite), kDosAccessDenied);
  EXPECT_EQ(Get("Lotrin.DTE"), "day");

  ASSERT_EQ(symlink(P("elsewhere").c_str(), P("LINK").c_str()), 0);
  EXPECT_EQ(FileCreateNew(f, P("LINK"), Share::kDenyNone), kDosAccessDenied);
  EXPECT_EQ(Get("elsewhere"), "<missing>");
  EXPECT_EQ(FileCreateNew(f, P("nodir/x"), Share::kDenyNone), kDosPathNotFound);
  EXPECT_EQ(List(), (std::vector<std::string>{"LINK", "Lotrin.DTE"}));
}

TEST_F(FilesTest, ExistsSizeAndDirectories) {
  Put("Present.Txt", "abc");
  MkDir("Sub");
  ASSERT_EQ(symlink("nowhere", P("Dangling").c_str()), 0);
  EXPECT_TRUE(FileExists(P("PRESENT.TXT")));
  EXPECT_TRUE(FileExists(P("sub")));  // directories too
  EXPECT_TRUE(FileExists(P("dangling")));
  EXPECT_FALSE(FileExists(P("missing")));
  EXPECT_FALSE(FileExists(""));
  EXPECT_EQ(FileSize(P("present.txt")), 3);
  EXPECT_EQ(FileSize(P("missing")), 0);
  EXPECT_TRUE(IsDirectory(P("SUB")));
  EXPECT_TRUE(IsDirectory(P("sub\\")));
  EXPECT_FALSE(IsDirectory(P("present.txt")));
  EXPECT_FALSE(IsDirectory(P("missing")));
  ASSERT_EQ(symlink("Present.Txt", P("Link").c_str()), 0);
  ASSERT_EQ(mkfifo(P("Pipe").c_str(), 0644), 0);
  EXPECT_TRUE(IsRegularFile(P("present.txt")));
  EXPECT_TRUE(IsRegularFile(P("link")));  // a link to a file is that file
  EXPECT_FALSE(IsRegularFile(P("sub")));
  EXPECT_FALSE(IsRegularFile(P("pipe")));
  EXPECT_FALSE(IsRegularFile(P("dangling")));
  EXPECT_FALSE(IsRegularFile(P("missing")));
  EXPECT_FALSE(IsRegularFile(""));
}

// Nothing is written through a link in a file's place: every open that
// may write, the lock file, a replacement in one or two steps and the
// probe answer 5, and leave the link and what it names as they were (a
// missing target is not made). Reads go through the link.
TEST_F(FilesTest, NothingIsWrittenThroughALink) {
  MkDir("Other");
  Put("Other/Notes", "my notes\n");
  const std::string kept = "my notes\n";
  ASSERT_EQ(symlink(P("Other/Notes").c_str(), P("Lotrin.TRN").c_str()), 0);
  ASSERT_EQ(symlink(P("Other/Gone").c_str(), P("LT_01.LOG").c_str()), 0);
  struct Case {
    const char* name;
    std::function<int(const std::string&)> write;
  };
  const Case cases[] = {
      {"open for writing",
       [](const std::string& p) {
         DosFile f;
         return FileOpen(f, p, Access::kWrite, Share::kDenyNone);
       }},
      {"open for reading and writing",
       [](const std::string& p) {
         DosFile f;
         return FileOpen(f, p, Access::kReadWrite, Share::kDenyWrite);
       }},
      {"append",
       [](const std::string& p) {
         DosFile f;
         return FileAppend(f, p, Share::kDenyNone);
       }},
      {"create",
       [](const std::string& p) {
         DosFile f;
         return FileCreate(f, p, Share::kDenyNone);
       }},
      {"create new",
       [](const std::string& p) {
         DosFile f;
         return FileCreateNew(f, p, Share::kDenyNone);
       }},
      {"lock file",
       [](const std::string& p) {
         FileLock lock;
         int why = -1;
         const bool had = LockAcquire(lock, p, 0, &why);
         return had ? kDosOk : why;
       }},
      {"replace, the old file's owner", [](const std::string& p) { return FileReplace(p, "x"); }},
      {"replace, the writer's",
       [](const std::string& p) { return FileReplace(p, "Jane Doe:1\r\n", Owner::kWriter); }},
      {"replace in two steps",
       [](const std::string& p) {
         PendingReplace r;
         const int rc = FileReplaceBegin(r, p, "x", Owner::kWriter);
         const bool pending = FileReplacePending(r);
         const ReplaceStep failed = r.failed;
         if (rc == kDosOk) return FileReplaceCommit(r);
         return pending || failed != ReplaceStep::kCreate ? -1 : rc;
       }},
      {"probe", [](const std::string& p) { return ProbeWritable(p); }},
  };
  for (const Case& c : cases) {
    for (const char* link : {"lotrin.trn", "LT_01.LOG"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + link);
      EXPECT_EQ(c.write(P(link)), kDosAccessDenied);
      EXPECT_EQ(Get("Other/Notes"), kept);
      EXPECT_EQ(List("Other"), std::vector<std::string>{"Notes"}) << "nothing made there";
      EXPECT_EQ(List(), (std::vector<std::string>{"LT_01.LOG", "Lotrin.TRN", "Other"}))
          << "the links stay, nothing beside them";
      EXPECT_TRUE(IsLink(P(link)));
    }
  }
  EXPECT_EQ(std::filesystem::read_symlink(P("Lotrin.TRN")).string(), P("Other/Notes"));

  // Reads go through a link, a sysop's link to the art or the help.
  DosFile f;
  ASSERT_EQ(FileOpen(f, P("LOTRIN.TRN"), Access::kRead, Share::kDenyWrite), kDosOk);
  std::string got;
  EXPECT_EQ(FileReadAllClose(f, got, 1 << 20), kDosOk);
  EXPECT_EQ(got, kept);
  std::vector<std::string> lines;
  const TextResult t = ReadTextFile(P("lotrin.trn"), {}, 1 << 20, [&](const std::string& line) {
    lines.push_back(line);
    return Visit::kNext;
  });
  EXPECT_EQ(t.open, kDosOk);
  EXPECT_EQ(lines, std::vector<std::string>{"my notes"});
  EXPECT_EQ(FileOpen(f, P("lt_01.log"), Access::kRead, Share::kDenyNone), kDosFileNotFound);

  // What is a link: the entry itself, whatever it names.
  EXPECT_FALSE(IsLink(P("Other/Notes")));
  EXPECT_FALSE(IsLink(P("Other")));
  EXPECT_FALSE(IsLink(P("Missing")));
  EXPECT_FALSE(IsLink(""));
}

TEST_F(FilesTest, RenameAndErase) {
  Put("Old.Txt", "1");
  Put("B.TXT", "2");
  EXPECT_EQ(FileRename(P("old.txt"), P("New.Txt")), kDosOk);
  EXPECT_EQ(FileRename(P("new.txt"), P("b.txt")), kDosAccessDenied);  // B.TXT is there
  EXPECT_EQ(FileRename(P("NEW.TXT"), P("new.txt")), kDosOk);          // the same name to DOS
  EXPECT_EQ(List(), (std::vector<std::string>{"B.TXT", "New.Txt"}));
  EXPECT_EQ(Get("New.Txt"), "1");
  EXPECT_EQ(Get("B.TXT"), "2");
  EXPECT_EQ(FileErase(P("b.txt")), kDosOk);
  EXPECT_EQ(List(), std::vector<std::string>{"New.Txt"});
}

TEST_F(FilesTest, ReplaceWritesBesideAndLeavesNoTemporary) {
  Put("Turns.Dat", "old");
  ASSERT_EQ(chmod(P("Turns.Dat").c_str(), 0640), 0);
  EXPECT_EQ(FileReplace(P("TURNS.DAT"), "new\r\n"), kDosOk);
  EXPECT_EQ(List(), std::vector<std::string>{"Turns.Dat"});
  EXPECT_EQ(Get("Turns.Dat"), "new\r\n");
  struct stat st;
  ASSERT_EQ(stat(P("Turns.Dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // permission bits kept

  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  EXPECT_EQ(FileReplace(P("New.Dat"), big), kDosOk);
  EXPECT_EQ(Get("New.Dat"), big);

  MkDir("Busy");
  Put("Busy/inside", "");
  EXPECT_EQ(FileReplace(P("busy"), "x"), kDosAccessDenied);  // cannot replace a directory
  EXPECT_EQ(FileReplace(P("NoDir/x"), "y"), kDosPathNotFound);
  EXPECT_EQ(List(), (std::vector<std::string>{"Busy", "New.Dat", "Turns.Dat"}));
  EXPECT_EQ(List("Busy"), std::vector<std::string>{"inside"});
}

// Which step of a replacement failed: the new file made beside the old one
// and renamed over it (a create), or its bytes written (a write). A file-size
// limit fails the write with SIGXFSZ ignored, as the door runs, and the old
// file stays whole with nothing beside it.
TEST_F(FilesTest, ReplaceTellsWhichStepFailed) {
  ReplaceStep failed = ReplaceStep::kWrite;
  EXPECT_EQ(FileReplace(P("Rec.Dat"), "x", &failed), kDosOk);
  EXPECT_EQ(failed, ReplaceStep::kNone);
  EXPECT_EQ(FileReplace(P("NoDir/Rec.Dat"), "x", &failed), kDosPathNotFound);
  EXPECT_EQ(failed, ReplaceStep::kCreate);
  MkDir("Busy");
  EXPECT_EQ(FileReplace(P("busy"), "x", &failed), kDosAccessDenied);
  EXPECT_EQ(failed, ReplaceStep::kCreate);

  const std::string old(3000, 'o');
  Put("Rec.Dat", old);
  struct sigaction ign {
  }, saved{};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  rlimit limit{}, was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  limit = was;
  limit.rlim_cur = 1024;
  ASSERT_EQ(sigaction(SIGXFSZ, &ign, &saved), 0);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  const int rc = FileReplace(P("REC.DAT"), std::string(2363, 'n'), &failed);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &was), 0);
  ASSERT_EQ(sigaction(SIGXFSZ, &saved, nullptr), 0);
  EXPECT_EQ(rc, kDosWriteError);
  EXPECT_EQ(failed, ReplaceStep::kWrite);
  EXPECT_EQ(Get("Rec.Dat"), old);
  EXPECT_EQ(List(), (std::vector<std::string>{"Busy", "Rec.Dat"}));
}

// The two steps of a replacement: the new file is there beside the old one
// after the first, the old one is untouched until the second; dropping it
// leaves the old one alone. A directory that takes no new file fails the
// first step and leaves nothing behind.
TEST_F(FilesTest, ReplaceInTwoSteps) {
  Put("Drop.Def", "old\n");
  PendingReplace r;
  ASSERT_EQ(FileReplaceBegin(r, P("DROP.DEF"), "new\n"), kDosOk);
  EXPECT_EQ(Get("Drop.Def"), "old\n");
  const std::string temp = r.temp.substr(r.temp.find_last_of('/') + 1);
  EXPECT_EQ(temp, ".Drop.Def." + std::to_string(getpid()) +
                      temp.substr(temp.rfind('.', temp.size() - 5)));
  EXPECT_EQ(List(), (std::vector<std::string>{temp, "Drop.Def"}));
  EXPECT_EQ(Get(temp), "new\n");
  EXPECT_EQ(FileReplaceCommit(r), kDosOk);
  EXPECT_EQ(Get("Drop.Def"), "new\n");
  EXPECT_EQ(List(), std::vector<std::string>{"Drop.Def"});
  EXPECT_EQ(FileReplaceCommit(r), kDosNotOpen) << "committed once";

  ASSERT_EQ(FileReplaceBegin(r, P("drop.def"), "newer\n"), kDosOk);
  FileReplaceDrop(r);
  EXPECT_EQ(Get("Drop.Def"), "new\n");
  EXPECT_EQ(List(), std::vector<std::string>{"Drop.Def"});

  MkDir("Locked");
  Put("Locked/Drop.Def", "as the BBS wrote it");
  ASSERT_EQ(chmod(P("Locked").c_str(), 0555), 0);
  int rc = kDosOk;
  if (geteuid() == 0) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      PendingReplace child;
      _exit(FileReplaceBegin(child, P("Locked/drop.def"), "x"));
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot give up root here";
    rc = WEXITSTATUS(status);
  } else {
    PendingReplace mine;
    rc = FileReplaceBegin(mine, P("Locked/drop.def"), "x");
  }
  EXPECT_EQ(rc, kDosAccessDenied);
  ASSERT_EQ(chmod(P("Locked").c_str(), 0755), 0);
  EXPECT_EQ(List("Locked"), std::vector<std::string>{"Drop.Def"});
  EXPECT_EQ(Get("Locked/Drop.Def"), "as the BBS wrote it");
}

// Replacements that go together take their places in the order given; a
// rename that fails (here: a directory now stands where the file was) keeps
// those before it in place and drops the new files after it.
TEST_F(FilesTest, ReplacementsCommittedTogetherInOrder) {
  Put("One", "1");
  Put("Two", "2");
  Put("Three", "3");
  PendingReplace one, two, three;
  ASSERT_EQ(FileReplaceBegin(one, P("one"), "new 1"), kDosOk);
  ASSERT_EQ(FileReplaceBegin(two, P("two"), "new 2"), kDosOk);
  ASSERT_EQ(FileReplaceBegin(three, P("three"), "new 3"), kDosOk);
  std::size_t done = 9;
  EXPECT_EQ(FileReplaceCommitAll({&one, &two, &three}, &done), kDosOk);
  EXPECT_EQ(done, 3u);
  EXPECT_EQ(Get("One") + Get("Two") + Get("Three"), "new 1new 2new 3");
  EXPECT_EQ(List(), (std::vector<std::string>{"One", "Three", "Two"}));

  ASSERT_EQ(FileReplaceBegin(one, P("one"), "newer 1"), kDosOk);
  ASSERT_EQ(FileReplaceBegin(two, P("two"), "newer 2"), kDosOk);
  ASSERT_EQ(FileReplaceBegin(three, P("three"), "newer 3"), kDosOk);
  ASSERT_EQ(unlink(P("Two").c_str()), 0);
  MkDir("Two");
  Put("Two/x", "keeps the directory from being replaced");
  EXPECT_NE(FileReplaceCommitAll({&one, &two, &three}, &done), kDosOk);
  EXPECT_EQ(done, 1u);
  EXPECT_EQ(Get("One"), "newer 1");
  EXPECT_EQ(Get("Three"), "new 3");
  EXPECT_EQ(List(), (std::vector<std::string>{"One", "Three", "Two"})) << "no new file left";
}

// ---------------------------------------------------------------------------
// Replacing another user's file as a member of its group: a BBS's drop
// file (its user 1234, its group 4321), the door run as user 5678 with the
// groups 8765 and 4321, in a node directory of the BBS's that the group
// may write. Only root can set this up; the door's side runs in a child
// that gave up root.

constexpr uid_t kBbsUser = 1234;
constexpr gid_t kBbsGroup = 4321;
constexpr uid_t kDoorUser = 5678;
constexpr gid_t kDoorGroup = 8765;

struct Attrs {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t mode = 0;  // the permission bits with the set-ID and sticky bits
  ino_t ino = 0;
  bool operator==(const Attrs&) const = default;
};

void PrintTo(const Attrs& a, std::ostream* os) {
  *os << a.uid << ":" << a.gid << " " << std::oct << a.mode << std::dec << " inode " << a.ino;
}

class GroupReplaceTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "another user's file needs root to make";
    ASSERT_EQ(chown(dir_.c_str(), kBbsUser, kBbsGroup), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 02770), 0);
    if (!AsDoorUser([] {})) GTEST_SKIP() << "cannot give up root here";
  }
  // A file of `uid` in the BBS's group.
  void PutOwned(const std::string& rel, const std::string& bytes, mode_t mode,
                uid_t uid = kBbsUser) {
    Put(rel, bytes);
    ASSERT_EQ(chown(P(rel).c_str(), uid, kBbsGroup), 0);
    ASSERT_EQ(chmod(P(rel).c_str(), mode), 0);
  }
  Attrs AttrsOf(const std::string& rel) const {
    struct stat st {};
    if (lstat(P(rel).c_str(), &st) != 0) return {};
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_ino};
  }
  // Runs `body` as the door's user, in a child whose failures are
  // reported from there: true when it gave up root and passed.
  bool AsDoorUser(const std::function<void()>& body) {
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      const gid_t groups[] = {kDoorGroup, kBbsGroup};
      if (setgroups(2, groups) != 0 || setgid(kDoorGroup) != 0 || setuid(kDoorUser) != 0) {
        _exit(99);
      }
      body();
      std::fflush(stdout);
      _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  // The descriptors this process has open.
  static std::size_t OpenDescriptors() {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      static_cast<void>(e);
      ++n;
    }
    return n;
  }
};

// The door's user may not give a new file the BBS's user: the file is
// written over where it is, whatever its new size, and stays the BBS's
// user's with its group and mode; nothing is left beside it.
TEST_F(GroupReplaceTest, TheBbsFileIsWrittenOverInPlace) {
  struct Case {
    const char* name;
    mode_t mode;
    std::string old, now;
  };
  const Case cases[] = {
      {"Longer.Bbs", 0660, "old", std::string(2363, 'n')},
      {"Shorter.Bbs", 0664, std::string(3000, 'o'), "new\r\n"},
      {"SameSize.Bbs", 02660, "abc", "xyz"},
      {"Emptied.Bbs", 0620, "something", ""},
  };
  std::vector<Attrs> before;
  std::vector<std::string> names;
  for (const Case& c : cases) {
    PutOwned(c.name, c.old, c.mode);
    before.push_back(AttrsOf(c.name));
    names.push_back(c.name);
  }
  std::sort(names.begin(), names.end());
  const bool passed = AsDoorUser([&] {
    for (const Case& c : cases) {
      ReplaceStep failed = ReplaceStep::kCreate;
      std::string upper = c.name;
      std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
      EXPECT_EQ(FileReplace(P(upper), c.now, &failed), kDosOk) << c.name;
      EXPECT_EQ(failed, ReplaceStep::kNone) << c.name;
    }
  });
  ASSERT_TRUE(passed) << "the door's user saw the failures above";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(AttrsOf(cases[i].name), before[i]) << "owner, group, mode and the file itself kept";
    EXPECT_EQ(Get(cases[i].name), cases[i].now);
  }
  EXPECT_EQ(List(), names) << "nothing left beside them";
}

// A file of the door's own that another node's user wrote last (the day
// files, in a directory whose group gives every file the door's group) is
// never written over in place, where a node reading it could find it half
// written: a new file takes its name, the writer's, in the same group and
// mode; alone and among replacements committed together.
TEST_F(GroupReplaceTest, TheDoorsOwnFileIsReplacedByANewOne) {
  PutOwned("Lotrin.TRN", "Other Node:3\r\n", 0664);
  PutOwned("Lotrin.WON", "Day 1\r\n", 0660);
  const Attrs trn = AttrsOf("Lotrin.TRN"), won = AttrsOf("Lotrin.WON");
  const bool passed = AsDoorUser([&] {
    EXPECT_EQ(FileReplace(P("LOTRIN.TRN"), "Jane Doe:1\r\n", Owner::kWriter), kDosOk);
    PendingReplace r;
    ASSERT_EQ(FileReplaceBegin(r, P("Lotrin.WON"), "Day 2\r\n", Owner::kWriter), kDosOk);
    EXPECT_FALSE(r.temp.empty()) << "a new file beside the old one";
    EXPECT_EQ(FileReplaceCommitAll({&r}), kDosOk);
  });
  ASSERT_TRUE(passed) << "the door's user saw the failures above";
  EXPECT_EQ(Get("Lotrin.TRN"), "Jane Doe:1\r\n");
  EXPECT_EQ(Get("Lotrin.WON"), "Day 2\r\n");
  for (const auto& [name, old] : {std::pair{"Lotrin.TRN", trn}, std::pair{"Lotrin.WON", won}}) {
    SCOPED_TRACE(name);
    const Attrs now = AttrsOf(name);
    EXPECT_NE(now.ino, old.ino) << "written over in place";
    EXPECT_EQ(now.uid, kDoorUser);
    EXPECT_EQ(now.gid, kBbsGroup) << "the directory's group";
    EXPECT_EQ(now.mode, old.mode);
  }
  EXPECT_EQ(List(), (std::vector<std::string>{"Lotrin.TRN", "Lotrin.WON"}));
}

// In two steps: after the first, the file is as it was and nothing is
// beside it; the commit writes it, once. A dropped replacement leaves the
// file as it was and its descriptor closed.
TEST_F(GroupReplaceTest, InPlaceInTwoStepsAndDropped) {
  PutOwned("DORINFO1.DEF", "old\r\n", 0660);
  const Attrs before = AttrsOf("DORINFO1.DEF");
  const bool passed = AsDoorUser([&] {
    PendingReplace r;
    ASSERT_EQ(FileReplaceBegin(r, P("dorinfo1.def"), "new line\r\n"), kDosOk);
    EXPECT_EQ(Get("DORINFO1.DEF"), "old\r\n") << "untouched until the commit";
    EXPECT_EQ(List(), std::vector<std::string>{"DORINFO1.DEF"});
    EXPECT_EQ(FileReplaceCommit(r), kDosOk);
    EXPECT_EQ(Get("DORINFO1.DEF"), "new line\r\n");
    EXPECT_EQ(FileReplaceCommit(r), kDosNotOpen) << "committed once";
    EXPECT_EQ(Get("DORINFO1.DEF"), "new line\r\n");

    const std::size_t open = OpenDescriptors();
    ASSERT_EQ(FileReplaceBegin(r, P("DORINFO1.DEF"), std::string(5000, 'x')), kDosOk);
    FileReplaceDrop(r);
    EXPECT_EQ(OpenDescriptors(), open) << "the dropped one's descriptor is closed";
    EXPECT_EQ(FileReplaceCommit(r), kDosNotOpen) << "nothing left to commit";
    EXPECT_EQ(Get("DORINFO1.DEF"), "new line\r\n");
    EXPECT_EQ(List(), std::vector<std::string>{"DORINFO1.DEF"});
  });
  ASSERT_TRUE(passed) << "the door's user saw the failures above";
  EXPECT_EQ(AttrsOf("DORINFO1.DEF"), before);
  EXPECT_EQ(Get("DORINFO1.DEF"), "new line\r\n");
}

// Committed together with replacements of the door's own files (renamed
// into place, a new file each, keeping owner and mode all the same), the
// ones in place are written in their turn. A failed step stops there: the
// replacement in place after it is dropped, its file as it was.
TEST_F(GroupReplaceTest, InPlaceAmongReplacementsCommittedTogether) {
  PutOwned("EXITINFO.BBS", "bbs record", 0660);
  PutOwned("DORINFO1.DEF", "bbs drop file", 0660);
  PutOwned("Own", "door's own", 0664, kDoorUser);
  PutOwned("Broken", "door's own too", 0664, kDoorUser);
  const Attrs exitinfo = AttrsOf("EXITINFO.BBS");
  const Attrs dorinfo = AttrsOf("DORINFO1.DEF");
  const Attrs own = AttrsOf("Own");
  // Held open, so that the old file's inode cannot be given to a new one.
  const int oldOwn = open(P("Own").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(oldOwn, 0);
  const bool passed = AsDoorUser([&] {
    PendingReplace a, b, c, d;
    ASSERT_EQ(FileReplaceBegin(a, P("own"), "own 1"), kDosOk);
    ASSERT_EQ(FileReplaceBegin(b, P("exitinfo.bbs"), "record 1"), kDosOk);
    ASSERT_EQ(FileReplaceBegin(c, P("dorinfo1.def"), "drop file 1"), kDosOk);
    std::size_t done = 9;
    EXPECT_EQ(FileReplaceCommitAll({&a, &b, &c}, &done), kDosOk);
    EXPECT_EQ(done, 3u);
    EXPECT_EQ(Get("Own") + "|" + Get("EXITINFO.BBS") + "|" + Get("DORINFO1.DEF"),
              "own 1|record 1|drop file 1");

    ASSERT_EQ(FileReplaceBegin(a, P("exitinfo.bbs"), "record 2"), kDosOk);
    ASSERT_EQ(FileReplaceBegin(b, P("own"), "own 2"), kDosOk);
    ASSERT_EQ(FileReplaceBegin(c, P("broken"), "never"), kDosOk);
    ASSERT_EQ(FileReplaceBegin(d, P("dorinfo1.def"), "drop file 2"), kDosOk);
    ASSERT_EQ(unlink(P("Broken").c_str()), 0);
    MkDir("Broken");
    Put("Broken/x", "keeps the directory from being replaced");
    const std::size_t open = OpenDescriptors();
    EXPECT_NE(FileReplaceCommitAll({&a, &b, &c, &d}, &done), kDosOk);
    EXPECT_EQ(done, 2u);
    EXPECT_EQ(OpenDescriptors(), open - 2) << "the written one's and the dropped one's are closed";
    EXPECT_EQ(Get("EXITINFO.BBS") + "|" + Get("Own") + "|" + Get("DORINFO1.DEF"),
              "record 2|own 2|drop file 1");
    EXPECT_EQ(List(), (std::vector<std::string>{"Broken", "DORINFO1.DEF", "EXITINFO.BBS", "Own"}))
        << "no new file left";
  });
  ASSERT_TRUE(passed) << "the door's user saw the failures above";
  EXPECT_EQ(AttrsOf("EXITINFO.BBS"), exitinfo);
  EXPECT_EQ(AttrsOf("DORINFO1.DEF"), dorinfo);
  const Attrs now = AttrsOf("Own");
  EXPECT_EQ(now.uid, own.uid);
  EXPECT_EQ(now.gid, own.gid);
  EXPECT_EQ(now.mode, own.mode);
  EXPECT_NE(now.ino, own.ino) << "the door's own file is a new one, renamed into place";
  struct stat old {};
  EXPECT_EQ(fstat(oldOwn, &old), 0);
  EXPECT_EQ(old.st_nlink, 0u) << "the old one is gone from the directory";
  close(oldOwn);
}

// What would make the write fail half way is found in the first step, and
// nothing changes: a file the group may not write (refused as a DOS create
// is), bytes past the file-size limit (a write error, as when the new file
// beside it stops at the limit). Bytes within the limit go in, also over a
// file longer than the limit.
TEST_F(GroupReplaceTest, WhatCannotBeWrittenInPlaceChangesNothing) {
  struct Case {
    const char* name;
    mode_t mode;
    std::string old, now;
    int rc;
    ReplaceStep failed;
  };
  const Case cases[] = {
      {"ReadOnly.Bbs", 0640, "as the BBS wrote it", "x", kDosAccessDenied, ReplaceStep::kCreate},
      {"Limit.Bbs", 0660, std::string(500, 'o'), std::string(2363, 'n'), kDosWriteError,
       ReplaceStep::kWrite},
      {"Long.Bbs", 0660, std::string(3000, 'o'), "short", kDosOk, ReplaceStep::kNone},
  };
  std::vector<Attrs> before;
  for (const Case& c : cases) {
    PutOwned(c.name, c.old, c.mode);
    before.push_back(AttrsOf(c.name));
  }
  const bool passed = AsDoorUser([&] {
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    ASSERT_EQ(sigaction(SIGXFSZ, &ign, nullptr), 0);  // as the door runs
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ReplaceStep failed = ReplaceStep::kNone;
      EXPECT_EQ(FileReplace(P(c.name), c.now, &failed), c.rc);
      EXPECT_EQ(failed, c.failed);
      PendingReplace r;
      EXPECT_EQ(FileReplaceBegin(r, P(c.name), c.now), c.rc) << "the first step finds it";
      FileReplaceDrop(r);
    }
  });
  ASSERT_TRUE(passed) << "the door's user saw the failures above";
  std::vector<std::string> names;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(AttrsOf(cases[i].name), before[i]);
    EXPECT_EQ(Get(cases[i].name), cases[i].rc == kDosOk ? cases[i].now : cases[i].old);
    names.push_back(cases[i].name);
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(List(), names) << "nothing left beside them";
}

// A link another member of the group planted where the BBS's file should
// be, naming a file of the BBS's user that the group may write: the door's
// user writes nothing over it, in place or beside it.
TEST_F(GroupReplaceTest, ALinkToAFileOfTheBbsUserIsNotWrittenOver) {
  PutOwned("Notes", "my notes\n", 0660);
  ASSERT_EQ(symlink(P("Notes").c_str(), P("EXITINFO.BBS").c_str()), 0);
  ASSERT_EQ(lchown(P("EXITINFO.BBS").c_str(), kDoorUser, kBbsGroup), 0);
  const Attrs before = AttrsOf("Notes");
  const bool passed = AsDoorUser([&] {
    ReplaceStep failed = ReplaceStep::kNone;
    EXPECT_EQ(FileReplace(P("exitinfo.bbs"), "a record", &failed), kDosAccessDenied);
    EXPECT_EQ(failed, ReplaceStep::kCreate);
    DosFile f;
    EXPECT_EQ(FileOpen(f, P("EXITINFO.BBS"), Access::kReadWrite, Share::kDenyNone),
              kDosAccessDenied);
    EXPECT_EQ(FileOpen(f, P("EXITINFO.BBS"), Access::kRead, Share::kDenyNone), kDosOk);
  });
  ASSERT_TRUE(passed) << "the door's user saw the failures above";
  EXPECT_EQ(AttrsOf("Notes"), before);
  EXPECT_EQ(Get("Notes"), "my notes\n");
  EXPECT_EQ(List(), (std::vector<std::string>{"EXITINFO.BBS", "Notes"}));
}

// Root may give the new file the BBS's user and group: it is written beside
// and renamed into place, a new file with the old one's owner, group and mode.
TEST_F(GroupReplaceTest, RootGivesTheNewFileTheOwner) {
  PutOwned("EXITINFO.BBS", "bbs record", 02640);
  const Attrs before = AttrsOf("EXITINFO.BBS");
  EXPECT_EQ(FileReplace(P("exitinfo.bbs"), "new record"), kDosOk);
  const Attrs now = AttrsOf("EXITINFO.BBS");
  EXPECT_EQ(now.uid, before.uid);
  EXPECT_EQ(now.gid, before.gid);
  EXPECT_EQ(now.mode, before.mode);
  EXPECT_NE(now.ino, before.ino);
  EXPECT_EQ(Get("EXITINFO.BBS"), "new record");
  EXPECT_EQ(List(), std::vector<std::string>{"EXITINFO.BBS"});
}

// What replacements of killed processes leave is removed; the new files of
// a process still running this program, and names that are no such file,
// stay. A process running another program (its number given out again)
// counts as gone, and so does this process itself (it made none yet).
TEST_F(FilesTest, StaleReplacementsOfGoneProcessesOnly) {
  const pid_t dead = fork();
  ASSERT_GE(dead, 0);
  if (dead == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(dead, &status, 0), dead);
  // A process running this program: a child that waits for its pipe to close.
  int pipeFd[2];
  ASSERT_EQ(pipe2(pipeFd, O_CLOEXEC), 0);
  const pid_t sibling = fork();
  ASSERT_GE(sibling, 0);
  if (sibling == 0) {
    close(pipeFd[1]);
    char c;
    while (read(pipeFd[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(pipeFd[0]);
  Holder other = SpawnHolder(P("x.dat"), "lock", "0");  // another program
  ASSERT_TRUE(WaitHeld(other));

  const std::string d = std::to_string(dead);
  const std::vector<std::string> gone = {
      ".Lotrin.TRN." + d + ".0.tmp",
      ".a." + d + ".17.tmp",
      ".dorinfo1.def." + std::to_string(getpid()) + ".2.tmp",
      ".Lotrin.DTE." + std::to_string(other.pid) + ".0.tmp",
  };
  const std::vector<std::string> kept = {
      ".Lotrin.TRN." + std::to_string(sibling) + ".0.tmp",
      "Lotrin.TRN." + d + ".0.tmp",
      ". " + d + ".0.tmp",
      ".." + d + ".0.tmp",
      ".Lotrin.TRN." + d + ".tmp",
      ".Lotrin.TRN.x" + d + ".0.tmp",
      ".Lotrin.TRN." + d + ".0.TMP",
      ".Lotrin.TRN." + d + "..tmp",
      "Lotrin.TRN",
  };
  for (const auto& n : gone) Put(n, "half");
  for (const auto& n : kept) Put(n, "mine");
  MkDir(".Dir." + d + ".0.tmp");  // not a file: left alone
  EXPECT_EQ(RemoveStaleReplacements(dir_), static_cast<int>(gone.size()));
  std::vector<std::string> want = kept;
  want.push_back(".Dir." + d + ".0.tmp");
  want.push_back("x.dat");
  std::sort(want.begin(), want.end());
  EXPECT_EQ(List(), want);
  close(pipeFd[1]);
  ASSERT_EQ(waitpid(sibling, &status, 0), sibling);
  EXPECT_EQ(Finish(other), 0);
  EXPECT_EQ(RemoveStaleReplacements(P("none/")), 0);
}

// Another program's lock on a whole file never holds an open up: the open
// is refused at once, as any sharing conflict is, and so is the lock file.
// Each runs in a child, so that a hang is seen as one.
TEST_F(FilesTest, AForeignLockNeverBlocks) {
  Put("Turns.Dat", "x");
  Holder h = SpawnHolder(P("turns.dat"), "lock", "0");
  ASSERT_TRUE(WaitHeld(h));
  struct Case {
    const char* name;
    int (*run)(const std::string& path);
    int want;
  } cases[] = {
      {"ReadDenyWrite",
       [](const std::string& p) {
         DosFile f;
         return FileOpen(f, p, Access::kRead, Share::kDenyWrite);
       },
       kDosAccessDenied},
      {"ReadWriteDenyNone",
       [](const std::string& p) {
         DosFile f;
         return FileOpen(f, p, Access::kReadWrite, Share::kDenyNone);
       },
       kDosAccessDenied},
      {"Create",
       [](const std::string& p) {
         DosFile f;
         return FileCreate(f, p, Share::kDenyWrite);
       },
       kDosAccessDenied},
      {"LockFile",
       [](const std::string& p) {
         FileLock l;
         int why = -1;
         return LockAcquire(l, p, 3, &why) ? 100 : why;
       },
       kDosOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      SetShareRetry(8, 10);
      _exit(c.run(P("TURNS.DAT")));
    }
    int status = 0;
    pid_t w = 0;
    for (int i = 0; i < 500 && (w = waitpid(pid, &status, WNOHANG)) == 0; ++i) usleep(20000);
    if (w == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << "the open hangs on the other program's lock";
      continue;
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.want);
  }
  EXPECT_EQ(Finish(h), 0);
  EXPECT_EQ(Get("Turns.Dat"), "x");
}

int gRetryWaits = 0;
int gRetryWaitMs = 0;

// The pauses between attempts go through the retry wait the program
// installed: the sharing retries and the lock file's attempts. The lock
// file tells why it was not had.
TEST_F(FilesTest, RetriesPauseThroughTheInstalledWait) {
  Put("Node.Dat", "x");
  Holder h = SpawnHolder(P("node.dat"), "rw-denywrite", "0");
  ASSERT_TRUE(WaitHeld(h));
  Holder l = SpawnHolder(P("Node.Lck"), "lock", "0");
  ASSERT_TRUE(WaitHeld(l));
  SetRetryWait(
      [](void* ctx, int ms) {
        EXPECT_EQ(ctx, &gRetryWaits) << "the wait is handed the context it was installed with";
        ++gRetryWaits;
        gRetryWaitMs += ms;
      },
      &gRetryWaits);
  SetShareRetry(8, 10);
  DosFile f;
  EXPECT_EQ(FileOpen(f, P("NODE.DAT"), Access::kReadWrite, Share::kDenyNone), kDosAccessDenied);
  EXPECT_EQ(gRetryWaits, 8);
  EXPECT_EQ(gRetryWaitMs, 8);
  gRetryWaits = gRetryWaitMs = 0;
  FileLock lock;
  int why = -1;
  EXPECT_FALSE(LockAcquire(lock, P("node.lck"), 25, &why));
  EXPECT_EQ(why, kDosOk) << "held all the time";
  EXPECT_EQ(gRetryWaits, 25);
  MkDir("Dir.Lck");
  EXPECT_FALSE(LockAcquire(lock, P("dir.lck"), 25, &why));
  EXPECT_EQ(why, kDosAccessDenied);
  EXPECT_FALSE(LockAcquire(lock, P("nodir/x.lck"), 25, &why));
  EXPECT_EQ(why, kDosPathNotFound);
  EXPECT_EQ(gRetryWaits, 25) << "a lock file that cannot be opened is not waited for";
  SetRetryWait(nullptr, nullptr);
  EXPECT_EQ(Finish(h), 0);
  EXPECT_EQ(Finish(l), 0);
}

// Lines of a text in memory, split as a file is read.
TEST(SplitLinesTest, AsTheReaderSplits) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;  // each line's text, then its end
  } cases[] = {
      {"", {}},
      {"a", {"a|"}},
      {"a\r\nb\nc\rd", {"a|\r\n", "b|\n", "c|\r", "d|"}},
      {"\r\n\n\r", {"|\r\n", "|\n", "|\r"}},
      {"\n\r", {"|\n", "|\r"}},
      {"x\r\r\n", {"x|\r", "|\r\n"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    std::size_t at = 0;
    for (const LineSpan& l : SplitLines(c.text)) {
      EXPECT_EQ(l.start, at) << "lines follow one another";
      got.push_back(c.text.substr(l.start, l.textEnd - l.start) + "|" +
                    c.text.substr(l.textEnd, l.next - l.textEnd));
      at = l.next;
    }
    EXPECT_EQ(at, c.text.size());
    EXPECT_EQ(got, c.lines) << c.text;
  }
}

struct OpenMode {
  const char* name;
  Access access;
  Share share;
};
constexpr OpenMode kModes[] = {
    {"r-denynone", Access::kRead, Share::kDenyNone},
    {"r-denywrite", Access::kRead, Share::kDenyWrite},
    {"rw-denynone", Access::kReadWrite, Share::kDenyNone},
    {"rw-denywrite", Access::kReadWrite, Share::kDenyWrite},
    {"w-denynone", Access::kWrite, Share::kDenyNone},
    {"w-denywrite", Access::kWrite, Share::kDenyWrite},
};
// The second open's DOS result while the first is open: refused when one
// has write access and the other denies write.
constexpr int kShareTable[6][6] = {
    // second: rDN rDW rwDN rwDW wDN wDW       first:
    {0, 0, 0, 0, 0, 0},  // r-denynone
    {0, 0, 5, 5, 5, 5},  // r-denywrite
    {0, 5, 0, 5, 0, 5},  // rw-denynone
    {0, 5, 5, 5, 5, 5},  // rw-denywrite
    {0, 5, 0, 5, 0, 5},  // w-denynone
    {0, 5, 5, 5, 5, 5},  // w-denywrite
};

TEST_F(FilesTest, SharingModesWithinOneProcess) {
  Put("Shared.Dat", "keep");
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      SCOPED_TRACE(std::string(kModes[i].name) + " then " + kModes[j].name);
      DosFile first;
      DosFile second;
      ASSERT_EQ(FileOpen(first, P("shared.dat"), kModes[i].access, kModes[i].share), kDosOk);
      EXPECT_EQ(FileOpen(second, P("SHARED.DAT"), kModes[j].access, kModes[j].share),
                kShareTable[i][j]);
      FileClose(second);
      EXPECT_EQ(FileClose(first), kDosOk);
      // Nothing of either open is left behind.
      EXPECT_EQ(FileOpen(second, P("shared.dat"), kModes[j].access, kModes[j].share), kDosOk);
      EXPECT_EQ(FileClose(second), kDosOk);
    }
  }
  // Creating or appending is writing: refused while another open denies
  // write, and the file is not emptied by the refused create.
  DosFile holder;
  DosFile other;
  ASSERT_EQ(FileOpen(holder, P("shared.dat"), Access::kRead, Share::kDenyWrite), kDosOk);
  EXPECT_EQ(FileCreate(other, P("Shared.dat"), Share::kDenyNone), kDosAccessDenied);
  EXPECT_EQ(FileAppend(other, P("Shared.dat"), Share::kDenyNone), kDosAccessDenied);
  EXPECT_EQ(FileClose(holder), kDosOk);
  EXPECT_EQ(Get("Shared.Dat"), "keep");
}

TEST_F(FilesTest, SharingAgainstAnotherProcess) {
  Put("Node.Dat", "x");
  Holder h = SpawnHolder(P("node.dat"), "rw-denywrite", "0");
  ASSERT_GT(h.pid, 0);
  ASSERT_TRUE(WaitHeld(h));

  DosFile f;
  SetShareRetry(8, 10);
  EXPECT_EQ(FileOpen(f, P("NODE.DAT"), Access::kRead, Share::kDenyNone), kDosOk);  // never refused
  EXPECT_EQ(FileClose(f), kDosOk);
  auto t0 = Clock::now();
  EXPECT_EQ(FileOpen(f, P("NODE.DAT"), Access::kReadWrite, Share::kDenyNone), kDosAccessDenied);
  EXPECT_GE(ElapsedUs(t0), 8000);  // eight retries about a millisecond apart
  EXPECT_EQ(FileOpen(f, P("NODE.DAT"), Access::kRead, Share::kDenyWrite), kDosAccessDenied);
  EXPECT_EQ(Finish(h), 0);
  EXPECT_EQ(FileOpen(f, P("NODE.DAT"), Access::kReadWrite, Share::kDenyWrite), kDosOk);

  // Now this process holds it: a compatible node gets in, a writer does not.
  Holder reader = SpawnHolder(P("Node.Dat"), "r-denynone", "0");
  ASSERT_TRUE(WaitHeld(reader));
  EXPECT_EQ(Finish(reader), 0);
  Holder writer = SpawnHolder(P("Node.Dat"), "rw-denynone", "0");
  EXPECT_FALSE(WaitHeld(writer));
  EXPECT_EQ(Finish(writer), kDosAccessDenied);
  EXPECT_EQ(FileClose(f), kDosOk);

  ASSERT_EQ(FileOpen(f, P("NODE.DAT"), Access::kRead, Share::kDenyWrite), kDosOk);
  Holder denier = SpawnHolder(P("Node.Dat"), "r-denywrite", "0");
  ASSERT_TRUE(WaitHeld(denier));
  EXPECT_EQ(Finish(denier), 0);
  EXPECT_EQ(FileClose(f), kDosOk);
}

TEST_F(FilesTest, LocksDieWithAKilledProcess) {
  Put("Node.Dat", "x");
  Holder h = SpawnHolder(P("node.dat"), "rw-denywrite", "0");
  ASSERT_TRUE(WaitHeld(h));
  DosFile f;
  EXPECT_EQ(FileOpen(f, P("node.dat"), Access::kReadWrite, Share::kDenyNone), kDosAccessDenied);
  ASSERT_EQ(kill(h.pid, SIGKILL), 0);
  EXPECT_EQ(Finish(h), -1);
  EXPECT_EQ(FileOpen(f, P("node.dat"), Access::kReadWrite, Share::kDenyNone), kDosOk);
  EXPECT_EQ(FileClose(f), kDosOk);
}

TEST_F(FilesTest, RetriesOutlastAShortHold) {
  Put("Node.Dat", "x");
  Holder h = SpawnHolder(P("node.dat"), "rw-denywrite", "200");
  ASSERT_TRUE(WaitHeld(h));
  SetShareRetry(300, 100);  // up to 300 retries 10 ms apart
  DosFile f;
  EXPECT_EQ(FileOpen(f, P("node.dat"), Access::kReadWrite, Share::kDenyWrite), kDosOk);
  EXPECT_EQ(FileClose(f), kDosOk);
  EXPECT_EQ(Finish(h), 0);
}

TEST_F(FilesTest, LockFileExcludesOthers) {
  FileLock a;
  FileLock b;
  ASSERT_TRUE(LockAcquire(a, P("Lotrin.LCK"), 0));
  EXPECT_EQ(List(), std::vector<std::string>{"Lotrin.LCK"});
  auto t0 = Clock::now();
  EXPECT_FALSE(LockAcquire(b, P("lotrin.lck"), 20));  // another open in this process
  EXPECT_GE(ElapsedUs(t0), 20000);
  LockRelease(a);
  EXPECT_TRUE(LockAcquire(b, P("lotrin.lck"), 0));
  LockRelease(b);

  Holder h = SpawnHolder(P("LOTRIN.LCK"), "lock", "0");
  ASSERT_TRUE(WaitHeld(h));
  EXPECT_FALSE(LockAcquire(a, P("lotrin.lck"), 5));
  EXPECT_EQ(Finish(h), 0);
  EXPECT_TRUE(LockAcquire(a, P("lotrin.lck"), 0));
  LockRelease(a);
  EXPECT_EQ(List(), std::vector<std::string>{"Lotrin.LCK"});
}

// A bounded retry makes exactly the attempts it is given while another
// process holds the file deny-write, ends at once on a result its rule gives
// up on, and at the first success.
TEST_F(FilesTest, BoundedRetriesCountTheirAttempts) {
  Put("Node.Dat", "x");
  Put("Free.Dat", "y");
  Holder h = SpawnHolder(P("node.dat"), "rw-denywrite", "0");
  ASSERT_TRUE(WaitHeld(h));
  struct Case {
    const char* path;
    GiveUp rule;
    int attempts;
    int want;
    int made;
  } cases[] = {
      {"NODE.DAT", GiveUp::kUnlessDenied, 7, kDosAccessDenied, 7},
      {"NODE.DAT", GiveUp::kOnMissing, 50, kDosAccessDenied, 50},
      {"NODE.DAT", GiveUp::kOnFileMissing, 3, kDosAccessDenied, 3},
      {"NODE.DAT", GiveUp::kOnPathMissing, 1, kDosAccessDenied, 1},
      {"NODE.DAT", GiveUp::kUnlessDenied, 0, kDosAccessDenied, 1},  // one at least
      {"none.dat", GiveUp::kOnMissing, 50, kDosFileNotFound, 1},
      {"none.dat", GiveUp::kOnFileMissing, 50, kDosFileNotFound, 1},
      {"none.dat", GiveUp::kUnlessDenied, 50, kDosFileNotFound, 1},
      {"none.dat", GiveUp::kOnPathMissing, 9, kDosFileNotFound, 9},
      {"nodir/x.dat", GiveUp::kOnMissing, 9, kDosPathNotFound, 1},
      {"nodir/x.dat", GiveUp::kOnPathMissing, 9, kDosPathNotFound, 1},
      {"nodir/x.dat", GiveUp::kOnFileMissing, 9, kDosPathNotFound, 9},
      {"free.dat", GiveUp::kOnPathMissing, 9, kDosOk, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.attempts));
    DosFile f;
    int made = 0;
    EXPECT_EQ(RetryOpen(c.attempts, c.rule,
                        [&] {
                          ++made;
                          return FileOpen(f, P(c.path), Access::kRead, Share::kDenyWrite);
                        }),
              c.want);
    EXPECT_EQ(made, c.made);
    EXPECT_EQ(f.fd >= 0, c.want == kDosOk);
    DosFile g;
    EXPECT_EQ(FileOpenRetry(g, P(c.path), Access::kRead, Share::kDenyWrite, c.attempts, c.rule),
              c.want);
  }
  EXPECT_EQ(Finish(h), 0);
  DosFile f;
  int made = 0;
  EXPECT_EQ(RetryOpen(50, GiveUp::kUnlessDenied,
                      [&] {
                        ++made;
                        return FileOpen(f, P("node.dat"), Access::kRead, Share::kDenyWrite);
                      }),
            kDosOk);
  EXPECT_EQ(made, 1);
}

// An open file and a lock end with their owner: another process gets in
// once the owner's scope is left and not before; a moved file keeps its hold
// until its last owner ends; an assigned one lets go of its old file; a file
// closed by hand ends without touching a descriptor that reused its number.
TEST_F(FilesTest, OwnersCloseWhenTheyEnd) {
  Put("Node.Dat", "x");
  Put("Other.Dat", "y");
  const auto othersGetIn = [&](const char* name, const char* mode) {
    Holder h = SpawnHolder(P(name), mode, "0");
    const bool held = WaitHeld(h);
    return Finish(h) == 0 && held;
  };
  {
    DosFile f;
    ASSERT_EQ(FileOpen(f, P("NODE.DAT"), Access::kRead, Share::kDenyWrite), kDosOk);
    EXPECT_FALSE(othersGetIn("node.dat", "rw-denynone"));
    DosFile moved(std::move(f));
    EXPECT_EQ(f.fd, -1);
    {
      DosFile last;
      last = std::move(moved);
      EXPECT_EQ(moved.fd, -1);
      EXPECT_FALSE(othersGetIn("node.dat", "rw-denynone"));
    }
    EXPECT_TRUE(othersGetIn("node.dat", "rw-denynone"));
  }
  {
    DosFile a;
    DosFile b;
    ASSERT_EQ(FileOpen(a, P("node.dat"), Access::kReadWrite, Share::kDenyWrite), kDosOk);
    ASSERT_EQ(FileOpen(b, P("other.dat"), Access::kReadWrite, Share::kDenyWrite), kDosOk);
    a = std::move(b);
    EXPECT_TRUE(othersGetIn("node.dat", "r-denynone"));
    EXPECT_FALSE(othersGetIn("other.dat", "r-denywrite"));
  }
  EXPECT_TRUE(othersGetIn("other.dat", "r-denywrite"));
  {
    DosFile closed;
    ASSERT_EQ(FileOpen(closed, P("node.dat"), Access::kRead, Share::kDenyNone), kDosOk);
    const int number = closed.fd;
    ASSERT_EQ(FileClose(closed), kDosOk);
    DosFile reuser;
    ASSERT_EQ(FileOpen(reuser, P("other.dat"), Access::kRead, Share::kDenyWrite), kDosOk);
    EXPECT_EQ(reuser.fd, number) << "the lowest free number comes back";
    { DosFile gone = std::move(closed); }
    char c = 0;
    std::size_t got = 0;
    EXPECT_EQ(FileRead(reuser, &c, 1, &got), kDosOk);
    EXPECT_EQ(got, 1u);
    EXPECT_FALSE(othersGetIn("other.dat", "rw-denynone"));
  }
  {
    FileLock lock;
    ASSERT_TRUE(LockAcquire(lock, P("Lotrin.LCK"), 0));
    EXPECT_FALSE(othersGetIn("lotrin.lck", "lock"));
    FileLock moved(std::move(lock));
    EXPECT_EQ(lock.fd, -1);
    EXPECT_FALSE(othersGetIn("lotrin.lck", "lock"));
  }
  EXPECT_TRUE(othersGetIn("LOTRIN.LCK", "lock"));
}

std::vector<std::string> ReadLines(const std::string& path, std::size_t maxLen) {
  std::vector<std::string> lines;
  DosFile f;
  if (FileOpen(f, path, Access::kRead, Share::kDenyNone) != kDosOk) return {"<no file>"};
  TextReader r;
  TextBegin(r, f, kBound);
  std::string line;
  while (TextReadLine(r, line, maxLen)) lines.push_back(line);
  if (r.error != 0) lines.push_back("<error>");
  FileClose(f);
  return lines;
}

TEST_F(FilesTest, TextLineEnds) {
  using V = std::vector<std::string>;
  const std::string x300(300, 'x');
  const std::string x255(255, 'x');
  struct Case {
    std::string bytes;
    std::size_t maxLen;
    V want;
  } cases[] = {
      {"one\r\ntwo\r\n", 255, {"one", "two"}},
      {"one\ntwo\n", 255, {"one", "two"}},
      {"one\rtwo\r", 255, {"one", "two"}},
      {"one\r\n\r\ntwo", 255, {"one", "", "two"}},  // last line without an end
      {"a\r\rb\n\rc", 255, {"a", "", "b", "", "c"}},
      {"\n", 255, {""}},
      {"", 255, {}},
      {"last", 255, {"last"}},
      {std::string("a\0b\xff\x1a\r\n", 7), 255, {std::string("a\0b\xff\x1a", 5)}},
      {x300 + "\r\nshort\r\n", 255, {x255, "short"}},
      {x300 + "\r\n", 300, {x300}},
      {x300, 255, {x255}},
      {"abcdef\r\n", 3, {"abc"}},
  };
  for (const Case& c : cases) {
    Put("t.txt", c.bytes);
    EXPECT_EQ(ReadLines(P("T.TXT"), c.maxLen), c.want) << c.bytes.substr(0, 40);
    V visited;
    const TextResult t =
        ReadTextFile(P("t.TXT"), {.maxLen = c.maxLen}, kBound, [&](const std::string& line) {
          visited.push_back(line);
          return Visit::kNext;
        });
    EXPECT_EQ(visited, c.want) << "ReadTextFile: " << c.bytes.substr(0, 40);
    EXPECT_EQ(t.open + t.read + t.close, 0);
  }
}

// Lines of seven bytes put a line end at every offset of a buffer, so
// somewhere a CR ends one read and its LF starts the next.
TEST_F(FilesTest, TextLineEndsAcrossReads) {
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (const char* end : ends) {
    const std::string body = std::string(7 - std::strlen(end), 'q') + end;
    std::string bytes;
    for (int i = 0; i < 4096; ++i) bytes += body;
    Put("t.txt", bytes);
    const std::vector<std::string> lines = ReadLines(P("t.txt"), 255);
    EXPECT_EQ(lines.size(), 4096u) << std::strlen(end);
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [&](const std::string& l) {
      return l == body.substr(0, 7 - std::strlen(end));
    }));
  }
  const std::string longLine(10000, 'y');
  Put("t.txt", longLine + "\r\nend");
  EXPECT_EQ(ReadLines(P("t.txt"), 255), (std::vector<std::string>{std::string(255, 'y'), "end"}));
  EXPECT_EQ(ReadLines(P("t.txt"), 20000), (std::vector<std::string>{longLine, "end"}));
}

// The opens of one file made while `run` runs, seen by inotify (closes are
// watched too: identical events in a row are merged into one).
int OpensDuring(const std::string& path, const std::function<void()>& run) {
  const int ifd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (ifd < 0 || inotify_add_watch(ifd, path.c_str(), IN_OPEN | IN_CLOSE) < 0) {
    ADD_FAILURE() << "inotify: " << std::strerror(errno);
    if (ifd >= 0) close(ifd);
    return -1;
  }
  run();
  int opens = 0;
  alignas(inotify_event) char buf[4096];
  ssize_t n;
  while ((n = read(ifd, buf, sizeof buf)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
      if (ev->mask & IN_OPEN) ++opens;
      if (ev->mask & IN_Q_OVERFLOW) ADD_FAILURE() << "inotify queue overflow";
      at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
    }
  }
  close(ifd);
  return opens;
}

// Against a file another process holds deny-write, the reader makes the
// attempts it is told, one open each, and visits nothing; once free, one
// open does.
TEST_F(FilesTest, TextFileReaderRetriesAHeldFile) {
  Put("Lotrin.TRN", "Jim Bob:3\r\n");
  Holder h = SpawnHolder(P("lotrin.trn"), "rw-denywrite", "0");
  ASSERT_TRUE(WaitHeld(h));
  int visits = 0;
  const auto count = [&](const std::string&) {
    ++visits;
    return Visit::kNext;
  };
  for (const int attempts : {1, 7, 200}) {
    SCOPED_TRACE(attempts);
    TextResult t;
    const TextOpen how{.share = Share::kDenyWrite, .attempts = attempts};
    EXPECT_EQ(OpensDuring(P("Lotrin.TRN"),
                          [&] { t = ReadTextFile(P("LOTRIN.TRN"), how, kBound, count); }),
              attempts);
    EXPECT_EQ(t.open, kDosAccessDenied);
    EXPECT_EQ(visits, 0);
  }
  // A reader that denies nobody and writes nothing is never refused.
  EXPECT_EQ(OpensDuring(
                P("Lotrin.TRN"),
                [&] { EXPECT_EQ(ReadTextFile(P("lotrin.trn"), {}, kBound, count).open, kDosOk); }),
            1);
  EXPECT_EQ(visits, 1);
  EXPECT_EQ(Finish(h), 0);
  const TextOpen how{.share = Share::kDenyWrite, .attempts = 200};
  EXPECT_EQ(OpensDuring(
                P("Lotrin.TRN"),
                [&] { EXPECT_EQ(ReadTextFile(P("lotrin.trn"), how, kBound, count).open, kDosOk); }),
            1);
  EXPECT_EQ(visits, 2);
}

// A visitor that stops ends the reading there; every way out of the reader
// closes the file; the results name the step that failed.
TEST_F(FilesTest, TextFileReaderStopsReportsAndCloses) {
  Put("Log.Txt", "one\ntwo\nthree\nfour\n");
  std::vector<std::string> seen;
  TextResult t = ReadTextFile(P("log.txt"), {.share = Share::kDenyWrite}, kBound,
                              [&](const std::string& line) {
                                seen.push_back(line);
                                return seen.size() == 2 ? Visit::kStop : Visit::kNext;
                              });
  EXPECT_EQ(seen, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(t.open + t.read + t.close, 0);
  Holder writer = SpawnHolder(P("LOG.TXT"), "rw-denynone", "0");
  EXPECT_TRUE(WaitHeld(writer)) << "closed after a stop";
  EXPECT_EQ(Finish(writer), 0);

  seen.clear();
  const auto keep = [&](const std::string& line) {
    seen.push_back(line);
    return Visit::kNext;
  };
  t = ReadTextFile(P("missing.txt"), {.attempts = 50}, kBound, keep);
  EXPECT_EQ(t.open, kDosFileNotFound);
  t = ReadTextFile(P("nodir/log.txt"), {}, kBound, keep);
  EXPECT_EQ(t.open, kDosPathNotFound);
  EXPECT_TRUE(seen.empty());

  // A file open for writing only cannot be read: a read error, and closed.
  DosFile f;
  ASSERT_EQ(FileAppend(f, P("log.txt"), Share::kDenyWrite), kDosOk);
  t = ReadLines(std::move(f), 255, kBound, keep);
  EXPECT_EQ(t.open, kDosOk);
  EXPECT_EQ(t.read, kDosAccessDenied);
  EXPECT_EQ(t.close, kDosOk);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(FileOpen(f, P("log.txt"), Access::kReadWrite, Share::kDenyWrite), kDosOk);
  // A file never opened: nothing to read, nothing to close.
  t = ReadLines(DosFile{}, 255, kBound, keep);
  EXPECT_EQ(t.open, kDosNotOpen);
  EXPECT_EQ(t.read, kDosOk);
  EXPECT_EQ(t.close, kDosNotOpen);
}

// Only a regular file (through a link too) within its reader's bound is
// read: a device such as /dev/zero never ends, and a file far larger than
// the reader takes is taken for damaged. Each reader answers 5 for them
// without reading a byte; a named pipe does not even open.
TEST_F(FilesTest, OnlyRegularFilesWithinTheBoundAreRead) {
  Put("Fits.Txt", "one\r\ntwo\r\n");
  ASSERT_EQ(symlink(P("Fits.Txt").c_str(), P("Link.Txt").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", P("Zero.Txt").c_str()), 0);
  ASSERT_EQ(mkfifo(P("Pipe.Txt").c_str(), 0644), 0);
  {
    const int fd = open(P("Huge.Txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{10} * 1024 * 1024 * 1024), 0);  // sparse: no room taken
    ASSERT_EQ(close(fd), 0);
  }
  const std::vector<std::string> both = {"one", "two"};
  struct Case {
    const char* name;
    std::int64_t bound;
    int want;
  } cases[] = {
      {"Fits.Txt", 10, kDosOk},           // exactly the bound
      {"Fits.Txt", 9, kDosAccessDenied},  // a byte past it
      {"Link.Txt", 10, kDosOk},           // a link to a file is the file
      {"Zero.Txt", kBound, kDosAccessDenied},
      {"Pipe.Txt", kBound, kDosAccessDenied},
      {"Huge.Txt", kBound, kDosAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " bound " + std::to_string(c.bound));
    std::vector<std::string> seen;
    const TextResult t = ReadTextFile(P(c.name), {}, c.bound, [&](const std::string& line) {
      seen.push_back(line);
      return Visit::kNext;
    });
    EXPECT_EQ(t.open, c.want);
    EXPECT_EQ(t.read, kDosOk);
    EXPECT_EQ(seen, c.want == kDosOk ? both : std::vector<std::string>{});

    DosFile f;
    const int opened = FileOpen(f, P(c.name), Access::kRead, Share::kDenyNone);
    if (std::string(c.name) == "Pipe.Txt") {
      EXPECT_EQ(opened, kDosAccessDenied) << "a named pipe does not open";
      continue;
    }
    ASSERT_EQ(opened, kDosOk);
    EXPECT_EQ(FileReadable(f, c.bound), c.want);
    std::string whole = "left from before";
    EXPECT_EQ(FileReadAllClose(f, whole, c.bound), c.want);
    EXPECT_EQ(whole, c.want == kDosOk ? "one\r\ntwo\r\n" : "");
    EXPECT_EQ(f.fd, -1) << "closed either way";
  }
  DosFile none;
  EXPECT_EQ(FileReadable(none, kBound), kDosNotOpen);
}

// A file that gives more than its size said when it was opened (one that
// grows while it is read; the files of /proc say 0) is read no further
// than a little past its bound: the whole-file read and the line reader
// answer 5, with nothing taken whole.
TEST_F(FilesTest, AFileThatGivesMoreThanItsBoundIsNotTakenWhole) {
  const std::string status = "/proc/self/status";  // says 0 bytes, gives a kilobyte or so
  DosFile f;
  ASSERT_EQ(FileOpen(f, status, Access::kRead, Share::kDenyNone), kDosOk);
  EXPECT_EQ(FileReadable(f, 100), kDosOk);
  std::string whole;
  EXPECT_EQ(FileReadAllClose(f, whole, 100), kDosAccessDenied);
  EXPECT_EQ(whole, "");
  ASSERT_EQ(FileOpen(f, status, Access::kRead, Share::kDenyNone), kDosOk);
  EXPECT_EQ(FileReadAllClose(f, whole, kBound), kDosOk);
  EXPECT_EQ(whole.substr(0, 5), "Name:");

  ASSERT_EQ(FileOpen(f, status, Access::kRead, Share::kDenyNone), kDosOk);
  int lines = 0;
  const TextResult t = ReadLines(std::move(f), 255, 100, [&](const std::string&) {
    ++lines;
    return Visit::kNext;
  });
  EXPECT_EQ(t.open, kDosOk);
  EXPECT_EQ(t.read, kDosAccessDenied);
  EXPECT_EQ(lines, 0) << "none of the chunk past the bound is given";

  // Within a file: the reading stops at the first chunk that goes past the
  // bound; the whole lines before it were given, none after.
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line\r\n";  // 12000 bytes, three chunks
  Put("Long.Txt", text);
  ASSERT_EQ(FileOpen(f, P("Long.Txt"), Access::kRead, Share::kDenyNone), kDosOk);
  TextReader r;
  TextBegin(r, f, 5000);
  std::string line;
  int read = 0;
  while (TextReadLine(r, line)) ++read;
  EXPECT_EQ(r.error, kDosAccessDenied);
  EXPECT_EQ(read, 4096 / 6) << "the whole lines of the first chunk";
}

// FileWriteClose closes also after a failed write, and answers the write's
// result before the close's.
TEST_F(FilesTest, WriteCloseClosesEitherWay) {
  Put("Bank.Ext", "a:1\r\n");
  DosFile f;
  ASSERT_EQ(FileAppend(f, P("bank.ext"), Share::kDenyWrite), kDosOk);
  EXPECT_EQ(FileWriteClose(f, "b:2\r\n", 5), kDosOk);
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(Get("Bank.Ext"), "a:1\r\nb:2\r\n");
  ASSERT_EQ(FileOpen(f, P("bank.ext"), Access::kRead, Share::kDenyWrite), kDosOk);
  EXPECT_EQ(FileWriteClose(f, "x", 1), kDosAccessDenied);  // opened for reading
  EXPECT_EQ(f.fd, -1);
  EXPECT_EQ(FileWriteClose(f, "x", 1), kDosNotOpen);
  EXPECT_EQ(Get("Bank.Ext"), "a:1\r\nb:2\r\n");
}

// Civil date of a day count since 1970-01-01 (proleptic Gregorian).
void CivilFromDays(long z, int& y, int& m, int& d) {
  z += 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

TEST(ClockTest, WallClockIsLocalTime) {
  const char* oldTz = std::getenv("TZ");
  const std::string saved = oldTz ? oldTz : "";
  struct Zone {
    const char* tz;
    long offset;  // seconds east of UTC
  } zones[] = {{"UTC0", 0}, {"IST-5:30", 19800}, {"XST+11", -39600}};
  for (const Zone& z : zones) {
    SCOPED_TRACE(z.tz);
    ASSERT_EQ(setenv("TZ", z.tz, 1), 0);
    tzset();
    WallTime w;
    time_t t0 = 0;
    for (int i = 0; i < 5; ++i) {  // the same second before and after
      t0 = time(nullptr);
      w = Now();
      if (time(nullptr) == t0) break;
    }
    const long local = static_cast<long>(t0) + z.offset;
    const long days = local >= 0 ? local / 86400 : (local - 86399) / 86400;
    const long secs = local - days * 86400;
    int y, m, d;
    CivilFromDays(days, y, m, d);
    EXPECT_EQ(w.year, y);
    EXPECT_EQ(w.month, m);
    EXPECT_EQ(w.day, d);
    EXPECT_EQ(w.hour, secs / 3600);
    EXPECT_EQ(w.minute, secs / 60 % 60);
    EXPECT_EQ(w.second, secs % 60);
    EXPECT_GE(w.hundredths, 0);
    EXPECT_LE(w.hundredths, 99);
    EXPECT_EQ(w.msInMinute / 1000, w.second);
    EXPECT_EQ(w.msInMinute % 1000 / 10, w.hundredths);
  }
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(ClockTest, MonotonicMillisecondsAdvance) {
  const std::int64_t a = MonotonicMs();
  timespec ts{0, 30000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
  const std::int64_t b = MonotonicMs();
  EXPECT_GE(b - a, 30);
  EXPECT_LT(b - a, 10000);
}

}  // namespace
}  // namespace lotrin::plat
