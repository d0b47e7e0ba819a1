// The port a DORINFO file's line 4 names, as the kit's start-up and the
// drop-file reader both take it.
#include "bbslink/dropfile.h"

#include <gtest/gtest.h>

namespace lotrin {
namespace {

TEST(DropFileTest, PortOfLineFour) {
  struct Case {
    const char* line;
    int port;
  } cases[] = {
      {"COM0", 0},
      {"COM1", 1},
      {"COM4", 4},
      {"  COM2  ", 2},
      {"COM3:38400,N,8,1", 3},
      {"FOSSILCOM1", 1},  // anywhere in the line
      {"COM2 COM0", 0},   // COM0 is looked for first
      {"COM4COM1", 1},
      {"COM5", kNoPort},
      {"com1", kNoPort},  // upper case only
      {"COM 1", kNoPort},
      {"", kNoPort},
  };
  for (const Case& c : cases) EXPECT_EQ(DorinfoPort(c.line), c.port) << '"' << c.line << '"';
}

}  // namespace
}  // namespace lotrin
