// Moving one file to the desktop's trash in freedesktop.org's layout (the
// home trash, or the trash folder of the file's own volume, each file with
// its .trashinfo), so a file manager can put it back.
// A file that cannot go there stays where it was: nothing is ever deleted,
// nothing is copied, and a folder is never moved.
#pragma once

#include "platform/text.h"

namespace hlc {

enum class TrashOutcome {
  kMoved,         // in a trash, with its .trashinfo
  kMissing,       // no such file
  kFolder,        // a folder: never moved
  kDiskFull,      // no room for the trash's entry; the file stayed
  kNoTrash,       // no usable trash for the file's volume; the file stayed
  kNoPermission,  // the system does not let us move it; the file stayed
  kFailed,        // anything else
};

struct TrashResult {
  TrashOutcome outcome = TrashOutcome::kFailed;
  Text reason;  // for the user, in Japanese, saying where the file is; empty when moved
  // Something did reach the trash although the outcome is not kMoved (a name
  // that became a folder during the move, say); the reason says what.
  bool inTrash = false;
};

/// Moves the entry at `path` (a link itself, not its target; never a
/// folder) to the trash, then checks that the trash holds it with a
/// .trashinfo naming `path` and that it left its place.
TrashResult MoveToTrash(const Text& path);

}  // namespace hlc
