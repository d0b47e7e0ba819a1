// The EXITINFO forms of RemoteAccess 1.10, QuickBBS 2.75 and QuickBBS 2.76,
// mapped to and from the RemoteAccess 2.00 record. Expected bytes are written
// out here at the offsets of the layout tables, never produced by the code
// under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "exitinfo/forms.h"
#include "exitinfo/qbbs.h"
#include "exitinfo/ra110.h"

namespace lotrin {
namespace {

using Bytes = std::vector<std::uint8_t>;
using F = ExitInfoForm;

constexpr std::size_t kNoField = static_cast<std::size_t>(-1);
enum Way { kFwd = 1, kBack = 2, kBoth = 3 };

constexpr std::string_view k40 = "Forty characters of text, exactly forty.";
constexpr std::string_view k48 = "A line of forty-eight characters, to the brim..";
constexpr std::string_view k80 =
    "Eighty characters: the longest text of the record, filled from its first to last";

// A string[N] field as stored: the length byte, then the characters.
Bytes S(std::string_view text) {
  Bytes b(text.size() + 1);
  b[0] = static_cast<std::uint8_t>(text.size());
  std::copy(text.begin(), text.end(), b.begin() + 1);
  return b;
}

// A length byte followed by n copies of c.
Bytes Over(std::uint8_t length, std::size_t n, char c) {
  Bytes b(n + 1, static_cast<std::uint8_t>(c));
  b[0] = length;
  return b;
}

// n bytes counting up from first.
Bytes Seq(std::size_t n, std::uint8_t first) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
  return b;
}

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(gen());
  return b;
}

std::string TwoDigits(int i) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02d", i);
  return buf;
}

void Put(Bytes& r, std::size_t off, const Bytes& b) {
  ASSERT_LE(off + b.size(), r.size()) << off;
  std::copy(b.begin(), b.end(), r.begin() + static_cast<std::ptrdiff_t>(off));
}

// The first differing offsets, or "" when the records are equal.
std::string Diff(const Bytes& got, const Bytes& want) {
  if (got.size() != want.size()) return "size " + std::to_string(got.size());
  std::string out;
  int shown = 0;
  for (std::size_t i = 0; i < got.size() && shown < 8; ++i) {
    if (got[i] == want[i]) continue;
    char buf[48];
    std::snprintf(buf, sizeof buf, "@%zu got %02X want %02X; ", i, got[i], want[i]);
    out += buf;
    ++shown;
  }
  return out;
}

Bytes Forward(F form, const Bytes& old) {
  ExitInfoRa200 now;
  EXPECT_TRUE(ExitInfoToRa200(form, old, now));
  return Bytes(now.bytes.begin(), now.bytes.end());
}

Bytes Back(F form, const Bytes& now, Bytes saved) {
  ExitInfoRa200 rec;
  std::copy(now.begin(), now.end(), rec.bytes.begin());
  EXPECT_TRUE(ExitInfoFromRa200(form, rec, saved));
  return saved;
}

// One row of a table: the older field's bytes and the RemoteAccess 2.00
// field's bytes that belong together.
struct Pair {
  std::size_t old;  // kNoField: a field of the RemoteAccess 2.00 record only
  Bytes oldBytes;
  std::size_t now;
  Bytes nowBytes;
  int way = kBoth;
};

std::vector<Pair> SharedPairs() {
  return {
      {0, {0x01, 0x02}, 0, {0x01, 0x02}},
      {170, Seq(71, 0x10), 170, Seq(71, 0x10)},
      {277, S("Anytown, Anystate"), 277, S("Anytown, Anystate")},
      {303, S("SECRET"), 624, {0x9C, 0xD0, 0xA5, 0x53}, kFwd},  // CRC, not carried back
      {319, S("555-123-4567"), 628, S("555-123-4567")},
      {332, S("555-765-4321"), 644, S("555-765-4321")},
      {345, S("12:30"), 660, S("12:30")},
      {351, S("PASSWD99"), 666, S("PASSWD99")},
      {360, {0x45}, 675, {0x45}},
      {361, {0x81, 0x42, 0x24, 0x18}, 677, {0x81, 0x42, 0x24, 0x18}},
      {365, {0x34, 0x12}, 681, {0x34, 0x12, 0x00, 0x00}},
      {367, {0xFF, 0xFF}, 685, {0xFF, 0xFF, 0x00, 0x00}},
      {369, {0x11, 0x22}, 689, {0x11, 0x22}},
      {371, {0x33, 0x44}, 693, {0x33, 0x44, 0x00, 0x00}},
      {373, {0x55, 0x66}, 691, {0x55, 0x66}},
      {375, {0x01, 0x80}, 697, {0x01, 0x80, 0x00, 0x00}},
      {377, {0x02, 0x03}, 701, {0x02, 0x03, 0x00, 0x00}},
      {379, {0x04, 0x05}, 705, {0x04, 0x05, 0x00, 0x00}},
      {381, {0x06, 0x07}, 709, {0x06, 0x07, 0x00, 0x00}},
      {383, {0x08, 0x09}, 713, {0x08, 0x09, 0x00, 0x00}},
      {387, {0x2D, 0x00}, 721, {0x2D, 0x00}},
      {389, {0x0A, 0x0B}, 723, {0x0A, 0x0B}},
      {418, {0x61}, 1276, {0x61}},
      {419, {0x62}, 1277, {0x62}},
      {420, S("23:59"), 1278, S("23:59")},
      {426, S("01-02-95"), 1284, S("01-02-95")},
      {435, {0x3C, 0x00}, 1293, {0x3C, 0x00}},
      {437, {0x78, 0x56, 0x34, 0x12}, 1295, {0x78, 0x56, 0x34, 0x12}},
      {445, {0x12, 0x34}, 1299, {0x12, 0x34}},
      {447, {0x56, 0x78}, 1301, {0x56, 0x78}},
      {449, {0x9A, 0xBC}, 1303, {0x9A, 0xBC}},
      {451, {0xDE, 0xF0}, 1305, {0xDE, 0xF0}},
  };
}

std::vector<Pair> Ra110Pairs() {
  std::vector<Pair> p = SharedPairs();
  const std::vector<Pair> own = {
      {2, Seq(168, 0x20), 2, Seq(168, 0x20)},
      {241, S("JOHN SMITH"), 241, S("JOHN SMITH")},
      {385, {0x00, 0x80}, 717, {0x00, 0x80, 0xFF, 0xFF}},  // the sign is the high byte's
      {391, {0x71}, 725, {0x71}},
      {392, {0x72}, 676, {0x72}},
      {393, {0xF3}, 726, {0xF3, 0x00}},
      {399, Seq(19, 0x90), 1257, Seq(19, 0x90)},
      {453, S("HELLO"), 1307, S("HELLO")},
      {459, S("MOTHERS MAIDEN"), 1313, {0x4F, 0x39, 0x9F, 0x7A}, kFwd},
      {475, {0x75}, 1317, {0x75}},
      {476, {0x76, 0x77}, 1318, {0x76, 0x77}},
      {928, {0x32}, 1770, {0x32}},
      {929, S("Sysop's note"), 507, S("Sysop's note")},
      {965, S(k80), 543, S(k80)},
      {1046, S("ABCDEFGH"), 1128, S("ABCDEFGH")},
      {1080, S("12-25-94"), 1137, S("12-25-94")},
      {1089, S("Text1089"), 1146, S("Text1089")},
      {1098, {0x98}, 1155, {0x98}},
      {1099, {0x99}, 1194, {0x99, 0x00}},
      {1100, {0xA0}, 1196, {0xA0, 0x00}},
      {1101, {0xA1}, 1156, {0xA1}},
      {1102, {0xA2}, 1157, {0xA2}},
      {1103, S("A comment line"), 1158, S("A comment line")},
      {1182, {0xB2}, 1971, {0xB2}},
      {1183, {0xB3}, 1972, {0xB3}},
      {1184, {0xB4}, 1973, {0xB4}},
      {1390, {0xC0}, 2179, {0xC0}},
      {1391, {0xC1}, 2180, {0xC1}},
      {1392, {0xC2}, 2181, {0xC2}},
  };
  p.insert(p.end(), own.begin(), own.end());
  for (int i = 1; i <= 50; ++i) {
    const Bytes t = S("Item " + TwoDigits(i));
    const auto k = static_cast<unsigned>(i - 1);
    p.push_back({478u + 9u * k, t, 1320u + 9u * k, t});
  }
  for (int i = 1; i <= 25; ++i) {
    const auto v = static_cast<std::uint8_t>(0xE0 + i);
    const auto k = static_cast<unsigned>(i - 1);
    p.push_back({1055u + k, {v}, 728u + 2u * k, {v, 0x00}});
  }
  for (int i = 1; i <= 5; ++i) {
    const Bytes t = i == 5 ? S(k40) : S("Group text " + TwoDigits(i));
    const auto k = static_cast<unsigned>(i - 1);
    p.push_back({1185u + 41u * k, t, 1974u + 41u * k, t});
  }
  return p;
}

std::vector<Pair> QbbsPairs(F form) {
  std::vector<Pair> p = SharedPairs();
  const std::vector<Pair> own = {
      {241, S("JOHN SMITH"), 241, S("JOHN SMITH"), kFwd},
      {241, S("JOHN SMITH"), 507, S("JOHN SMITH")},  // back from Text507
      {kNoField, {}, 1202, {0x02}},                  // bit 6 of 0x45 at 360
      {453, {0x53}, 1317, {0x53}},
      {454, {0x15}, 1770, {0x15}},
  };
  p.insert(p.end(), own.begin(), own.end());
  if (form == F::kQbbs275) {
    p.push_back({385, {0xFE, 0xFF}, 717, {0xFE, 0xFF, 0x00, 0x00}});
    // 25 December 1994 13:45:30; a changed text comes back at 00:00:00.
    p.push_back({395, {0xAF, 0x6D, 0x99, 0x1D}, 1137, S("12-25-94"), kFwd});
    p.push_back({395, {0x00, 0x00, 0x99, 0x1D}, 1137, S("12-25-94"), kBack});
  } else {
    p.push_back({385, {0xFF, 0x7F}, 717, {0xFF, 0x7F, 0x00, 0x00}});
    p.push_back({395, {0x83, 0x87, 0x00, 0x00}, 1137, S("12/25/94")});  // day 34691
    p.push_back({650, {0x65}, 1971, {0x65}});
    p.push_back({651, S(k48), 2182, S(k48)});
  }
  for (int i = 1; i <= 21; ++i) {
    const Bytes t = S("Item " + TwoDigits(i));
    const auto k = static_cast<unsigned>(i - 1);
    p.push_back({455u + 9u * k, t, 1320u + 9u * k, t});
  }
  return p;
}

struct FormCase {
  const char* name;
  F form;
  std::size_t size;
};
constexpr FormCase kOlderForms[] = {
    {"RA 1.10", F::kRa110, 1493}, {"QBBS 2.75", F::kQbbs275, 644}, {"QBBS 2.76", F::kQbbs276, 702}};

TEST(ExitInfoForms, FieldByField) {
  for (const FormCase& c : kOlderForms) {
    SCOPED_TRACE(c.name);
    const std::vector<Pair> pairs = c.form == F::kRa110 ? Ra110Pairs() : QbbsPairs(c.form);
    // Forward: every mapped field set, 0xA5 in every other byte of the older
    // record (unmapped areas, text bytes past the length); all of it must
    // stay out of the new record.
    Bytes old(c.size, 0xA5), wantNow(kExitInfoSize, 0x00);
    for (const Pair& p : pairs) {
      if (!(p.way & kFwd)) continue;
      if (p.old != kNoField) Put(old, p.old, p.oldBytes);
      Put(wantNow, p.now, p.nowBytes);
    }
    EXPECT_EQ(Diff(Forward(c.form, old), wantNow), "") << "forward";
    // Back: every mapped field of a RemoteAccess 2.00 record onto a saved
    // record of 0x5A, which stays wherever nothing maps.
    Bytes now(kExitInfoSize, 0x00), saved(c.size, 0x5A);
    Bytes wantOld = saved;
    for (const Pair& p : pairs) {
      if (!(p.way & kBack)) continue;
      Put(now, p.now, p.nowBytes);
      if (p.old != kNoField) Put(wantOld, p.old, p.oldBytes);
    }
    EXPECT_EQ(Diff(Back(c.form, now, saved), wantOld), "") << "back";
  }
}

struct Patch {
  std::size_t off;
  Bytes bytes;
};

TEST(ExitInfoForms, AChangeComesBackInItsFieldOnly) {
  struct Case {
    const char* what;
    F form;
    std::vector<Patch> now;  // changes to the converted record
    std::vector<Patch> old;  // the only changes expected in the record the BBS wrote
  };
  const Case cases[] = {
      {"time words",
       F::kRa110,
       {{721, {0x10, 0x00}}, {1293, {0xF6, 0xFF}}},
       {{387, {0x10, 0x00}}, {435, {0xF6, 0xFF}}}},
      {"time words",
       F::kQbbs275,
       {{721, {0x10, 0x00}}, {1293, {0xF6, 0xFF}}},
       {{387, {0x10, 0x00}}, {435, {0xF6, 0xFF}}}},
      {"time words",
       F::kQbbs276,
       {{721, {0x10, 0x00}}, {1293, {0xF6, 0xFF}}},
       {{387, {0x10, 0x00}}, {435, {0xF6, 0xFF}}}},
      {"low part of a long", F::kQbbs276, {{681, {0x34, 0x12, 0x78, 0x56}}}, {{365, {0x34, 0x12}}}},
      {"low part of a long", F::kRa110, {{717, {0x00, 0x80, 0x01, 0x00}}}, {{385, {0x00, 0x80}}}},
      {"low byte of a word", F::kRa110, {{726, {0x34, 0x12}}}, {{393, {0x34}}}},
      {"low byte, list end", F::kRa110, {{776, {0xAB, 0xCD}}}, {{1079, {0xAB}}}},
      {"text list end", F::kRa110, {{1761, S("LAST")}}, {{919, S("LAST")}}},
      {"text list end", F::kQbbs275, {{1500, S("LAST")}}, {{635, S("LAST")}}},
      {"no element 22", F::kQbbs275, {{1509, S("X")}}, {}},
      {"Text628 cut to 12", F::kQbbs275, {{628, S("ABCDEFGHIJKLMNO")}}, {{319, S("ABCDEFGHIJKL")}}},
      {"Text2182 cut to 48",
       F::kQbbs276,
       {{2182, Over(0xFF, 80, 'T')}},
       {{651, Over(48, 48, 'T')}}},
      {"over-long Text241", F::kRa110, {{241, Over(0xFF, 35, 'N')}}, {{241, Over(35, 35, 'N')}}},
      {"241 from Text507", F::kQbbs276, {{507, Over(0xFF, 35, 'N')}}, {{241, Over(35, 35, 'N')}}},
      {"Text241 ignored", F::kQbbs275, {{241, S("OTHER NAME")}}, {}},
      {"CRC ignored", F::kRa110, {{624, {1, 2, 3, 4}}, {1313, {5, 6, 7, 8}}}, {}},
      {"no counterpart",
       F::kQbbs276,
       {{2, {0x99}}, {1257, {0x01}}, {543, S("X")}, {2263, {1}}},
       {}},
      {"no attribute rule", F::kRa110, {{675, {0x00}}, {1202, {0x02}}}, {{360, {0x00}}}},
      {"attribute code 2", F::kQbbs275, {{675, {0x00}}, {1202, {0x02}}}, {{360, {0x40}}}},
      {"attribute code 1", F::kQbbs276, {{675, {0xFF}}, {1202, {0x01}}}, {{360, {0xBF}}}},
      {"attribute code 0", F::kQbbs276, {{675, {0xC0}}, {1202, {0x00}}}, {{360, {0xC0}}}},
      {"attribute code 7", F::kQbbs275, {{675, {0x12}}, {1202, {0x07}}}, {{360, {0x12}}}},
      {"RA 1.10 date text", F::kRa110, {{1137, S("07-04-96")}}, {{1080, S("07-04-96")}}},
      {"2.75 date 2005", F::kQbbs275, {{1137, S("06-15-05")}}, {{395, {0, 0, 0xCF, 0x32}}}},
      {"2.75 date 2079", F::kQbbs275, {{1137, S("01-01-79")}}, {{395, {0, 0, 0x21, 0xC6}}}},
      {"2.75 date 1980", F::kQbbs275, {{1137, S("12-31-80")}}, {{395, {0, 0, 0x9F, 0x01}}}},
      {"2.75 date, slashes", F::kQbbs275, {{1137, S("12/25/94")}}, {{395, {0, 0, 0x99, 0x1D}}}},
      {"2.76 date 1994", F::kQbbs276, {{1137, S("12/25/94")}}, {{395, {0x83, 0x87, 0, 0}}}},
      {"2.76 date 1978", F::kQbbs276, {{1137, S("01/01/78")}}, {{395, {0x49, 0x6F, 0, 0}}}},
      {"2.76 date 2077", F::kQbbs276, {{1137, S("12-31-77")}}, {{395, {0xF5, 0xFD, 0, 0}}}},
      {"2.76 no date", F::kQbbs276, {{1137, S("  /  /  ")}}, {{395, {0, 0, 0, 0}}}},
  };
  unsigned seed = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes saved = Random(ExitInfoRecordSize(c.form), ++seed);
    Bytes now = Forward(c.form, saved);
    for (const Patch& p : c.now) Put(now, p.off, p.bytes);
    Bytes want = saved;
    for (const Patch& p : c.old) Put(want, p.off, p.bytes);
    EXPECT_EQ(Diff(Back(c.form, now, saved), want), "");
  }
}

TEST(ExitInfoForms, ThereAndBackIsExact) {
  for (const FormCase& c : kOlderForms) {
    SCOPED_TRACE(c.name);
    std::vector<Bytes> records = {Bytes(c.size, 0x00), Bytes(c.size, 0xFF)};
    for (unsigned seed = 1; seed <= 8; ++seed) records.push_back(Random(c.size, seed));
    for (const Bytes& r : records) EXPECT_EQ(Diff(Back(c.form, Forward(c.form, r), r), r), "");
  }
  const Bytes r = Random(kExitInfoSize, 9);
  EXPECT_EQ(Forward(F::kRa200, r), r);
  EXPECT_EQ(Back(F::kRa200, r, Bytes(kExitInfoSize, 0)), r);
}

// The dates at 395 as the forward conversion writes them, and each one, left
// unchanged, back as the BBS wrote it: time of day, high word, dates outside
// any two-digit window.
TEST(ExitInfoForms, DatesAt395) {
  struct Case {
    const char* what;
    F form;
    Bytes at395;
    const char* text;
  } cases[] = {
      {"25 Dec 1994 13:45:30", F::kQbbs275, {0xAF, 0x6D, 0x99, 0x1D}, "12-25-94"},
      {"1 Jan 2090", F::kQbbs275, {0x00, 0x00, 0x21, 0xDC}, "01-01-90"},
      {"all bits", F::kQbbs275, {0xFF, 0xFF, 0xFF, 0xFF}, "15-31-07"},
      {"zero", F::kQbbs275, {0x00, 0x00, 0x00, 0x00}, "00-00-80"},
      {"born 1 Jan 1970", F::kQbbs276, {0xDF, 0x63, 0x00, 0x00}, "01/01/70"},
      {"a high word", F::kQbbs276, {0x83, 0x87, 0x34, 0x12}, "12/25/94"},
      {"day 100, 1900", F::kQbbs276, {0x64, 0x00, 0x00, 0x00}, "04/11/00"},
      {"last day, 2079", F::kQbbs276, {0xFF, 0xFF, 0x00, 0x00}, "06/06/79"},
      {"no date", F::kQbbs276, {0x00, 0x00, 0x00, 0x00}, "  /  /  "},
  };
  unsigned seed = 200;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes old = Random(ExitInfoRecordSize(c.form), ++seed);
    Put(old, 395, c.at395);
    const Bytes now = Forward(c.form, old);
    EXPECT_EQ(Bytes(now.begin() + 1137, now.begin() + 1146), S(c.text));
    EXPECT_EQ(Diff(Back(c.form, now, old), old), "");
  }
}

// Length bytes above the capacity: the texts are cut, nothing is read or
// written outside a field (the record's accessors abort on that), the fields
// next to them keep their own values, and the record still comes back exact.
TEST(ExitInfoForms, OverLongTextsAreCut) {
  const Bytes crc15b = {0xB8, 0x91, 0x11, 0xCF};  // of 15 letters B
  {
    Bytes old(1493, 0x00), want(kExitInfoSize, 0x00);
    Put(old, 241, Over(0xFF, 35, 'A'));
    Put(old, 277, S("X"));
    Put(old, 303, Over(0xFF, 15, 'B'));
    Put(old, 459, Over(16, 15, 'C'));
    Put(old, 1349, Over(0xFF, 40, 'G'));  // the last text of the group
    Put(old, 1390, {0x77});
    Put(want, 241, Over(35, 35, 'A'));
    Put(want, 277, S("X"));
    Put(want, 624, crc15b);
    Put(want, 1313, {0xCB, 0x63, 0x62, 0xDF});  // of 15 letters C
    Put(want, 2138, Over(40, 40, 'G'));
    Put(want, 2179, {0x77});
    ExitInfoRa110 rec;
    std::copy(old.begin(), old.end(), rec.bytes.begin());
    const ExitInfoRa200 now = Ra110ToRa200(rec);
    EXPECT_EQ(Diff(Bytes(now.bytes.begin(), now.bytes.end()), want), "");
    EXPECT_EQ(Ra200ToRa110(now, rec).bytes, rec.bytes);
  }
  for (const F form : {F::kQbbs275, F::kQbbs276}) {
    Bytes old(ExitInfoRecordSize(form), 0x00), want(kExitInfoSize, 0x00);
    Put(old, 241, Over(0xFF, 35, 'A'));
    Put(old, 277, S("X"));
    Put(old, 303, Over(0xFF, 15, 'B'));
    Put(old, 635, Over(0xFF, 8, 'L'));  // ends at the last byte of a 2.75 record
    Put(want, 241, Over(35, 35, 'A'));
    Put(want, 507, Over(35, 35, 'A'));
    Put(want, 277, S("X"));
    Put(want, 624, crc15b);
    Put(want, 1500, Over(8, 8, 'L'));
    Put(want, 1202, {0x01});
    if (form == F::kQbbs275) {
      Put(want, 1137, S("00-00-80"));
    } else {
      Put(old, 651, Over(0xFF, 48, 'T'));
      Put(old, 700, {0x70, 0x71});
      Put(want, 2182, Over(48, 48, 'T'));
      Put(want, 1137, S("  /  /  "));
    }
    Bytes now = Forward(form, old);
    EXPECT_EQ(Diff(now, want), "") << static_cast<int>(form);
    EXPECT_EQ(Diff(Back(form, now, old), old), "") << static_cast<int>(form);
    if (form == F::kQbbs276) {
      // Longer on the RemoteAccess 2.00 side, but the same 48 characters:
      // still the text the BBS wrote.
      Put(now, 2182, Over(60, 60, 'T'));
      EXPECT_EQ(Diff(Back(form, now, old), old), "");
    }
  }
}

TEST(ExitInfoForms, KnownBySize) {
  struct Case {
    std::uintmax_t size;
    F form;
  } cases[] = {{644, F::kQbbs275},  {702, F::kQbbs276},  {1493, F::kRa110},
               {2363, F::kRa200},   {0, F::kUnknown},    {643, F::kUnknown},
               {645, F::kUnknown},  {701, F::kUnknown},  {1492, F::kUnknown},
               {1494, F::kUnknown}, {2364, F::kUnknown}, {2363u + 65536u, F::kUnknown}};
  for (const Case& c : cases) EXPECT_EQ(ExitInfoFormOfSize(c.size), c.form) << c.size;
  for (const FormCase& c : kOlderForms) EXPECT_EQ(ExitInfoRecordSize(c.form), c.size);
  EXPECT_EQ(ExitInfoRecordSize(F::kRa200), 2363u);
  EXPECT_EQ(ExitInfoRecordSize(F::kUnknown), 0u);

  // A record of the wrong size, or of no known form, is refused untouched.
  ExitInfoRa200 out;
  out.bytes.fill(0x77);
  Bytes r(701, 0x01);
  EXPECT_FALSE(ExitInfoToRa200(F::kQbbs276, r, out));
  EXPECT_FALSE(ExitInfoToRa200(F::kUnknown, r, out));
  EXPECT_EQ(out.bytes[0], 0x77);
  EXPECT_FALSE(ExitInfoFromRa200(F::kQbbs276, out, r));
  EXPECT_FALSE(ExitInfoFromRa200(F::kUnknown, out, r));
  EXPECT_EQ(r, Bytes(701, 0x01));
}

}  // namespace
}  // namespace lotrin
