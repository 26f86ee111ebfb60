/*
 * Caps the address space of the running process a given number of bytes above its present size,
 * and tells whether this build allows such a cap.
 */
#include "test_support/address_space.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#if defined(__SANITIZE_ADDRESS__)
#define HLC_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HLC_ADDRESS_SANITIZER 1
#endif
#endif

namespace hlc::testing {

bool AddressSpaceCanBeLimited() {
#ifdef HLC_ADDRESS_SANITIZER
  return false;
#else
  return true;
#endif
}

void LimitAddressSpace(std::size_t more) {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  // The first field of statm counts pages: 1000 pages of 4096 bytes with `more` = 1048576 give a
  // limit of 5144576.
  const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + more;
  const rlimit value{limit, limit};
  if (::setrlimit(RLIMIT_AS, &value) != 0) std::_Exit(4);
}

}  // namespace hlc::testing
