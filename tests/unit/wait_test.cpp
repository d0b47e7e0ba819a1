// Writing everything to a descriptor that is slow, full or gone: the writer
// the sysop's terminal and standard error go through.
#include "platform/wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/fd.h"

namespace lotrin::plat {
namespace {

struct Pipe {
  UniqueFd read, write;
};

Pipe NonBlockingPipe() {
  int fds[2];
  EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0);
  return Pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// Reads until `want` bytes came or the writer closed.
std::string Drain(int fd, std::size_t want) {
  std::string got;
  char buf[4096];
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    }
  }
  return got;
}

TEST(WriteAll, AFullDescriptorIsWaitedForNotGivenUp) {
  Pipe p = NonBlockingPipe();
  // Ten times what a pipe holds: the writer meets EAGAIN many times over.
  std::string big;
  for (int i = 0; i < 64 * 1024 * 10; ++i) big += static_cast<char>('a' + i % 26);
  std::string got;
  std::thread reader([&] { got = Drain(p.read.Get(), big.size()); });
  EXPECT_TRUE(WriteAll(p.write.Get(), big, 5000));
  reader.join();
  EXPECT_EQ(got, big);
}

TEST(WriteAll, GoneOrStuckIsFalse) {
  {
    signal(SIGPIPE, SIG_IGN);  // as the door has it
    Pipe p = NonBlockingPipe();
    p.read.Reset();  // nobody will ever read
    EXPECT_FALSE(WriteAll(p.write.Get(), "x"));
  }
  {
    Pipe p = NonBlockingPipe();
    std::string fill(1 << 20, 'x');  // more than the pipe holds, and nobody reads
    EXPECT_FALSE(WriteAll(p.write.Get(), fill, 50));
  }
  EXPECT_FALSE(WriteAll(-1, "x"));
}

TEST(UniqueFdTest, ClosesOnScopeExitAndMovesOwnership) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  {
    UniqueFd a(fds[1]);
    UniqueFd b(std::move(a));
    EXPECT_FALSE(a.Valid());
    EXPECT_EQ(b.Get(), fds[1]);
    EXPECT_NE(fcntl(fds[1], F_GETFD), -1);
  }
  EXPECT_EQ(fcntl(fds[1], F_GETFD), -1) << "closed when its owner went";
}

}  // namespace
}  // namespace lotrin::plat
