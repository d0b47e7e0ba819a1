// End-to-end harness: scratch node directories, drop files, a pty run of the
// door read back through libvterm, the clock set with libfaketime.
#include "harness.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "codepage.h"

#ifndef LOTRIN_BINARY
#error "LOTRIN_BINARY must name the built door"
#endif
#ifndef LOTRIN_SOURCE_DIR
#error "LOTRIN_SOURCE_DIR must name the source tree"
#endif

namespace lotrin::e2e {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Upper bound on bytes taken from the pty per drain, so a door that floods
// its output cannot keep a wait from reaching its deadline.
constexpr std::size_t kDrainLimit = 64 * 1024;
// How long Send waits for the door to take input before giving up.
constexpr int kSendTimeoutMs = 10000;
// How long a reaped door's leftover output is waited for when some other
// process still holds the pty open.
constexpr int kAfterExitMs = 50;
// How long a process killed with SIGKILL is waited for.
constexpr int kReapMs = 5000;

// Formats the current errno, so it has to be called before any other library call can overwrite
// that value.
std::string Errno() {
  return std::strerror(errno);
}

// A negative ms counts as zero, which gives a deadline that has already been reached. The steady
// clock keeps waits independent of changes to the wall clock.
SteadyClock::time_point Deadline(int ms) {
  return SteadyClock::now() + std::chrono::milliseconds(std::max(ms, 0));
}

// Milliseconds left, never negative, so a result can go straight to poll without turning into its
// "wait for ever" value. Part milliseconds are cut off: 0.9 ms left reads as 0. The cap of 1 << 30
// keeps a distant deadline inside an int.
int Remaining(SteadyClock::time_point deadline) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  if (left <= 0) return 0;
  return static_cast<int>(std::min<long long>(left, 1 << 30));
}

// Repeats write until all bytes are out, since one call may take only part of them. It is meant
// for blocking descriptors: EAGAIN would count as a failure here, and WriteMaster is the one that
// handles a full non-blocking descriptor.
bool WriteAllFd(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies in chunks of up to 64 KiB and returns false on any failure, including one that only shows
// at close. A failure after the target was opened leaves a partial file behind.
bool CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  char buf[65536];
  for (;;) {
    ssize_t n = read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Zero is end of file and means success; a negative count is a read error.
      ok = n == 0;
      break;
    }
    if (!WriteAllFd(out, buf, static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  // The mode given to open is filtered by the umask; the door must be
  // executable whatever the umask.
  if (fchmod(out, mode) != 0) ok = false;
  if (close(out) != 0) ok = false;
  close(in);
  return ok;
}

bool CellInRange(int row1, int col1) {
  return row1 >= 1 && row1 <= kRows && col1 >= 1 && col1 <= kCols;
}

// Replaces the value in place when the key exists, so a key set only through here appears once in
// the environment. DoorEnv relies on this for letting later settings win over earlier ones.
void SetEnv(EnvList& env, const std::string& key, const std::string& value) {
  for (auto& kv : env) {
    if (kv.first == key) {
      kv.second = value;
      return;
    }
  }
  env.emplace_back(key, value);
}

void UnsetEnv(EnvList& env, const std::string& key) {
  env.erase(std::remove_if(env.begin(), env.end(), [&](const auto& kv) { return kv.first == key; }),
            env.end());
}

// Writes a length byte followed by the characters, cut to max. The replace swaps len bytes for len
// bytes, so the record keeps its size and later fields do not move. For "ABC" with max 35 the
// bytes are 3, 'A', 'B', 'C'; the rest of the field stays as it was. The record must already reach
// past the field.
void PutPascal(std::string& rec, std::size_t at, std::size_t max, const std::string& s) {
  std::size_t len = std::min(s.size(), max);
  rec[at] = static_cast<char>(len);
  rec.replace(at + 1, len, s, 0, len);
}

// Stores the low byte first: 300 is 0x012C and becomes 0x2C, 0x01. Only the low 16 bits are kept,
// so -1 becomes 0xFF, 0xFF, which GetWord reads back as -1.
void PutWord(std::string& rec, std::size_t at, int value) {
  auto v = static_cast<uint16_t>(value);
  rec[at] = static_cast<char>(v & 0xFF);
  rec[at + 1] = static_cast<char>(v >> 8);
}

// Reads a signed little-endian word. A record too short to hold it fails the test and gives 0
// instead of reading past the end.
int16_t GetWord(const std::string& rec, std::size_t at) {
  if (rec.size() < at + 2) {
    ADD_FAILURE() << "EXITINFO record of " << rec.size() << " bytes has no word at " << at;
    return 0;
  }
  // The step through unsigned char matters: where char is signed, a byte such as 0xFF would
  // otherwise be sign-extended and spill into the other half of the word.
  auto lo = static_cast<uint16_t>(static_cast<unsigned char>(rec[at]));
  auto hi = static_cast<uint16_t>(static_cast<unsigned char>(rec[at + 1]));
  return static_cast<int16_t>(static_cast<uint16_t>(lo | (hi << 8)));
}

// Feeds bytes read from the pty to the terminal; what the terminal answers
// is queued for the door (sent by FlushReplies, outside of any drain).
void FeedTerminal(Door* d, const char* buf, std::size_t n) {
  // The raw log takes the bytes as the door sent them, before telnet commands are stripped or
  // characters converted.
  d->raw.append(buf, n);
  std::string shown;
  // With none of the three modes on, the bytes go to the terminal untouched and the copy into
  // shown is skipped.
  if (d->cp437 || d->telnetClient || d->bbsTerminal) {
    for (std::size_t i = 0; i < n; ++i) {
      auto b = static_cast<unsigned char>(buf[i]);
      if (d->telnetClient) {
        // 0 data, 1 after IAC, 2 option byte, 3 in SB, 4 IAC in SB
        int& ph = d->telnetPhase;
        if (ph == 1) {
          ph = b == 255 ? 0 : (b >= 251 && b <= 254) ? 2 : b == 250 ? 3 : 0;
          if (b != 255) continue;
        } else if (ph == 2) {
          ph = 0;
          continue;
        } else if (ph == 3) {
          if (b == 255) ph = 4;
          continue;
        } else if (ph == 4) {
          // Inside a subnegotiation only 255 followed by 240 ends it. Any other byte after 255, a
          // doubled 255 included, goes back to skipping.
          ph = b == 240 ? 0 : 3;
          continue;
        } else if (b == 255) {
          ph = 1;
          continue;
        }
      }
      // High bytes and most control codes become glyphs, as a DOS screen shows them. ESC, CR, LF,
      // backspace, bell, form feed and NUL keep their control meaning; tab is not among them, so
      // it is drawn as a glyph.
      if (d->cp437 && (b >= 0x80 || (b != 0x1b && b < 0x20 && b != '\r' && b != '\n' && b != '\b' &&
                                     b != 7 && b != 12 && b != 0))) {
        PutUtf8(shown, Cp437Glyph(b));
      } else if (d->cp437 && b == 12) {
        shown += "\x1b[2J\x1b[H";  // a BBS terminal clears on form feed
      } else {
        shown += static_cast<char>(b);
      }
      if (d->bbsTerminal) {
        static const char kClear[] = "\x1b[2J";
        // Matches the clear sequence one byte at a time, with progress kept in the Door so that a
        // sequence split between reads is still found. On a mismatch an ESC counts as the first
        // byte of a new attempt, and anything else starts from nothing.
        d->clearMatch = (b == static_cast<unsigned char>(kClear[d->clearMatch]))
                            ? d->clearMatch + 1
                            : (b == 0x1b ? 1 : 0);
        if (d->clearMatch == 4) {
          // The standard erase sequence leaves the cursor where it is, so a home sequence is added
          // to give the behaviour of a BBS terminal.
          shown += "\x1b[H";
          d->clearMatch = 0;
        }
      }
    }
    buf = shown.data();
    n = shown.size();
  }
  FeedVterm(d->vt, d->vtIn, buf, n);
  char reply[256];
  // The terminal's answers are taken out even when they are not wanted; otherwise they would pile
  // up in its output buffer. Only with answerQueries set are they queued for the door.
  while (vterm_output_get_buffer_current(d->vt) > 0) {
    std::size_t rn = vterm_output_read(d->vt, reply, sizeof reply);
    if (rn == 0) break;
    if (d->answerQueries) d->pendingReplies.append(reply, rn);
  }
}

// Writes bytes to the pty master. With drain set, the door's output is read
// while the pty is full, so a door blocked on its own output can go on
// taking input; replies of the terminal are written without draining (they
// are written from inside a drain).
bool WriteMaster(Door* d, const char* data, std::size_t len, bool drain) {
  // One deadline covers the whole buffer; progress on part of it does not extend the time.
  auto deadline = Deadline(kSendTimeoutMs);
  // With a pair of pipes the caller writes to one descriptor and reads from another. For a pty or
  // a socket both directions use master.
  const int out = d->writeFd >= 0 ? d->writeFd : d->master;
  while (len > 0) {
    ssize_t n = write(out, data, len);
    if (n > 0) {
      data += n;
      len -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return false;  // EIO: the door's side is gone
    int left = Remaining(deadline);
    if (left == 0) {
      ADD_FAILURE() << "the door took no input for " << kSendTimeoutMs << " ms; " << len
                    << " bytes not sent";
      return false;
    }
    // Once the output has ended there is nothing to read, and polling for input would only report
    // the hang-up over and over.
    bool withInput = drain && !d->outputEnded;
    const bool sameFd = out == d->master;
    // When one descriptor serves both directions, a single entry asks for both events; with pipes
    // the second entry watches the reading side.
    pollfd fds[2] = {{out, static_cast<short>(POLLOUT | (withInput && sameFd ? POLLIN : 0)), 0},
                     {d->master, POLLIN, 0}};
    int r = poll(fds, withInput && !sameFd ? 2 : 1, left);
    // Copies the result into the second entry, so that the code below can look in one place for
    // both layouts.
    if (sameFd && withInput) fds[1].revents = fds[0].revents & (POLLIN | POLLHUP);
    if (r < 0 && errno != EINTR) {
      ADD_FAILURE() << "poll on the pty: " << Errno();
      return false;
    }
    // A timeout or an interrupted poll goes round again: write gets another try, and the deadline
    // check above ends the wait.
    if (r <= 0) continue;
    pollfd p = fds[0];
    if (withInput && (fds[1].revents & (POLLIN | POLLHUP))) {
      // One chunk; the loop comes back here while the pty stays full.
      char buf[4096];
      ssize_t got = read(d->master, buf, sizeof buf);
      if (got > 0) {
        // FeedTerminal is used instead of Feed, because Feed would write the replies at once, in
        // the middle of the bytes being sent here. They stay queued until Send calls FlushReplies.
        FeedTerminal(d, buf, static_cast<std::size_t>(got));
      } else if (got == 0 || (got < 0 && (errno == EIO || errno == ECONNRESET))) {
        d->outputEnded = true;
      }
    } else if ((p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLOUT)) {
      return false;
    }
  }
  return true;
}

// Empties the queue before writing. Replies that cannot be written are dropped, since the result
// of WriteMaster is not looked at and the bytes are not put back.
void FlushReplies(Door* d) {
  if (d->pendingReplies.empty()) return;
  std::string out;
  out.swap(d->pendingReplies);
  WriteMaster(d, out.data(), out.size(), false);
}

// Feeds bytes read from the pty to the terminal and sends back what the
// terminal answers (cursor position reports and the like).
void Feed(Door* d, const char* buf, std::size_t n) {
  FeedTerminal(d, buf, n);
  FlushReplies(d);
}

// Reads what is in the pty now. 1: got data; 0: nothing there; -1: output
// ended (and nothing read this time).
int Drain(Door* d) {
  // Needs a non-blocking master: the loop ends on EAGAIN, and a blocking read would hang there
  // once the output ran dry.
  if (d->outputEnded) return -1;
  char buf[4096];
  std::size_t total = 0;
  while (total < kDrainLimit) {
    ssize_t n = read(d->master, buf, sizeof buf);
    if (n > 0) {
      Feed(d, buf, static_cast<std::size_t>(n));
      total += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // EIO: every slave descriptor is closed; ECONNRESET: a socket closed
    // by the door with keys still unread.
    if (n < 0 && errno != EIO && errno != ECONNRESET) {
      ADD_FAILURE() << "read from the caller's side: " << Errno();
    }
    // Reached on end of file (a read of 0, as pipes and sockets give), on EIO or ECONNRESET, and
    // on an unexpected error that has already failed the test. The flag is final: later calls
    // return -1 without reading.
    d->outputEnded = true;
    break;
  }
  // Data wins over the end: if the last bytes and the hang-up come in the same call, the result is
  // 1 and only the next call gives -1.
  if (total > 0) return 1;
  return d->outputEnded ? -1 : 0;
}

// Waits up to timeoutMs for output and reads it; the result as for Drain.
int PumpOnce(Door* d, int timeoutMs) {
  if (d->outputEnded) return -1;
  // The other screen of the same door is read too, so that the door never
  // blocks on a terminal nobody reads.
  Door* w = (d->watcher != nullptr && !d->watcher->outputEnded) ? d->watcher : nullptr;
  // A negative descriptor is ignored by poll, so the second entry is harmless when there is no
  // watcher to read.
  pollfd fds[2] = {{d->master, POLLIN, 0}, {w ? w->master : -1, POLLIN, 0}};
  int r = poll(fds, w ? 2 : 1, timeoutMs);
  if (r > 0 && w != nullptr && fds[1].revents != 0) Drain(w);
  const pollfd& p = fds[0];
  // Only the watcher had something. To the caller this is the same as no output, and its own
  // deadline decides whether to wait again.
  if (r > 0 && p.revents == 0) return 0;
  if (r < 0) {
    if (errno == EINTR) return 0;
    ADD_FAILURE() << "poll on the pty: " << Errno();
    d->outputEnded = true;
    return -1;
  }
  if (r == 0) return 0;
  return Drain(d);
}

// Reads output until pred holds, the time is up or the output ends. The test comes before the
// check for ended output, so text in the door's last bytes still counts. A timeout of 0 tests the
// screen as it stands and reads nothing.
template <typename Pred>
bool WaitFor(Door* d, int timeoutMs, Pred pred) {
  if (d == nullptr) return false;
  auto deadline = Deadline(timeoutMs);
  for (;;) {
    if (pred()) return true;
    if (d->outputEnded) return false;
    int left = Remaining(deadline);
    if (left == 0) return false;
    PumpOnce(d, left);
  }
}

// Turns a wait status into one number in the manner of a shell: exit code 3 gives 3, death by
// SIGKILL (9) gives 137. The raw status is not kept.
void RecordStatus(Door* d, int status) {
  d->exited = true;
  if (WIFEXITED(status)) {
    d->exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    d->exitStatus = 128 + WTERMSIG(status);
  } else {
    d->exitStatus = -1;
  }
}

// Reaps the door if it has exited. With block set, waits up to kReapMs (used
// after SIGKILL).
bool Reap(Door* d, bool block) {
  if (d->exited) return true;
  if (block && d->pidfd >= 0) {
    // A pidfd becomes readable when the process ends, which gives a wait with a time limit;
    // waitpid itself has none.
    pollfd p{d->pidfd, POLLIN, 0};
    auto deadline = Deadline(kReapMs);
    for (;;) {
      int r = poll(&p, 1, Remaining(deadline));
      if (r < 0 && errno == EINTR) continue;
      break;
    }
  }
  int status = 0;
  for (;;) {
    // Blocks only when a blocking call was asked for and there is no pidfd to wait on; that wait
    // has no time limit. In the other cases a process still running gives 0 and Reap returns
    // false.
    pid_t r = waitpid(d->pid, &status, block && d->pidfd < 0 ? 0 : WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r == d->pid) {
      RecordStatus(d, status);
      return true;
    }
    if (r < 0) {
      ADD_FAILURE() << "waitpid " << d->pid << ": " << Errno();
      // A failed waitpid is recorded as an exit with status -1, so the waiting loops end instead
      // of asking again for a child that cannot be collected.
      d->exited = true;
      d->exitStatus = -1;
      return true;
    }
    return false;
  }
}

// After the door is reaped: read what it left in the pty. Ends at once when
// the last slave descriptor is closed (EIO after the data); waits a moment
// for stragglers when another process still holds the slave.
void DrainAfterExit(Door* d) {
  while (!d->outputEnded) {
    // Goes on only while data keeps coming. A result of 0 means kAfterExitMs passed without
    // output, and -1 means the output ended.
    if (PumpOnce(d, kAfterExitMs) != 1) break;
  }
}

void KillGroup(Door* d) {
  // The door is the leader of its own session and process group (forkpty).
  // Only while it is not reaped is its pid surely still that group.
  if (d->exited || d->pid <= 0) return;
  kill(-d->pid, SIGKILL);
  // The second kill covers a child that has not yet become the leader of its group, in which case
  // the negative pid names no group.
  kill(d->pid, SIGKILL);
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------

NodeDir MakeNode() {
  // Builds one scratch tree per call: a root with a random name, door/ for the program with its
  // data files, and node/ as the working directory. If the root cannot be made, the test fails and
  // a node with empty paths is returned.
  NodeDir node;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  std::string templ = base + "/lotrin-e2e-XXXXXX";
  // mkdtemp replaces the X characters in the buffer it is given, so it needs a writable,
  // null-terminated copy of the template.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp " << templ << ": " << Errno();
    return node;
  }
  node.root = buf.data();
  node.doorDir = node.root + "/door/";
  node.nodeDir = node.root + "/node/";
  for (const std::string& dir : {node.doorDir, node.nodeDir}) {
    if (mkdir(dir.c_str(), 0755) != 0) ADD_FAILURE() << "mkdir " << dir << ": " << Errno();
  }

  std::string door = node.doorDir + "lotrin";
  // A hard link costs no copying but cannot cross file systems, so a real copy is the fallback
  // when linking fails.
  if (link(LOTRIN_BINARY, door.c_str()) != 0 && !CopyFile(LOTRIN_BINARY, door, 0755)) {
    ADD_FAILURE() << "cannot put the door " << LOTRIN_BINARY << " into " << door << ": " << Errno();
  }
  // The door may rewrite its own files (the date file): copies, never links
  // into the source tree.
  for (const char* name : {"Lotrin.ANS", "Lotrin.ASC", "Lotrin.Hlp", "Lotrin.DTE"}) {
    std::string from = std::string(LOTRIN_SOURCE_DIR) + "/data/" + name;
    // A data file absent from the source tree is skipped without failing the test; only a file
    // that exists and cannot be copied is an error.
    if (access(from.c_str(), F_OK) != 0) continue;
    if (!CopyFile(from, node.doorDir + name, 0644)) {
      ADD_FAILURE() << "cannot copy " << from << ": " << Errno();
    }
  }
  return node;
}

void RemoveNode(const NodeDir& node) {
  // Only ever a tree this harness made.
  if (node.root.find("/lotrin-e2e-") == std::string::npos) return;
  // Setting this variable, even to an empty value, leaves the tree on disk for inspection after
  // the run.
  if (std::getenv("LOTRIN_KEEP_NODES") != nullptr) {
    std::fprintf(stderr, "[e2e] kept node directory %s\n", node.root.c_str());
    return;
  }
  std::error_code ec;
  std::filesystem::remove_all(node.root, ec);
  if (ec) ADD_FAILURE() << "remove " << node.root << ": " << ec.message();
}

// Returns the whole file as bytes. An error fails the test without stopping it and returns what
// was read so far, which is empty if the open failed.
std::string ReadFile(const std::string& path) {
  std::string out;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "open " << path << ": " << Errno();
    return out;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ADD_FAILURE() << "read " << path << ": " << Errno();
      break;
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  close(fd);
  return out;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << "create " << path << ": " << Errno();
    return;
  }
  if (!WriteAllFd(fd, bytes.data(), bytes.size())) {
    ADD_FAILURE() << "write " << path << ": " << Errno();
  }
  if (close(fd) != 0) ADD_FAILURE() << "close " << path << ": " << Errno();
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a symbolic link whose target is missing still counts as
  // existing.
  return lstat(path.c_str(), &st) == 0;
}

void WriteSparseFile(const std::string& path, off_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << "create " << path << ": " << Errno();
    return;
  }
  // Setting the length without writing gives a file of the wanted size that reads as zeros and
  // takes almost no disk space where the file system supports holes.
  if (ftruncate(fd, size) != 0) ADD_FAILURE() << "ftruncate " << path << ": " << Errno();
  if (close(fd) != 0) ADD_FAILURE() << "close " << path << ": " << Errno();
}

// Makes path a link to an endless source of zero bytes. An ordinary user gets a link to the
// system's device. Root gets a link to a device node inside the scratch tree, so that changes made
// through the link, such as to its mode, do not reach /dev/zero itself.
void LinkToZeroDevice(const std::string& path, const std::string& root) {
  std::string device = "/dev/zero";
  if (geteuid() == 0) {
    device = root + "/zero";
    // Character device 1:5 is the zero device on Linux. EEXIST is accepted so that a second link
    // in the same tree can use the node made for the first.
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)) != 0 && errno != EEXIST) {
      ADD_FAILURE() << "mknod " << device << ": " << Errno();
    }
  }
  if (symlink(device.c_str(), path.c_str()) != 0) {
    ADD_FAILURE() << "symlink " << path << ": " << Errno();
  }
}

// Splits at LF and drops one CR before it. "a\r\n\r\nb" gives "a", "" and "b". A final LF adds no
// empty line after it, and a last line without LF is kept as it is, with any CR at its end.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t lf = bytes.find('\n', start);
    if (lf == std::string::npos) {
      out.push_back(bytes.substr(start));
      break;
    }
    // The test lf > start keeps the look at the previous byte inside the current line, and inside
    // the string when the very first byte is an LF.
    std::size_t end = (lf > start && bytes[lf - 1] == '\r') ? lf - 1 : lf;
    out.push_back(bytes.substr(start, end - start));
    start = lf + 1;
  }
  return out;
}

std::string DorinfoText(const Dorinfo& d) {
  std::string out;
  // The order of the pointers is the order of the lines in the drop file, where a field is known
  // only by its position. The last line gets its line ending too.
  for (const std::string* field :
       {&d.bbs, &d.sysopFirst, &d.sysopLast, &d.port, &d.baud, &d.unused, &d.first, &d.last,
        &d.city, &d.graphics, &d.security, &d.minutes}) {
    out += *field;
    out += d.eol;
  }
  return out;
}

std::string ExitInfoBytes(const ExitInfo& e) {
  // The record has a fixed size and starts out as zeros, so bytes that no field below sets are
  // zero. The helpers write in place and must not change its length.
  std::string rec(kExitInfoSize, '\0');
  PutPascal(rec, kExitUserNameAt, kExitUserNameMax, e.userName);
  for (std::size_t i = 0; i < 4; ++i) rec[kExitFlagsAt + i] = static_cast<char>(e.flags[i]);
  PutWord(rec, kExitElapsedAt, e.elapsed);
  rec[kExitEventStatusAt] = static_cast<char>(e.eventStatus);
  PutPascal(rec, kExitEventTimeAt, kExitEventTimeMax, e.eventTime);
  rec[kExitEventForcedAt] = static_cast<char>(e.eventForced);
  PutWord(rec, kExitTmLimitAt, e.tmLimit);
  return rec;
}

int16_t ExitElapsed(const std::string& bytes) {
  return GetWord(bytes, kExitElapsedAt);
}
int16_t ExitTmLimit(const std::string& bytes) {
  return GetWord(bytes, kExitTmLimitAt);
}

std::string FakeTimeLibrary() {
  const char* own = std::getenv("LOTRIN_FAKETIME_LIB");
  // The variable counts only if it names a readable file; otherwise the search goes on through the
  // usual places, and the first readable one wins. An empty result means none was found.
  if (own != nullptr && *own != '\0' && access(own, R_OK) == 0) return own;
  static const char* const kPlaces[] = {
      "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/i386-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib/arm-linux-gnueabihf/faketime/libfaketime.so.1",
      "/usr/lib/riscv64-linux-gnu/faketime/libfaketime.so.1",
      "/usr/lib64/faketime/libfaketime.so.1",
      "/usr/lib/faketime/libfaketime.so.1",
      "/usr/local/lib/faketime/libfaketime.so.1",
      "/usr/local/lib/libfaketime.so.1",
      "/usr/lib/libfaketime.so.1",
  };
  for (const char* p : kPlaces) {
    if (access(p, R_OK) == 0) return p;
  }
  return {};
}

// Builds the FAKETIME value. A plain time stands still, while a leading "@" makes the clock start
// there and run on. With start "2024-01-01 12:00:00" and speed 2 the result is "@2024-01-01
// 12:00:00 x2"; at speed 1 the factor is left out, and a frozen clock ignores the speed.
std::string FakeTimeSpec(const Clock& clock) {
  if (clock.frozen) return clock.start;
  std::string spec = "@" + clock.start;
  if (clock.speed != 1.0) {
    char buf[32];
    std::snprintf(buf, sizeof buf, " x%g", clock.speed);
    spec += buf;
  }
  return spec;
}

namespace {

// Whatever the test process set, the door starts with default signal
// handling and nothing blocked. Called in the child between fork and exec.
void ResetSignalsInChild() {
  // Ignored signals and the blocked mask both survive exec, which is why they are reset by hand.
  // The results are not checked, as some numbers in the range cannot be changed.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Everything exec needs, built before the fork: after it the child only
// makes system calls.
struct ExecVectors {
  // envp points into these strings, so the struct must live until exec, and a copy of it would
  // still point into the original. argv points into the caller's prog and args, which have to stay
  // alive and unchanged as well.
  std::vector<std::string> strings;
  std::vector<char*> envp, argv;
};

ExecVectors MakeExecVectors(std::string& prog, std::vector<std::string>& args, const EnvList& env) {
  ExecVectors v;
  v.strings.reserve(env.size());
  for (const auto& [key, value] : env) v.strings.push_back(key + "=" + value);
  // The pointers are taken only after the last string is in place, because a vector that grows
  // moves its strings. The null entries added below mark where the arrays end for execve.
  for (auto& s : v.strings) v.envp.push_back(s.data());
  v.envp.push_back(nullptr);
  v.argv.push_back(prog.data());
  for (auto& a : args) v.argv.push_back(a.data());
  v.argv.push_back(nullptr);
  return v;
}

// libfaketime gives each process it is loaded into a clock in shared
// memory (/dev/shm/faketime_shm_PID and sem.faketime_sem_PID), made only if
// no such pair exists and removed when the process exits. A process the
// tests kill leaves its pair behind, and a later process with the same pid
// then cannot start ("shm_open failed: File exists"). The pairs of pids
// that are gone are removed before each start.
void RemoveStaleClockSegments() {
  DIR* d = opendir("/dev/shm");
  if (d == nullptr) return;
  while (const dirent* e = readdir(d)) {
    const std::string_view name = e->d_name;
    for (const std::string_view prefix : {"faketime_shm_", "sem.faketime_sem_"}) {
      if (name.substr(0, prefix.size()) != prefix) continue;
      const std::string digits(name.substr(prefix.size()));
      // Only names with nothing but digits after the prefix are considered: "faketime_shm_123"
      // gives pid 123, and anything else is left alone.
      if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
      const long pid = std::strtol(digits.c_str(), nullptr, 10);
      // Signal 0 sends nothing and only asks whether the pid exists. ESRCH is the one answer that
      // proves it gone; a process of another user gives EPERM and keeps its files. The test pid >
      // 0 matters because kill gives zero and negative numbers the meaning of process groups.
      if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
        static_cast<void>(unlink(("/dev/shm/" + std::string(name)).c_str()));
      }
    }
  }
  closedir(d);
}

// The environment of a door run: a clean minimal one, the clock, then the
// test's own variables (an empty value removes one).
EnvList DoorEnv(const NodeDir& node, const Clock& clock, EnvList extraEnv) {
  RemoveStaleClockSegments();
  const char* path = std::getenv("PATH");
  EnvList env = {
      {"PATH", (path != nullptr && *path != '\0') ? path : "/usr/local/bin:/usr/bin:/bin"},
      {"HOME", node.root},
      {"TERM", "xterm-256color"},
      {"TZ", "UTC"},
      {"LANG", "C.UTF-8"},
  };
  std::string lib = FakeTimeLibrary();
  if (lib.empty()) {
    ADD_FAILURE() << "libfaketime not found (apt-get install -y faketime libfaketime); the run "
                     "uses the real clock";
  } else {
    SetEnv(env, "LD_PRELOAD", lib);
  }
  std::string spec = FakeTimeSpec(clock);
  if (clock.timestampFile.empty()) {
    SetEnv(env, "FAKETIME", spec);
  } else {
    // With a timestamp file the time comes from the file instead of the environment. It must exist
    // before the door starts, and with caching off a test can rewrite it to move the clock of a
    // running door.
    WriteFile(clock.timestampFile, spec + "\n");
    SetEnv(env, "FAKETIME_TIMESTAMP_FILE", clock.timestampFile);
    SetEnv(env, "FAKETIME_NO_CACHE", "1");
  }
  // A frozen clock would otherwise stop the monotonic clock as well, and timeouts in the door that
  // are measured with it would never run out.
  if (clock.frozen) SetEnv(env, "FAKETIME_DONT_FAKE_MONOTONIC", "1");
  // A sanitizer build refuses a library preloaded before its runtime, and
  // leak checking trips over the preload's own allocations.
  SetEnv(env, "ASAN_OPTIONS", "verify_asan_link_order=0:detect_leaks=0");
  // These come last, so a test can replace or remove anything set above, the clock and the preload
  // included.
  for (const auto& [key, value] : extraEnv) {
    if (value.empty()) {
      UnsetEnv(env, key);
    } else {
      SetEnv(env, key, value);
    }
  }

  return env;
}

}  // namespace

Door* StartDoor(const NodeDir& node, std::vector<std::string> args, const Clock& clock,
                EnvList extraEnv, const std::string& program, const ChildLimits& limits) {
  std::string prog = program.empty() ? node.doorDir + "lotrin" : program;

  EnvList env = DoorEnv(node, clock, std::move(extraEnv));

  // Everything the child needs is built before the fork: after it the child
  // only makes system calls.
  ExecVectors ev = MakeExecVectors(prog, args, env);
  char** const envpData = ev.envp.data();
  char** const argvData = ev.argv.data();
  std::string dir = node.nodeDir;
  static const char kChdirFailed[] = "e2e harness: chdir to the node directory failed\r\n";
  static const char kExecFailed[] = "e2e harness: exec failed\r\n";
  static const char kLimitFailed[] = "e2e harness: setrlimit failed\r\n";
  rlimit fileSize{};
  fileSize.rlim_cur = limits.fileSize < 0 ? RLIM_INFINITY : static_cast<rlim_t>(limits.fileSize);
  // This is only the starting value. The child replaces it with its current hard limit, as raising
  // that limit would need privileges.
  fileSize.rlim_max = RLIM_INFINITY;

  winsize ws{};
  ws.ws_row = kRows;
  ws.ws_col = kCols;
  int master = -1;
  // The child gets the slave side as its controlling terminal and as stdin, stdout and stderr,
  // with the window size already set before the door can ask for it.
  pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid < 0) {
    ADD_FAILURE() << "forkpty: " << Errno();
    return nullptr;
  }
  if (pid == 0) {
    ResetSignalsInChild();
    if (chdir(dir.c_str()) != 0) {
      if (write(STDERR_FILENO, kChdirFailed, sizeof kChdirFailed - 1) < 0) _exit(126);
      // Failure before exec gives status 126 and failed exec 127, whether or not the message could
      // be written. _exit is used because exit would run the test process's own exit handlers and
      // flush its copied stdio buffers in the child.
      _exit(126);
    }
    if (limits.fileSize >= 0) {
      // The hard limit stays: the soft one is the limit that counts.
      rlimit now{};
      if (getrlimit(RLIMIT_FSIZE, &now) == 0) fileSize.rlim_max = now.rlim_max;
      if (setrlimit(RLIMIT_FSIZE, &fileSize) != 0) {
        if (write(STDERR_FILENO, kLimitFailed, sizeof kLimitFailed - 1) < 0) _exit(126);
        _exit(126);
      }
    }
    execve(prog.c_str(), argvData, envpData);
    if (write(STDERR_FILENO, kExecFailed, sizeof kExecFailed - 1) < 0) _exit(127);
    _exit(127);
  }

  Door* d = new Door;
  d->pid = pid;
  d->master = master;
  int flags = fcntl(master, F_GETFL);
  // Drain reads until EAGAIN and WriteMaster waits with poll, so both depend on the master never
  // blocking.
  if (flags < 0 || fcntl(master, F_SETFL, flags | O_NONBLOCK) != 0) {
    ADD_FAILURE() << "cannot make the pty non-blocking: " << Errno();
  }
  // Later doors of the same test must not inherit this pty: a second copy of
  // the master hides the hang-up from this door.
  if (fcntl(master, F_SETFD, FD_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot set close-on-exec on the pty: " << Errno();
  }
#ifdef SYS_pidfd_open
  d->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  // Without a pidfd the waiting functions fall back to asking with waitpid in short slices.
  if (d->pidfd < 0) d->pidfd = -1;
#endif
  d->vt = vterm_new(kRows, kCols);
  // The terminal is always fed UTF-8. Output in code page 437 is converted by FeedTerminal before
  // it gets here.
  vterm_set_utf8(d->vt, 1);
  d->screen = vterm_obtain_screen(d->vt);
  vterm_screen_reset(d->screen, 1);
  return d;
}

// Reads output for the whole of ms, however much arrives, and returns early with false only when
// the output ends. The loop runs at least once, so 0 ms still takes what is already waiting.
bool Pump(Door* d, int ms) {
  if (d == nullptr) return false;
  auto deadline = Deadline(ms);
  do {
    if (PumpOnce(d, Remaining(deadline)) < 0) return false;
  } while (Remaining(deadline) > 0);
  return !d->outputEnded;
}

bool WaitText(Door* d, const std::string& utf8, int timeoutMs) {
  return WaitFor(d, timeoutMs, [&] {
    std::string all;
    // Rows are joined at full width with nothing between them, so text that wraps from the last
    // column to the next row is found as one piece.
    for (int r = 1; r <= kRows; ++r) all += Row(d, r);
    return all.find(utf8) != std::string::npos;
  });
}

bool WaitRow(Door* d, int row1, const std::string& text, int timeoutMs) {
  return WaitFor(d, timeoutMs, [&] { return Row(d, row1).find(text) != std::string::npos; });
}

// Returns one row as UTF-8 at full width, with spaces for empty cells, so the length in bytes can
// be greater than kCols. It reads nothing from the door: the row shows what earlier pumping has
// fed to the terminal.
std::string Row(Door* d, int row1) {
  std::string out;
  if (d == nullptr || !CellInRange(row1, 1)) {
    ADD_FAILURE() << "no row " << row1;
    return out;
  }
  for (int c = 0; c < kCols; ++c) {
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(d->screen, VTermPos{row1 - 1, c}, &cell)) {
      out += ' ';
      continue;
    }
    uint32_t first = cell.chars[0];
    if (first == 0) {
      out += ' ';
      continue;
    }
    if (first == static_cast<uint32_t>(-1)) continue;  // right half of a wide character
    // A cell holds a base character and any combining marks that follow it, and all of them belong
    // in the text.
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
      PutUtf8(out, cell.chars[i]);
    }
  }
  return out;
}

std::string Screen(Door* d) {
  std::string out;
  if (d == nullptr) return out;
  for (int r = 1; r <= kRows; ++r) {
    if (r > 1) out += '\n';
    out += Trimmed(Row(d, r));
  }
  return out;
}

std::string Dump(Door* d) {
  if (d == nullptr) return "(no door)";
  std::string out = "\n";
  for (int r = 1; r <= kRows; ++r) {
    char num[8];
    std::snprintf(num, sizeof num, "%2d|", r);
    out += num;
    out += Trimmed(Row(d, r));
    out += '\n';
  }
  auto [row, col] = Cursor(d);
  out += "cursor " + std::to_string(row) + "," + std::to_string(col);
  if (d->exited) out += ", exited " + std::to_string(d->exitStatus);
  out += '\n';
  return out;
}

CellInfo CellAt(Door* d, int row1, int col1) {
  // These values are returned when the cell cannot be read: a space, default colours, no
  // attributes. For the colours -1 means the terminal's default, -2 a colour that is not from the
  // palette, and 0 or more a palette index.
  CellInfo info{U' ', -1, -1, false, false};
  if (d == nullptr || !CellInRange(row1, col1)) {
    ADD_FAILURE() << "no cell " << row1 << "," << col1;
    return info;
  }
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(d->screen, VTermPos{row1 - 1, col1 - 1}, &cell)) return info;
  if (cell.chars[0] != 0) info.ch = static_cast<char32_t>(cell.chars[0]);
  auto colour = [](const VTermColor& c, bool isBg) {
    // The default test comes first because libvterm marks a default colour with an extra flag on
    // top of its ordinary type; tested later, it could be taken for an index or an RGB colour.
    if (isBg ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
    if (VTERM_COLOR_IS_INDEXED(&c)) return static_cast<int>(c.indexed.idx);
    return -2;
  };
  info.fg = colour(cell.fg, false);
  info.bg = colour(cell.bg, true);
  info.bold = cell.attrs.bold != 0;
  info.blink = cell.attrs.blink != 0;
  return info;
}

std::pair<int, int> Cursor(Door* d) {
  if (d == nullptr) return {0, 0};
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(d->vt), &pos);
  // libvterm counts from 0 while the harness counts rows and columns from 1, so the top left
  // corner is 1,1. That leaves 0,0 free to mean that there is no door.
  return {pos.row + 1, pos.col + 1};
}

bool Send(Door* d, const std::string& bytes) {
  if (d == nullptr) return false;
  bool ok = WriteMaster(d, bytes.data(), bytes.size(), true);
  // Replies gathered while the pty was full go out after the caller's bytes, never between them.
  // The result speaks for those bytes alone, not for the replies.
  FlushReplies(d);
  return ok;
}

bool SendSlow(Door* d, const std::string& bytes, int gapMs) {
  if (d == nullptr) return false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The gap lies between bytes only: 3 bytes have 2 gaps. Output is read during the gap, and if
    // it has ended Pump returns early and Send decides whether the door still takes input.
    if (i > 0) Pump(d, gapMs);
    if (!Send(d, bytes.substr(i, 1))) return false;
  }
  return true;
}

// Waits for the exit while still reading the output, because a door blocked on a full pty would
// never get as far as exiting. A door that outlives the timeout is killed and gives -1.
int WaitExit(Door* d, int timeoutMs) {
  if (d == nullptr) return -1;
  if (d->exited) return d->exitStatus;
  auto deadline = Deadline(timeoutMs);
  for (;;) {
    if (Reap(d, false)) {
      DrainAfterExit(d);
      return d->exitStatus;
    }
    int left = Remaining(deadline);
    if (left == 0) break;
    pollfd fds[3];
    nfds_t n = 0;
    bool watchOutput = !d->outputEnded;
    // After a hang-up the master is left out; poll would report it at once every time and the loop
    // would spin.
    if (watchOutput) fds[n++] = pollfd{d->master, POLLIN, 0};
    if (d->pidfd >= 0) fds[n++] = pollfd{d->pidfd, POLLIN, 0};
    Door* w = (d->watcher != nullptr && !d->watcher->outputEnded) ? d->watcher : nullptr;
    // The place of the watcher depends on which entries came before it: 2 with both output and
    // pidfd, 1 with one of them, 0 with neither.
    const nfds_t watcherAt = n;
    if (w != nullptr) fds[n++] = pollfd{w->master, POLLIN, 0};
    // Without a pidfd the exit is only seen by asking again: short slices.
    int slice = d->pidfd >= 0 ? left : std::min(left, 20);
    int r = poll(n > 0 ? fds : nullptr, n, slice);
    if (r < 0 && errno != EINTR) {
      ADD_FAILURE() << "poll while waiting for the door: " << Errno();
      break;
    }
    if (r > 0 && watchOutput && fds[0].revents != 0) Drain(d);
    if (r > 0 && w != nullptr && fds[watcherAt].revents != 0) Drain(w);
  }
  KillGroup(d);
  Reap(d, true);
  // Reap has just recorded the kill as an exit, normally 137. The status is overwritten with -1 so
  // that a timeout does not look like a door that died by itself, and later calls return the same
  // -1.
  d->timedOut = true;
  d->exitStatus = -1;
  DrainAfterExit(d);
  return -1;
}

bool HasExited(Door* d) {
  return d != nullptr && d->pid > 0 && Reap(d, false);
}

// Waits as WaitExit does but reads nothing, so what the door writes stays unread. A door that
// fills the buffer blocks there and runs into the timeout.
int WaitExitQuiet(Door* d, int timeoutMs) {
  if (d == nullptr) return -1;
  auto deadline = Deadline(timeoutMs);
  while (!Reap(d, false)) {
    int left = Remaining(deadline);
    if (left == 0) {
      KillGroup(d);
      Reap(d, true);
      d->timedOut = true;
      d->exitStatus = -1;
      return -1;
    }
    if (d->pidfd >= 0) {
      pollfd p{d->pidfd, POLLIN, 0};
      poll(&p, 1, left);
    } else {
      poll(nullptr, 0, std::min(left, 20));
    }
  }
  return d->exitStatus;
}

void Signal(Door* d, int sig) {
  // After reaping, the pid may belong to another process, so nothing is sent. The signal goes to
  // the door alone, not to its group as in KillGroup.
  if (d == nullptr || d->exited || d->pid <= 0) return;
  if (kill(d->pid, sig) != 0) ADD_FAILURE() << "kill " << d->pid << ": " << Errno();
}

void CloseDoor(Door* d) {
  if (d == nullptr) return;
  // The process has to be gone before its terminal is taken away. A Door without a process of its
  // own skips this and only gives up its terminal and descriptors.
  if (d->pid > 0 && !Reap(d, false)) {
    KillGroup(d);
    Reap(d, true);
  }
  if (d->vt != nullptr) vterm_free(d->vt);
  if (d->master >= 0) close(d->master);
  // The comparison with master prevents closing one descriptor twice, which could hit an unrelated
  // file that had been given the same number in between.
  if (d->writeFd >= 0 && d->writeFd != d->master) close(d->writeFd);
  if (d->holdFd >= 0) close(d->holdFd);
  if (d->pidfd >= 0) close(d->pidfd);
  delete d;
}

}  // namespace lotrin::e2e

namespace lotrin::e2e {
namespace {

// Wraps an open descriptor in a Door with a terminal but starts no process; a caller that has one
// sets pid afterwards. The Door owns fd from here on, and CloseDoor closes it.
Door* NewScreen(int fd, bool cp437, bool telnet) {
  Door* d = new Door;
  d->master = fd;
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
    ADD_FAILURE() << "O_NONBLOCK: " << Errno();
  if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) ADD_FAILURE() << "FD_CLOEXEC: " << Errno();
  d->cp437 = cp437;
  d->telnetClient = telnet;
  d->vt = vterm_new(kRows, kCols);
  vterm_set_utf8(d->vt, 1);
  d->screen = vterm_obtain_screen(d->vt);
  vterm_screen_reset(d->screen, 1);
  return d;
}

bool OpenPty(int& master, int& slave, std::string& name) {
  winsize ws{};
  ws.ws_row = kRows;
  ws.ws_col = kCols;
  char path[128];
  if (openpty(&master, &slave, path, nullptr, &ws) != 0) {
    ADD_FAILURE() << "openpty: " << Errno();
    return false;
  }
  name = path;
  // Neither side may leak into other children of the test, as an extra copy would keep the line
  // from hanging up. The door gets its slave through dup2, whose copies do not carry this flag.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  return true;
}

// A connected pair of TCP sockets on the loopback: [0] the caller's, [1] the door's.
bool TcpPair(int fds[2], bool small) {
  int lsn = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // No port is set, so the kernel picks a free one at bind, and getsockname then tells which one
  // to connect to.
  if (lsn < 0 || bind(lsn, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(lsn, 1) != 0 ||
      getsockname(lsn, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ADD_FAILURE() << "listen on 127.0.0.1: " << Errno();
    if (lsn >= 0) close(lsn);
    return false;
  }
  fds[0] = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int tiny = 1;  // the kernel makes it its minimum
  // Set before connecting, because the receive window is agreed while the connection is made.
  // Small buffers on both sides let a door that writes to an idle caller block after little
  // output.
  if (small && fds[0] >= 0) setsockopt(fds[0], SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny);
  // One thread can do both ends: the kernel completes the connection into the listen queue, and
  // accept picks it up afterwards.
  if (fds[0] < 0 || connect(fds[0], reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ADD_FAILURE() << "connect: " << Errno();
    close(lsn);
    return false;
  }
  fds[1] = accept4(lsn, nullptr, nullptr, SOCK_CLOEXEC);
  close(lsn);
  if (fds[1] < 0) {
    ADD_FAILURE() << "accept: " << Errno();
    return false;
  }
  if (small) setsockopt(fds[1], SOL_SOCKET, SO_SNDBUF, &tiny, sizeof tiny);
  return true;
}

}  // namespace

Remote StartRemote(const NodeDir& node, std::vector<std::string> args, const RemoteOptions& opt,
                   const Clock& clock, EnvList extraEnv) {
  Remote r;
  // The suffix goes to the door as part of the endpoint and also decides how the caller's screen
  // reads the bytes, so both ends agree. Without "utf8" in it the caller is a code page 437
  // terminal.
  const bool utf8 = opt.suffix.find("utf8") != std::string::npos;
  const bool telnet = opt.suffix.find("telnet") != std::string::npos;
  int callerFd = -1, callerWrite = -1;
  int childIn = -1, childOut = -1, childErr = -1, childLine = -1;
  int sysopMaster = -1, sysopSlave = -1, deviceSlave = -1;
  std::vector<int> parentCloses;
  std::string ttyName;
  r.stderrFile = node.root + "/stderr.txt";
  int errFile = open(r.stderrFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);

  switch (opt.line) {
    case LineSetup::kPty: {
      int m, s;
      if (!OpenPty(m, s, ttyName)) return r;
      callerFd = m;
      childIn = childOut = childErr = s;
      parentCloses.push_back(s);
      // On a pty the door's stderr goes to the terminal like its stdout, so there is no file to
      // point the test to.
      r.stderrFile.clear();
      r.endpoint = opt.suffix.empty() ? "" : "stdio" + opt.suffix;
      break;
    }
    case LineSetup::kSocketPair: {
      int sv[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        ADD_FAILURE() << "socketpair: " << Errno();
        return r;
      }
      callerFd = sv[0];
      childIn = childOut = sv[1];
      childErr = errFile;
      parentCloses.push_back(sv[1]);
      r.endpoint = "stdio" + opt.suffix;
      break;
    }
    case LineSetup::kPipes: {
      int toDoor[2], fromDoor[2];
      if (pipe2(toDoor, O_CLOEXEC) != 0 || pipe2(fromDoor, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << Errno();
        return r;
      }
      callerFd = fromDoor[0];
      callerWrite = toDoor[1];
      // A small pipe makes the door block on unread output soon. The kernel rounds the size up to
      // a whole page.
      if (opt.smallBuffers) fcntl(fromDoor[1], F_SETPIPE_SZ, 4096);
      childIn = toDoor[0];
      childOut = fromDoor[1];
      childErr = errFile;
      parentCloses.push_back(toDoor[0]);
      parentCloses.push_back(fromDoor[1]);
      r.endpoint = "stdio" + opt.suffix;
      break;
    }
    case LineSetup::kTcp: {
      int tp[2];
      if (!TcpPair(tp, opt.smallBuffers)) return r;
      callerFd = tp[0];
      childIn = childOut = devNull;
      childErr = errFile;
      childLine = tp[1];
      parentCloses.push_back(tp[1]);
      // The number must match the descriptor that the child lays the socket onto with dup2 below.
      r.endpoint = "fd:7" + opt.suffix;
      break;
    }
    case LineSetup::kDevicePty: {
      int m, s;
      if (!OpenPty(m, s, ttyName)) return r;
      callerFd = m;
      childIn = childOut = devNull;
      childErr = errFile;
      deviceSlave = s;  // the door opens the slave by its name
      r.endpoint = ttyName + opt.suffix;
      break;
    }
  }
  std::string sysopName;
  if (opt.sysopTty) {
    if (!OpenPty(sysopMaster, sysopSlave, sysopName)) return r;
    // Inserted at the front, so an entry for the same name from the test comes later in DoorEnv
    // and replaces it, or removes it when empty. The endpoint below is handled the same way.
    extraEnv.insert(extraEnv.begin(), {"SYSOP_TTY", sysopName});
  }
  if (!r.endpoint.empty()) extraEnv.insert(extraEnv.begin(), {"FOSSIL_COM1", r.endpoint});
  EnvList env = DoorEnv(node, clock, std::move(extraEnv));

  std::string prog = opt.program.empty() ? node.doorDir + "lotrin" : opt.program;
  ExecVectors ev = MakeExecVectors(prog, args, env);
  char** const envpData = ev.envp.data();
  char** const argvData = ev.argv.data();
  std::string dir = node.nodeDir;
  const bool ctty = opt.line == LineSetup::kPty;

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << Errno();
    return r;
  }
  if (pid == 0) {
    ResetSignalsInChild();
    // A new session makes the child the leader of its own process group, which KillGroup needs. It
    // also has to come before TIOCSCTTY, as only a session leader can take a controlling terminal.
    setsid();
    if (ctty) ioctl(childIn, TIOCSCTTY, 0);
    // Every descriptor moves above the ones it is laid onto first, so that
    // none is overwritten before it is copied.
    int in = fcntl(childIn, F_DUPFD, 100), out = fcntl(childOut, F_DUPFD, 100);
    int err = fcntl(childErr, F_DUPFD, 100);
    int line = childLine >= 0 ? fcntl(childLine, F_DUPFD, 100) : -1;
    if (in < 0 || out < 0 || err < 0 || (childLine >= 0 && line < 0)) _exit(125);
    if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(125);
    if (line >= 0 && dup2(line, 7) < 0) _exit(125);
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(prog.c_str(), argvData, envpData);
    _exit(127);
  }
  // The parent has to give up its copies of the door's ends; while it holds one, the caller's side
  // sees no end of output when the door exits.
  for (int fd : parentCloses) close(fd);
  if (errFile >= 0) close(errFile);
  if (devNull >= 0) close(devNull);

  r.caller = NewScreen(callerFd, !utf8, telnet);
  r.caller->bbsTerminal = true;
  r.caller->pid = pid;
  r.caller->writeFd = callerWrite;
  // Keeping the slave open stops the master from reporting a hang-up before the door has opened
  // the device by name. It also means the door's exit does not end the output, so DrainAfterExit
  // stops after its quiet period instead.
  r.caller->holdFd = deviceSlave;
  // The separate write end needs non-blocking mode of its own, since NewScreen set it only on the
  // reading side.
  if (callerWrite >= 0) fcntl(callerWrite, F_SETFL, fcntl(callerWrite, F_GETFL) | O_NONBLOCK);
#ifdef SYS_pidfd_open
  r.caller->pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (r.caller->pidfd < 0) r.caller->pidfd = -1;
#endif
  if (opt.sysopTty) {
    r.sysop = NewScreen(sysopMaster, false, false);
    r.sysop->holdFd = sysopSlave;
    // Each screen watches the other, so waiting on either one reads both. CloseRemote must undo
    // the links before it frees anything.
    r.caller->watcher = r.sysop;
    r.sysop->watcher = r.caller;
  }
  return r;
}

// Gives a further caller's connection a screen without tying it to a process, so CloseDoor on it
// closes the connection and leaves the door running.
Door* AttachCaller(int fd, bool cp437) {
  Door* d = NewScreen(fd, cp437, false);
  d->bbsTerminal = true;
  return d;
}

// Drops the line as a lost caller would, while the door keeps running and can still be waited for.
// The descriptors become -1 so that CloseDoor does not close them again, and the ended flag keeps
// later waits from polling them.
void HangUpCaller(Door* d) {
  if (d == nullptr) return;
  if (d->writeFd >= 0 && d->writeFd != d->master) close(d->writeFd);
  d->writeFd = -1;
  if (d->master >= 0) close(d->master);
  d->master = -1;
  d->outputEnded = true;
}

void CloseRemote(Remote& r) {
  // Both links are cut first, so that neither Door is left pointing at one already deleted.
  // Clearing the pointers at the end makes a second call do nothing.
  if (r.caller != nullptr) r.caller->watcher = nullptr;
  if (r.sysop != nullptr) r.sysop->watcher = nullptr;
  CloseDoor(r.caller);
  CloseDoor(r.sysop);
  r.caller = r.sysop = nullptr;
}

}  // namespace lotrin::e2e
