// The user's home folder, as the system names it.
#pragma once

#include "platform/text.h"

namespace hlc {

/// The home folder in the system's own spelling (no trailing separator):
/// on POSIX $HOME when it is an absolute path, else the user database's
/// entry; on Windows the profile folder (C:\Users\name). Empty when the
/// system names none.
Text UserHomeFolder();

}  // namespace hlc
