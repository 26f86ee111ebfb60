/*
 * Runs test code without root's rights, so that files without read permission are really refused.
 * UnprivilegedScope changes the effective ids of the test process itself and takes them back in
 * its destructor, while RunUnprivileged forks a child that gives up root for good and sends its
 * result back through a pipe. Both then probe whether file modes count here at all, and give a
 * reason instead of a result when they do not.
 */
#include "test_support/unprivileged_user.h"

#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace hlc::testing {
namespace {

// Serves as both the user id and the group id.
constexpr uid_t kNobody = 65534;
// Root's supplementary groups while a scope is active. A scope begun inside another is no longer
// root and leaves this list alone.
std::vector<gid_t> g_savedGroups;

// Uses errno, so it must be called before anything else can change it.
std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Whether a file of mode 000 opens for the rights in force now: a file
// system that ignores modes, or a capability that overrides them, would
// let it.
bool ModesAreIgnored() {
  // A writable array, because mkdtemp puts the real name in place of the X's.
  char dir[] = "/tmp/hlc-probe-XXXXXX";
  if (!::mkdtemp(dir)) return false;
  const std::string file = std::string(dir) + "/probe";
  bool ignored = false;
  if (int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600); fd >= 0) {
    ::close(fd);
    ::chmod(file.c_str(), 0);
    // Opened anew because permissions are checked on opening; the first descriptor would go on
    // working after the chmod.
    fd = ::open(file.c_str(), O_RDONLY);
    if (fd >= 0) ::close(fd), ignored = true;
    ::unlink(file.c_str());
  }
  ::rmdir(dir);
  return ignored;
}

constexpr const char* kModesIgnored =
    "a file without read permission can still be read here (the file system or a "
    "capability ignores file modes)";

// Device and inode together identify a directory, however its path is spelt. A failed fstat counts
// as a different one.
bool SameDirectory(int a, int b) {
  struct stat sa {}, sb {};
  return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Writes all of `bytes` to `fd`; false when the pipe breaks.
bool WriteAll(int fd, std::string_view bytes) {
  // A pipe may take only part of the bytes, so the rest is sent in further rounds.
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The child's side of RunUnprivileged: one tag byte, then the text.
// 'R' the work's result, 'S' why it cannot be done, 'E' what went wrong.
[[noreturn]] void RunChild(int out, const std::function<std::string()>& work) {
  std::string message;
  // Nothing may be thrown out of here: the child is a copy of the whole test program and would
  // carry on as a second test run. For the same reason it leaves through _exit, which runs no exit
  // handlers.
  try {
    // The user id goes last, since changing the groups needs root. For root, setuid changes the
    // real and saved ids too, so there is no way back.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      message = "S" + Reason("running as root and cannot become user nobody") +
                ", and root reads files without read permission";
    } else if (ModesAreIgnored()) {
      message = std::string("S") + kModesIgnored;
    } else {
      message = "R" + work();
    }
  } catch (const std::exception& e) {
    message = std::string("Ethe unprivileged work threw: ") + e.what();
  } catch (...) {
    message = "Ethe unprivileged work threw something that is not a std::exception";
  }
  ::_exit(WriteAll(out, message) ? 0 : 1);
}

}  // namespace

UnprivilegedScope::UnprivilegedScope() {
  // O_PATH needs no read permission on the directory itself, and the descriptor leads back there
  // even if the path has changed.
  startDirectory_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (startDirectory_ < 0) ADD_FAILURE() << Reason("cannot hold on to the current directory");
  if (::geteuid() == 0) {
    // With size 0, getgroups only returns the count.
    const int count = ::getgroups(0, nullptr);
    g_savedGroups.assign(count > 0 ? static_cast<std::size_t>(count) : 0, 0);
    if (count > 0) ::getgroups(count, g_savedGroups.data());
    // Only the effective ids change; the real user id stays root, which is what allows seteuid(0)
    // later. Again the user id goes last.
    if (::setgroups(0, nullptr) != 0 || ::setegid(kNobody) != 0 || ::seteuid(kNobody) != 0) {
      whyNot_ = Reason("running as root and cannot take on another user's rights") +
                ", and root reads files without read permission";
      // Undoes a switch that stopped halfway. The user id comes first this time, as the other two
      // calls need root again.
      if (::seteuid(0) != 0 || ::setegid(0) != 0 ||
          ::setgroups(g_savedGroups.size(), g_savedGroups.data()) != 0) {
        ADD_FAILURE() << Reason("cannot take root's rights back");
      }
      return;
    }
    // Set only after the whole switch, so the destructor takes back nothing that was not changed.
    switched_ = true;
  }
  // Probed under the new rights, and also when the process was not root to begin with.
  if (ModesAreIgnored()) whyNot_ = kModesIgnored;
}

UnprivilegedScope::~UnprivilegedScope() {
  // Rights first: the way back to the start directory may lead through
  // folders that only root may enter.
  if (switched_ && (::seteuid(0) != 0 || ::setegid(0) != 0 ||
                    ::setgroups(g_savedGroups.size(), g_savedGroups.data()) != 0)) {
    ADD_FAILURE() << Reason("cannot take root's rights back");
  }
  if (startDirectory_ < 0) return;
  // A current directory that can no longer be opened counts as changed.
  if (const int now = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
      now < 0 || !SameDirectory(now, startDirectory_)) {
    ADD_FAILURE() << "the work done as an ordinary user left another current directory; "
                     "run it through RunUnprivileged instead";
    if (::fchdir(startDirectory_) != 0) {
      ADD_FAILURE() << Reason("cannot return to the start directory");
    }
    if (now >= 0) ::close(now);
  } else {
    ::close(now);
  }
  ::close(startDirectory_);
}

// Returns the work's text or the reason why it could not be done. When both are empty, a test
// failure has already been recorded.
UnprivilegedRun RunUnprivileged(const std::function<std::string()>& work) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << Reason("cannot make a pipe for the child");
    return {};
  }
  // What the parent has buffered would be written twice otherwise.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ADD_FAILURE() << Reason("cannot start a child process");
    ::close(pipe[0]);
    ::close(pipe[1]);
    return {};
  }
  if (child == 0) {
    ::close(pipe[0]);
    // Never returns, so only the parent runs what follows.
    RunChild(pipe[1], work);
  }
  ::close(pipe[1]);
  std::string message;
  char buffer[65536];
  // Reads until the end of the pipe, which comes only once no process holds its write end; hence
  // the parent closes its own copy first. Waiting for the child before reading could hang, as a
  // long text fills the pipe and blocks the child.
  for (;;) {
    const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // Even an empty result arrives as "R", so no bytes at all means that the child died before it
  // could answer.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || message.empty()) {
    ADD_FAILURE() << "the unprivileged child process ended abnormally (wait status " << status
                  << ")";
    return {};
  }
  const char tag = message.front();
  message.erase(0, 1);
  switch (tag) {
    case 'R':
      return {std::move(message), {}};
    case 'S':
      return {std::nullopt, std::move(message)};
    // 'E' ends up here: the text says what the work threw and becomes the test failure.
    default:
      ADD_FAILURE() << message;
      return {};
  }
}

}  // namespace hlc::testing
