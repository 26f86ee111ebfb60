#include "test_support/unprivileged_user.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hlc::testing {
namespace {

constexpr uid_t kNobody = 65534;
std::vector<gid_t> g_savedGroups;

// Whether a file of mode 000 opens for the rights in force now: a file
// system that ignores modes, or a capability that overrides them, would
// let it.
bool ModesAreIgnored() {
  char dir[] = "/tmp/hlc-probe-XXXXXX";
  if (!::mkdtemp(dir)) return false;
  const std::string file = std::string(dir) + "/probe";
  bool ignored = false;
  if (int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600); fd >= 0) {
    ::close(fd);
    ::chmod(file.c_str(), 0);
    fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd), ignored = true;
    ::unlink(file.c_str());
  }
  ::rmdir(dir);
  return ignored;
}

}  // namespace

UnprivilegedScope::UnprivilegedScope() {
  if (::geteuid() == 0) {
    const int count = ::getgroups(0, nullptr);
    g_savedGroups.assign(count > 0 ? static_cast<std::size_t>(count) : 0, 0);
    if (count > 0) ::getgroups(count, g_savedGroups.data());
    if (::setgroups(0, nullptr) != 0 || ::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
      whyNot_ = std::string("running as root and cannot take on another user's rights (") +
                std::strerror(errno) + "), and root reads files without read permission";
      ::seteuid(0);
      ::setegid(0);
      ::setgroups(g_savedGroups.size(), g_savedGroups.data());
      return;
    }
    switched_ = true;
  }
  if (ModesAreIgnored()) {
    whyNot_ = "a file without read permission can still be read here (the file system or a "
              "capability ignores file modes)";
  }
}

UnprivilegedScope::~UnprivilegedScope() {
  if (!switched_) return;
  ::seteuid(0);
  ::setegid(0);
  ::setgroups(g_savedGroups.size(), g_savedGroups.data());
}

}  // namespace hlc::testing
