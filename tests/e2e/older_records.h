// EXITINFO.BBS records of the three older forms for end-to-end runs, and
// what the door's debug log says when it converts them.
//
// A test record has every byte set: a fixed pseudo-random pattern, with each
// text's length byte within its field and the caller's name and time words
// set, so that a byte the door loses or moves anywhere in the record shows.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "harness.h"

namespace lotrin::e2e {

struct OlderForm {
  const char* name;     // for case names: "Ra110", "Qbbs275", "Qbbs276"
  std::size_t size;     // the record's and the file's size
  const char* backup;   // the backup beside EXITINFO.BBS while the door runs
  const char* label;    // "RA 1.10", "QBBS 2.75", "QBBS 2.76"
  const char* version;  // "RA V1.10", "QBBS V2.75", "QBBS V2.76"
  const char* ext;      // "110", "275", "276"
};

inline constexpr OlderForm kRa110{"Ra110", 1493, "EXITINFO.110", "RA 1.10", "RA V1.10", "110"};
inline constexpr OlderForm kQbbs275{"Qbbs275",   644,          "EXITINFO.275",
                                    "QBBS 2.75", "QBBS V2.75", "275"};
inline constexpr OlderForm kQbbs276{"Qbbs276",   702,          "EXITINFO.276",
                                    "QBBS 2.76", "QBBS V2.76", "276"};

// The two time words in every older form (the RemoteAccess 2.00 record has
// them at 721 and 1293).
inline constexpr std::size_t kOldElapsedAt = 387;
inline constexpr std::size_t kOldTmLimitAt = 435;
inline constexpr std::size_t kRa200ElapsedAt = 721;
inline constexpr std::size_t kRa200TmLimitAt = 1293;

// A whole record of the form for `name`, `elapsed` minutes used of
// `tmLimit`; seed picks the pattern. No event is active.
std::string OlderRecord(const OlderForm& form, int elapsed = 15, int tmLimit = 60,
                        const std::string& name = "Jane Doe", std::uint32_t seed = 1);

// rec with the two time words set.
std::string WithTimeWords(std::string rec, std::size_t elapsedAt, std::size_t tmLimitAt,
                          int elapsed, int tmLimit);

// got is want in every byte but the two time words; names the first byte
// that differs otherwise.
::testing::AssertionResult SameOutsideTimeWords(const std::string& got, const std::string& want,
                                                std::size_t elapsedAt, std::size_t tmLimitAt);

// The texts of the debug log's " * " lines (the conversion's), stamps taken
// off, in order; a " * " line of another shape is kept whole, so that it
// fails the comparison.
std::vector<std::string> ConversionLines(const std::string& log);
// The line each call of the conversion begins with.
inline const std::string kConversionRoutines = "ExitInfo.BBS Conversion Routines";
// The lines of the form's conversion at start (from the line that names the
// form found) and of its back conversion.
std::vector<std::string> ForwardLines(const OlderForm& form);
std::vector<std::string> BackLines(const OlderForm& form);
// The lines of a run that converts at start and back at exit.
std::vector<std::string> RunLines(const OlderForm& form);
std::vector<std::string> Concat(const std::vector<std::vector<std::string>>& parts);

// The names in dir that a conversion could have left: every entry whose name
// holds "EXITINFO" in any case (EXITINFO.BBS, its backups, temporary files).
std::vector<std::string> ExitinfoEntries(const std::string& dir);

}  // namespace lotrin::e2e
