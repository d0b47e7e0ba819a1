// The spy's wire: messages taken apart whatever way the bytes arrive, the
// screen and the size back as they were sent, bodies that are not what they
// claim refused, and the socket names a door gives and a spy reads.
#include "platform/spywire.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lotrin::plat {
namespace {

// The stream is cut at every position from 0 to its full length, so a piece may end inside a
// header, inside a body or exactly between two messages, and the first or the second piece may be
// empty.
TEST(SpyWire, MessagesComeApartWhereverTheBytesAreSplit) {
  std::string stream;
  // The length 3 is given because the body starts with a zero byte, and the literal is split so
  // that "a" is not read as a third digit of \x3b.
  WireAppend(stream, Wire::kKeys,
             std::string("\0\x3b"
                         "a",
                         3));
  WireAppend(stream, Wire::kNotice, "");
  // 300 is 0x012C, so this length fills both bytes of the field; a reader that used only the low
  // one would take 44 bytes.
  WireAppend(stream, Wire::kRaw, std::string(300, 'x'));
  // Header bytes by hand: type, length 3 little-endian.
  ASSERT_EQ(stream.substr(0, 6), std::string("K\x03\x00\x00\x3b"
                                             "a",
                                             6));
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    SCOPED_TRACE(cut);
    WireReader r;
    std::vector<WireMessage> got;
    WireMessage m;
    // What the first piece leaves unfinished has to stay in the reader: WireNext gives only whole
    // messages, and the second feed completes the one that was cut.
    WireFeed(r, std::string_view(stream).substr(0, cut));
    while (WireNext(r, m)) got.push_back(m);
    WireFeed(r, std::string_view(stream).substr(cut));
    while (WireNext(r, m)) got.push_back(m);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].type, Wire::kKeys);
    EXPECT_EQ(got[0].body, std::string("\0\x3b"
                                       "a",
                                       3));
    EXPECT_EQ(got[1].type, Wire::kNotice);
    EXPECT_EQ(got[1].body, "");
    EXPECT_EQ(got[2].body, std::string(300, 'x'));
    // Nothing may stay behind once the three messages are out, or the next header would be read
    // from the wrong byte.
    EXPECT_TRUE(r.buf.empty());
  }
}

TEST(SpyWire, ABodyLongerThanTheLengthFieldIsCut) {
  std::string out;
  // 70000 is past the 65535 a two-byte length can tell. If the body went out whole, its surplus
  // would be read as the headers of further messages.
  WireAppend(out, Wire::kRaw, std::string(70000, 'y'));
  ASSERT_EQ(out.size(), 3u + 0xFFFF);
  EXPECT_EQ(out.substr(1, 2), "\xFF\xFF");
}

TEST(SpyWire, TheScreenComesBackWholeAndTheCursorOnIt) {
  Grid g;
  // The first and the last cell are set, so a shift by one cell at either end shows; the zero
  // character proves that the body is not ended by a zero byte.
  g.At(1, 1) = Cell{0xC9, 0x1F};
  g.At(25, 80) = Cell{0x00, 0x70};
  g.row = 24;
  g.col = 80;
  std::string out;
  WireAppendScreen(out, g);
  ASSERT_EQ(out.size(), 3 + kScreenBody);
  WireReader r;
  WireFeed(r, out);
  WireMessage m;
  ASSERT_TRUE(WireNext(r, m));
  ASSERT_EQ(m.type, Wire::kScreen);
  Grid back;
  ASSERT_TRUE(WireScreen(m.body, back));
  EXPECT_EQ(back.cells, g.cells);
  EXPECT_EQ(back.row, 24);
  EXPECT_EQ(back.col, 80);
  // A cursor off the screen is put back onto it; a short body is no screen.
  m.body[kScreenBody - 2] = 0;
  // The last two bytes of the body are the cursor's row and column. 200 must be read as unsigned
  // to be held at column 80; as a signed char it would be -56 and below the screen's first column.
  m.body[kScreenBody - 1] = static_cast<char>(200);
  ASSERT_TRUE(WireScreen(m.body, back));
  EXPECT_EQ(back.row, 1);
  EXPECT_EQ(back.col, 80);
  EXPECT_FALSE(WireScreen(std::string_view(m.body).substr(1), back));
}

TEST(SpyWire, Sizes) {
  int rows = 0, cols = 0;
  // 300 columns do not fit in one byte, so this pair also shows that the high byte is kept.
  ASSERT_TRUE(WireSizeOf(WireSize(50, 300), rows, cols));
  EXPECT_EQ(rows, 50);
  EXPECT_EQ(cols, 300);
  // Four bytes is the right length here, and the 80 columns are in order: the zero rows alone make
  // it refused.
  EXPECT_FALSE(WireSizeOf(std::string("\0\0\x50\0", 4), rows, cols)) << "no rows";
  EXPECT_FALSE(WireSizeOf("abc", rows, cols));
}

TEST(SpyWire, SocketNames) {
  EXPECT_EQ(WireSocketName("node01", 4711), "node01.4711.sock");
  struct Case {
    const char* name;
    bool ok;
    const char* tag;
    long pid;
  };
  // The name is taken apart from its end, so a tag may hold dots itself: "node.7.1.sock" is tag
  // "node.7" and process 1. An empty tag, a process number that is missing, zero, not all digits
  // or too large, and any other ending are refused.
  const Case cases[] = {
      {"node01.4711.sock", true, "node01", 4711},
      {"node.7.1.sock", true, "node.7", 1},
      {"node01.sock", false, "", 0},
      {"node01.0.sock", false, "", 0},
      {"node01.12a.sock", false, "", 0},
      {".4711.sock", false, "", 0},
      {"node01.4711.sock.tmp", false, "", 0},
      {"node01.99999999999.sock", false, "", 0},
      {".", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tag;
    long pid = 0;
    EXPECT_EQ(WireSocketNameOf(c.name, tag, pid), c.ok);
    // Tag and pid are compared only for an accepted name; what a refused one leaves in them is not
    // laid down here.
    if (c.ok) {
      EXPECT_EQ(tag, c.tag);
      EXPECT_EQ(pid, c.pid);
    }
  }
}

}  // namespace
}  // namespace lotrin::plat
