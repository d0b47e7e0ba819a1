// A directory without search permission counts as one that cannot be
// entered, for root's children as for anyone (tried as an unprivileged user).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/files.h"
#include "scratch_dir.h"

namespace lotrin::plat {
namespace {

TEST(Directories, WithoutSearchPermissionTheyCannotBeEntered) {
  const fixtures::ScratchDir scratch("enter_", "/tmp");
  ASSERT_TRUE(scratch.Made());
  const char* base = scratch.Path().c_str();
  ASSERT_EQ(chmod(base, 0755), 0);
  const std::string open = std::string(base) + "/open", shut = std::string(base) + "/shut";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(mkdir(shut.c_str(), 0644), 0);  // readable, not searchable
  auto check = [&] {
    return (IsDirectory(shut) ? 1 : 0) | (CanEnter(shut) ? 2 : 0) | (CanEnter(open) ? 4 : 0) |
           (CanEnter(base + std::string("/gone")) ? 8 : 0);
  };
  int got = -1;
  if (geteuid() != 0) {
    got = check();
  } else {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
      _exit(check());
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 99) GTEST_SKIP() << "cannot give up root here";
    got = WEXITSTATUS(status);
  }
  EXPECT_EQ(got, 1 | 4) << "a directory, but not one to enter; the open one can be";
}

}  // namespace
}  // namespace lotrin::plat
