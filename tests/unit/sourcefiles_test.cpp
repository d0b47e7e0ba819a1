// The numbers of the source files in run-time error places: they stay with
// their files, and every file under src/ that can raise a run-time error has
// one that no other file shares.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "game/game.h"

namespace lotrin {
namespace {

TEST(SourceFilesTest, NumbersStayWithTheirFiles) {
  struct Case {
    const char* path;
    std::uint16_t number;
  } cases[] = {
      {"driver.cpp", 1},
      {"/build/src/game/records.cpp", 5},
      {"src/game/playerlog.cpp", 7},
      {"textfiles.cpp", 9},
      {"exitpath.cpp", 11},
      {"/x/src/bbslink/dropfile.cpp", 14},
      {"timebank.cpp", 15},
      {"kit.cpp", 17},
      {"/x/src/console/display.cpp", 23},
      {"video.cpp", 24},
      {"/x/src/bbslink/exitconvert.cpp", 26},
      {"sysop.cpp", 31},
      {"/x/src/door/debuglog.cpp", 32},
      {"ra200.cpp", 0xFFFF},  // gone: its number is not given again
      {"nowhere.cpp", 0xFFFF},
      {"records.h", 0xFFFF},
      {"", 0xFFFF},
      {"src/game/", 0xFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(SourceFileNumber(c.path), c.number) << c.path;
  EXPECT_EQ(SourceFileNumber(nullptr), 0);
}

TEST(SourceFilesTest, EveryRaisingFileHasItsOwnNumber) {
  const std::filesystem::path src =
      std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "src";
  ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
  std::map<std::uint16_t, std::string> owners;
  int raisers = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(src)) {
    if (e.path().extension() != ".cpp") continue;
    const std::string path = e.path().string();
    const std::uint16_t number = SourceFileNumber(path.c_str());
    std::ifstream in(e.path());
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find("LOTRIN_RUNERROR(") != std::string::npos) {
      ++raisers;
      EXPECT_NE(number, 0xFFFF) << path << " raises run-time errors without a number";
    }
    if (number == 0xFFFF) continue;
    const auto [at, fresh] = owners.emplace(number, path);
    EXPECT_TRUE(fresh) << path << " shares number " << number << " with " << at->second;
  }
  EXPECT_GT(raisers, 0) << "no source file raises: the scan looked in the wrong place";
}

}  // namespace
}  // namespace lotrin
