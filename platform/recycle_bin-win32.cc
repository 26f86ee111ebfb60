#include "platform/recycle_bin.h"

#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

namespace hlc {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Text is UTF-16, as the W functions take it");

void ShellRecycleBin::DeleteFiles(const Text& pathList) {
  // Everything not named here stays null: no target, no name mappings, no
  // progress title, and the abort flag is neither set nor read.
  SHFILEOPSTRUCTW request = {};
  request.hwnd = reinterpret_cast<HWND>(owner_);
  request.wFunc = FO_DELETE;
  // The list ends in its own NUL and c_str() adds the second one the shell
  // needs to see the end.
  request.pFrom = reinterpret_cast<const wchar_t*>(pathList.c_str());
  request.pTo = nullptr;
  // Undo allowed, and neither the shell's confirmation nor its progress
  // display switched off: the shell asks, shows and reports by itself.
  request.fFlags = FOF_ALLOWUNDO;
  request.hNameMappings = nullptr;
  request.lpszProgressTitle = nullptr;
  SHFileOperationW(&request);
}

}  // namespace hlc
