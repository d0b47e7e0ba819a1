// The EXITINFO.BBS conversion in a drop-file directory it is given: the form
// it finds comes back to the caller, an older form is converted there and
// goes back at exit byte for byte, and the door's record is left alone.
#include "bbslink/exitconvert.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "door/doorinfo.h"
#include "exitinfo/qbbs.h"
#include "exitinfo/ra110.h"
#include "exitinfo/ra200.h"
#include "scratch_dir.h"

namespace lotrin {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Bytes of the given size that no two offsets share a pattern in.
std::string Record(std::size_t size, unsigned seed) {
  std::string r(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : r) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return r;
}

TEST(ExitInfoConversion, ReturnsTheFormFoundInTheDirectoryItIsGiven) {
  struct Case {
    const char* name;
    std::size_t size;
    ExitInfoForm form;
    const char* backup;  // nullptr: nothing to convert
  } cases[] = {
      {"RA 2.00", kExitInfoSize, ExitInfoForm::kRa200, nullptr},
      {"RA 1.10", kExitInfoRa110Size, ExitInfoForm::kRa110, "EXITINFO.110"},
      {"QBBS 2.75", kExitInfoQbbs275Size, ExitInfoForm::kQbbs275, "EXITINFO.275"},
      {"QBBS 2.76", kExitInfoQbbs276Size, ExitInfoForm::kQbbs276, "EXITINFO.276"},
      {"no form", 1000, ExitInfoForm::kUnknown, nullptr},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fixtures::ScratchDir scratch("lotrin-convert-");
    ASSERT_TRUE(scratch.Made());
    const std::string made = scratch.Path();
    const fs::path dir(made);
    DoorInfoRecord door;
    const std::string bbs = Record(c.size, seed++);
    std::ofstream(dir / "EXITINFO.BBS", std::ios::binary) << bbs;

    bool converted = false;
    EXPECT_EQ(ConvertExitInfo(door, made + "/", converted), c.form);
    EXPECT_EQ(converted, c.backup != nullptr);
    EXPECT_TRUE(door.ExitPath.empty());
    if (c.backup != nullptr) {
      EXPECT_EQ(ReadAll(dir / c.backup), bbs) << "the BBS's own form, kept beside";
      EXPECT_EQ(fs::file_size(dir / "EXITINFO.BBS"), kExitInfoSize);
      ConvertExitInfoBack(door, made + "/");
      EXPECT_FALSE(fs::exists(dir / c.backup));
    } else {
      EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    EXPECT_EQ(ReadAll(dir / "EXITINFO.BBS"), bbs);
  }
}

}  // namespace
}  // namespace lotrin
