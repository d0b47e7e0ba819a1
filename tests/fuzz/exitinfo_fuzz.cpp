// libFuzzer target: EXITINFO records of all four forms, every byte from the
// fuzzer, through the forward and the back conversion. Unchanged, a record
// comes back byte for byte; with the two time words of the RemoteAccess 2.00
// record changed, exactly the two time words of the record change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "exitinfo/forms.h"
#include "exitinfo/older.h"
#include "exitinfo/ra200.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace lotrin;
  if (size < 5) return 0;
  const ExitInfoFormInfo& f = kExitInfoForms[data[0] % std::size(kExitInfoForms)];
  const auto elapsed = static_cast<std::uint16_t>(data[1] | (data[2] << 8));
  const auto limit = static_cast<std::uint16_t>(data[3] | (data[4] << 8));
  data += 5;
  size -= 5;

  std::vector<std::uint8_t> old(f.size, 0);
  std::copy_n(data, std::min(size, f.size), old.begin());
  ExitInfoRa200 now;
  if (!ExitInfoToRa200(f.form, old, now)) std::abort();
  std::vector<std::uint8_t> back = old;
  if (!ExitInfoFromRa200(f.form, now, back) || back != old) std::abort();

  now.SetU16(ra200::kElapsed, elapsed);
  now.SetU16(ra200::kTmLimit, limit);
  std::vector<std::uint8_t> want = old;
  const bool ra200 = f.form == ExitInfoForm::kRa200;
  const std::size_t atElapsed = ra200 ? ra200::kElapsed : older::kElapsed;
  const std::size_t atLimit = ra200 ? ra200::kTmLimit : older::kTmLimit;
  want[atElapsed] = static_cast<std::uint8_t>(elapsed);
  want[atElapsed + 1] = static_cast<std::uint8_t>(elapsed >> 8);
  want[atLimit] = static_cast<std::uint8_t>(limit);
  want[atLimit + 1] = static_cast<std::uint8_t>(limit >> 8);
  back = old;
  if (!ExitInfoFromRa200(f.form, now, back) || back != want) std::abort();
  return 0;
}
