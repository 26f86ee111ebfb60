// The drive selector moving the window to another drive. A machine may have
// one volume only, so the test makes its own: a bind mount of a temporary
// folder, in a mount namespace of this process (as root directly, as an
// ordinary user inside a user namespace of its own), which nothing outside
// sees and which ends with the process. Its own program, because a user
// namespace can only be entered before Qt starts its threads.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>


#include "app/application.h"
#include "app/offscreen_screen.h"
#include "app/window_tests.h"

namespace hlc::testing {
namespace {

bool WriteProcFile(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

// Empty when the process has a mount namespace of its own whose mounts reach
// nothing outside; otherwise why not.
std::string EnterPrivateMountNamespace() {
  if (::unshare(CLONE_NEWNS) != 0) {
    // Not allowed to on our own rights: the same user, mapped to itself, in
    // a user namespace of its own, may mount there.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
      return std::string("neither a mount namespace nor a user namespace could be made: ") +
             std::strerror(errno);
    }
    if (!WriteProcFile("/proc/self/setgroups", "deny") ||
        !WriteProcFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
        !WriteProcFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1")) {
      return std::string("the user namespace takes no mapping: ") + std::strerror(errno);
    }
  }
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("the mounts cannot be made private: ") + std::strerror(errno);
  }
  return {};
}

class BindMount {
 public:
  BindMount(const std::filesystem::path& from, const std::filesystem::path& at) : at_(at) {
    if (::mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      why_ = std::string("bind mount failed: ") + std::strerror(errno);
    }
  }
  ~BindMount() {
    if (why_.empty()) ::umount2(at_.c_str(), MNT_DETACH);
  }
  const std::string& why() const { return why_; }

 private:
  std::filesystem::path at_;
  std::string why_;
};

class DriveChangeTest : public QObject {
  Q_OBJECT

 private slots:
  void choosingAnotherDriveMovesToItsRoot() {
    TempFolder root;
    root.Write("site/index.htm", "x");
    root.Write("volume/on the drive.htm", "x");
    root.MakeFolder("drive");
    BindMount mount(root.path() / "volume", root.path() / "drive");
    QVERIFY2(mount.why().empty(), mount.why().c_str());
    WindowOnFolder window(root.path() / "site");
    TForm1& form = *window.form;
    const Text drive = root.Join("drive");
    int entry = -1;
    for (int i = 0; i < form.DriveComboBox1->count() && entry < 0; ++i) {
      form.DriveComboBox1->setCurrentIndex(i);
      if (form.DriveComboBox1->Drive() == drive) entry = i;
    }
    QVERIFY2(entry >= 0, "the bind mount is no drive: the temporary folder is on no volume that "
                         "holds files (set TMPDIR to a folder on a disk)");

    emit form.DriveComboBox1->activated(entry);

    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(Q(form.TargetFolder), Q(drive));
    QCOMPARE(Q(form.DirectoryListBox1->Directory()), Q(drive));
    QCOMPARE(CurrentFolder(), Q(drive));
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"on the drive.htm"}));
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({0}));
  }
};

}  // namespace
}  // namespace hlc::testing

int main(int argc, char** argv) {
  // Before Qt starts any thread.
  const std::string why = hlc::testing::EnterPrivateMountNamespace();
  if (!why.empty()) {
    std::fprintf(stderr, "FAIL: this test needs a mount namespace of its own: %s\n", why.c_str());
    return 1;
  }
  hlc::DesktopSizedOffscreenScreen screen;
  hlc::Application application(argc, argv);
  hlc::testing::DriveChangeTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "drive_change-posix_test.moc"
