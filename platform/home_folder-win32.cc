#include "platform/home_folder.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/file_system.h"
#include "platform/wide_text.h"

namespace hlc {

Text UserHomeFolder() {
  PWSTR path = nullptr;
  Text home;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &path)) && path != nullptr) {
    home = TextFromWide(path);
  }
  // Freed on success and failure alike; null is accepted.
  CoTaskMemFree(path);
  if (home.empty()) return {};
  Text full = AbsolutePath(home);
  while (full.size() > 3 && full.back() == u'\\') full.pop_back();
  return full;
}

}  // namespace hlc
