// The wall clock (local time) and a monotonic clock for delays.
#pragma once

#include <cstdint>

#include "common/walltime.h"

namespace lotrin::plat {

using lotrin::WallTime;

WallTime Now();
std::int64_t MonotonicMs();

}  // namespace lotrin::plat
