// The drives (volumes) the drive selector offers. On Windows the lettered
// drives; on POSIX the mounted volumes that hold real files.
#pragma once

#include <vector>

#include "platform/text.h"

namespace hlc {

enum class DriveKind { kRemovable, kFixed, kNetwork, kCdRom, kRamDisk };

struct DriveEntry {
  Text root;         // "c:\" on Windows, the mount point on POSIX
  Text displayText;  // what the selector shows for it
  DriveKind kind = DriveKind::kFixed;
};

/// The drives in the selector's order.
std::vector<DriveEntry> ListDrives();

/// The root of the drive that holds `path` (the longest mount point that
/// contains it on POSIX; "x:\" on Windows).
Text DriveRootOf(const Text& path);

}  // namespace hlc
