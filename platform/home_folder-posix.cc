/*
 * Takes an absolute home path from $HOME or else the user database, then converts its bytes to a
 * Text and strips trailing slashes.
 */
#include "platform/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix_names.h"

namespace hlc {

Text UserHomeFolder() {
  std::string home;
  if (const char* fromEnv = std::getenv("HOME"); fromEnv != nullptr && fromEnv[0] == '/') {
    home = fromEnv;
  } else {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when it has no figure.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && found->pw_dir[0] == '/') {
      // pw_dir points into buffer, so it is copied before buffer goes away.
      home = found->pw_dir;
    }
  }
  if (home.empty()) return {};
  Text full = AbsolutePath(posix::TextFromNative(home));
  while (full.size() > 1 && full.back() == u'/') full.pop_back();
  return full;
}

}  // namespace hlc
