#pragma once

#include <sys/resource.h>

namespace klovix::testing {

// The peak memory of this process so far, in KiB.
inline long peakKib() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace klovix::testing
