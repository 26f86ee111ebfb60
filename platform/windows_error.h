// Windows error codes turned into the program's one failure type. Every
// Windows source reports a failed call through WindowsError, so the messages
// are made in one place. Used by the Windows sources only.
#pragma once

#include "platform/error.h"
#include "platform/text.h"

namespace hlc {

enum class FailedCall {
  kOpenFile,  // "ファイル %s は開けません。 %s "
  kIo,        // "I/O エラー %d"
};

/// The error for `code` (a GetLastError value); `path` is the file that
/// could not be opened, for kOpenFile.
PlatformError WindowsError(FailedCall call, unsigned long code,
                           const Text& path = {});

/// The same for the calling thread's last error.
PlatformError LastWindowsError(FailedCall call, const Text& path = {});

/// FormatMessageW's text for `code` in the user's language, trimmed as the
/// file-open message wants it.
Text WindowsErrorText(unsigned long code);

}  // namespace hlc
