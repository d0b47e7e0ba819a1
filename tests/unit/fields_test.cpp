// Little-endian record fields: a field past the end of its record is a
// program fault that names the field and the record before it aborts.
#include "common/fields.h"

#include <gtest/gtest.h>

#include <string>

namespace lotrin {
namespace {

using Rec = Record<10>;

TEST(FieldsDeathTest, AFieldPastTheRecordSaysWhichAndAborts) {
  Rec rec;
  struct Case {
    const char* what;
    void (*touch)(Rec&);
    const char* says;
  } cases[] = {
      {"byte at the end", [](Rec& r) { r.SetU8(10, 1); }, "offset 10, width 1, record size 10"},
      {"word across the end", [](Rec& r) { static_cast<void>(r.U16(9)); },
       "offset 9, width 2, record size 10"},
      {"dword far past", [](Rec& r) { static_cast<void>(r.U32(4000)); },
       "offset 4000, width 4, record size 10"},
      {"string wider than the rest", [](Rec& r) { static_cast<void>(r.Str(2, 8)); },
       "offset 2, width 9, record size 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_DEATH(c.touch(rec), c.says);
  }
  // The last bytes that fit are no fault.
  rec.SetU16(8, 0x1234);
  EXPECT_EQ(rec.U16(8), 0x1234);
  EXPECT_EQ(rec.Str(1, 8), std::string());
}

}  // namespace
}  // namespace lotrin
