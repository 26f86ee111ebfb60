// The process's address space, limited for tests of running out of memory.
// POSIX only.
#pragma once

#include <cstddef>

namespace hlc::testing {

/// False under AddressSanitizer, which reserves terabytes of address space
/// up front, so that no limit can be set.
bool AddressSpaceCanBeLimited();

/// Lets the process take `more` bytes of address space beyond what it holds
/// now; ends the process when the system refuses the limit.
void LimitAddressSpace(std::size_t more);

}  // namespace hlc::testing
