/*
 * Counts the set bits of the process's affinity mask, one for each processor.
 */
#include "platform/cpu_count.h"

#include <windows.h>

#include <bit>
#include <thread>

namespace hlc {

unsigned UsableProcessorCount() {
  DWORD_PTR process = 0, system = 0;
  // The mask is 0 when the process has threads in several processor groups.
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

}  // namespace hlc
