// How the program ends: the first end chooses the process's code, and an
// end raised inside the exit procedure ends the process without changing
// it. A normal end has chosen none, so there the later end's code stands.
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace lotrin::plat {
namespace {

// What the exit procedure does in a case; set before the end begins.
int gInside = 0;
bool gRunError = false;

void EndAgain(void*) {
  if (gRunError) RunError(gInside, __FILE__, __LINE__);
  Halt(gInside);
}

TEST(RuntimeDeathTest, AnEndInsideTheExitProcedureKeepsTheFirstCode) {
  struct Case {
    const char* what;
    int first;
    int inside;
    bool runError;
    int want;
  } cases[] = {
      {"a run-time error, then an exit code", 150, 5, false, 150},
      {"an exit code, then a run-time error", 1, 101, true, 1},
      {"a normal end, then an exit code", 0, 5, false, 5},
      {"a normal end, then a run-time error", 0, 150, true, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gInside = c.inside;
    gRunError = c.runError;
    EXPECT_EXIT(
        {
          SetExitProc(EndAgain, nullptr);
          Halt(c.first);
        },
        ::testing::ExitedWithCode(c.want), "");
  }
}

TEST(RuntimeDeathTest, TheExitProcedureMaySetTheCodeOfANormalEnd) {
  EXPECT_EXIT(
      {
        SetExitProc([](void*) { SetExitCode(5); }, nullptr);
        Halt(0);
      },
      ::testing::ExitedWithCode(5), "");
}

// A restorer that tells it ran, by its letter on stderr.
template <char kLetter>
void Mark(void*) {
  const char text[] = {'[', kLetter, ']', '\0'};
  std::fputs(text, stderr);
}

TEST(RuntimeDeathTest, RestorersRunOnceEachTheLastInstalledFirst) {
  EXPECT_EXIT(
      {
        AddFinalRestorer(Mark<'a'>, nullptr);
        AddFinalRestorer(Mark<'b'>, nullptr);
        AddFinalRestorer(Mark<'a'>, nullptr);
        AddFinalRestorer(Mark<'c'>, nullptr);
        SetExitProc(Mark<'x'>, nullptr);
        Halt(3);
      },
      ::testing::ExitedWithCode(3), "\\[x\\]\\[c\\]\\[b\\]\\[a\\]$");
}

TEST(RuntimeDeathTest, ARestorerWithoutRoomEndsTheProgramAtOnce) {
  EXPECT_DEATH(
      {
        for (Proc p : {Mark<'1'>, Mark<'2'>, Mark<'3'>, Mark<'4'>, Mark<'5'>, Mark<'6'>, Mark<'7'>,
                       Mark<'8'>, Mark<'9'>}) {
          AddFinalRestorer(p, nullptr);
        }
        Halt(0);
      },
      "no room for another final restorer");
}

}  // namespace
}  // namespace lotrin::plat
