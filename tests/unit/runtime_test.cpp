// How the program ends: the first end chooses the process's code, and an
// end raised inside the exit procedure ends the process without changing
// it. A normal end has chosen none, so there the later end's code stands.
#include "platform/runtime.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace lotrin::plat
