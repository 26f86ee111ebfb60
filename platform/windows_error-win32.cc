/*
 * Turns Windows error codes into PlatformError values: LastWindowsError takes the thread's code
 * and hands it to WindowsError, which asks for the system's wording only when a file could not be
 * opened.
 */
#include "platform/windows_error.h"

#include <windows.h>

#include "platform/file_system.h"
#include "platform/wide_text.h"

namespace hlc {

Text WindowsErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  Text text;
  if (length != 0 && buffer != nullptr) text = TextFromWide(buffer, length);
  // The system allocated this buffer for FORMAT_MESSAGE_ALLOCATE_BUFFER, so it goes back through
  // LocalFree, which accepts the null left by a failed call.
  LocalFree(buffer);
  return TrimSystemMessage(text);
}

PlatformError WindowsError(FailedCall call, unsigned long code,
                           const Text& path) {
  switch (call) {
    case FailedCall::kOpenFile:
      return FileOpenError(AbsolutePath(path), WindowsErrorText(code));
    case FailedCall::kIo:
      break;
  }
  return IoError(static_cast<int>(code));
}

PlatformError LastWindowsError(FailedCall call, const Text& path) {
  // Read the code before anything else can overwrite it.
  DWORD code = GetLastError();
  return WindowsError(call, code, path);
}

}  // namespace hlc
