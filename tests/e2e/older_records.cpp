// Test records of the older EXITINFO forms, and the conversion's debug lines.
#include "older_records.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>

#include "harness.h"

namespace lotrin::e2e {
namespace {

// A string field: its offset and capacity (the length byte's maximum).
struct Text {
  std::size_t at;
  std::size_t capacity;
};

// Fields the three forms share, from offset 241 to 434.
const std::vector<Text> kSharedTexts = {{241, 35}, {277, 25}, {303, 15}, {319, 12}, {332, 12},
                                        {345, 5},  {351, 8},  {420, 5},  {426, 8}};

std::vector<Text> TextsOf(const OlderForm& form) {
  std::vector<Text> texts = kSharedTexts;
  if (form.size == kRa110.size) {
    for (Text t : {Text{453, 5}, Text{459, 15}, Text{929, 35}, Text{965, 80}, Text{1046, 8},
                   Text{1080, 8}, Text{1089, 8}, Text{1103, 35}}) {
      texts.push_back(t);
    }
    for (std::size_t i = 0; i < 50; ++i) texts.push_back({478 + 9 * i, 8});
    for (std::size_t i = 0; i < 5; ++i) texts.push_back({1185 + 41 * i, 40});
    texts.push_back({400, 5});  // the event's time, inside the event block at 399
  } else {
    for (std::size_t i = 0; i < 21; ++i) texts.push_back({455 + 9 * i, 8});
    if (form.size == kQbbs276.size) texts.push_back({651, 48});
  }
  return texts;
}

}  // namespace

std::string OlderRecord(const OlderForm& form, int elapsed, int tmLimit, const std::string& name,
                        std::uint32_t seed) {
  std::string rec(form.size, '\0');
  std::uint32_t x = 0x9E3779B9u ^ (seed * 2654435761u) ^ static_cast<std::uint32_t>(form.size);
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (char& c : rec) c = static_cast<char>(next() >> 24);
  for (const Text& t : TextsOf(form)) {
    rec[t.at] = static_cast<char>(next() % (t.capacity + 1));
  }
  const std::size_t len = std::min<std::size_t>(name.size(), 35);
  rec[241] = static_cast<char>(len);
  rec.replace(242, len, name, 0, len);
  if (form.size == kRa110.size) {
    rec[399] = '\0';  // the event block: no event active
    rec[408] = '\0';  //   and none forced
  }
  PutWord(rec, kOldElapsedAt, elapsed);
  PutWord(rec, kOldTmLimitAt, tmLimit);
  return rec;
}

std::string WithTimeWords(std::string rec, std::size_t elapsedAt, std::size_t tmLimitAt,
                          int elapsed, int tmLimit) {
  if (rec.size() < std::max(elapsedAt, tmLimitAt) + 2) {
    ADD_FAILURE() << "a record of " << rec.size() << " bytes has no time words";
    return rec;
  }
  PutWord(rec, elapsedAt, elapsed);
  PutWord(rec, tmLimitAt, tmLimit);
  return rec;
}

::testing::AssertionResult SameOutsideTimeWords(const std::string& got, const std::string& want,
                                                std::size_t elapsedAt, std::size_t tmLimitAt) {
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure()
           << "a record of " << got.size() << " bytes, not " << want.size();
  }
  auto timeWord = [&](std::size_t i) {
    return (i >= elapsedAt && i < elapsedAt + 2) || (i >= tmLimitAt && i < tmLimitAt + 2);
  };
  for (std::size_t i = 0; i < got.size(); ++i) {
    if (!timeWord(i) && got[i] != want[i]) {
      return ::testing::AssertionFailure()
             << "byte " << i << " is " << (static_cast<unsigned>(got[i]) & 0xFF) << ", not "
             << (static_cast<unsigned>(want[i]) & 0xFF);
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> ConversionLines(const std::string& log) {
  static const std::regex kStamped(R"( \* \d\d-\d\d-\d\d  \d\d:\d\d:\d\d   (.*))");
  std::vector<std::string> out;
  for (const std::string& line : Lines(log)) {
    if (line.rfind(" * ", 0) != 0) continue;
    std::smatch m;
    out.push_back(std::regex_match(line, m, kStamped) ? m[1].str() : line);
  }
  return out;
}

std::vector<std::string> ForwardLines(const OlderForm& form) {
  const std::string label = form.label;
  const std::string ext = form.ext;
  std::vector<std::string> lines = {
      std::string(form.version) + " Exitinfo.bbs found - Converting to RA 2.00",
      "Opening " + label + " ExitInfo.Bbs",
      "Reading...",
      "Creating EXITINFO." + ext + " (BackUp)",
      "Deleting EXITINFO.BBS",
      "Transfering " + label + " Data to RA 2.00 Format",
      "Creating EXITINFO.BBS",
      "Finished",
  };
  if (form.size == kQbbs276.size) lines.push_back("QBBS276 := True;");
  return lines;
}

std::vector<std::string> BackLines(const OlderForm& form) {
  const std::string label = form.label;
  const std::string ext = form.ext;
  return {
      "Opening " + label + " ExitInfo." + ext,
      "Reading...",
      "Opening EXITINFO.BBS",
      "Reading",
      "Deleting EXITINFO.BBS",
      "Transfering RA 2.00 Data back to " + label + " Format",
      "Creating EXITINFO.BBS",
      "Writing",
      "Deleting Exitinfo." + ext,
      "Finished",
  };
}

std::vector<std::string> RunLines(const OlderForm& form) {
  return Concat(
      {{kConversionRoutines}, ForwardLines(form), {kConversionRoutines}, BackLines(form)});
}

std::vector<std::string> Concat(const std::vector<std::vector<std::string>>& parts) {
  std::vector<std::string> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<std::string> ExitinfoEntries(const std::string& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string name = entry.path().filename().string();
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.find("EXITINFO") != std::string::npos) names.push_back(name);
  }
  EXPECT_FALSE(ec) << dir << ": " << ec.message();
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace lotrin::e2e
