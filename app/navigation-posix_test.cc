// Folder navigation when the process has no file descriptor left, which
// POSIX's limit of open files can arrange for one scope.
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "app/window_tests.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

// Lowers the limit of open files to the descriptors in use, for one scope:
// every open fails with EMFILE meanwhile.
class FileDescriptorsUsedUp {
 public:
  FileDescriptorsUsedUp() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int next = ::dup(0);  // the lowest free descriptor
    ::close(next);
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(next);
    setrlimit(RLIMIT_NOFILE, &lowered);
  }
  ~FileDescriptorsUsedUp() { setrlimit(RLIMIT_NOFILE, &saved_); }

 private:
  rlimit saved_{};
};

class NavigationPosixTest : public QObject {
  Q_OBJECT

 private slots:
  void moveWhoseWayBackFailsTooLeavesListFolderAndCurrentDirectoryAgreeing() {
    TempFolder root;
    root.Write("site/index.htm", "x");
    const fs::path site = root.path() / "site";
    WindowOnFolder window(site);
    TForm1& form = *window.form;
    const int row = RowOf(*form.DirectoryListBox1, root.text());
    QVERIFY(row >= 0);
    // The folder the list shows goes away, and no folder can be listed: no
    // file descriptor is left. Entering works (it needs none), listing the
    // folder entered fails, and so does the way back.
    fs::remove_all(site);
    {
      FileDescriptorsUsedUp noneLeft;
      DoubleClickRow(form.DirectoryListBox1, row);
    }
    QVERIFY(!window.errors.messages.isEmpty());
    // The first failure is the one the user is told of last: the listing's.
    QCOMPARE(window.errors.messages.last(), QString("I/O エラー 24"));
    QVERIFY(!window.errors.messages.contains("I/O エラー 2"));
    QCOMPARE(Q(form.DirectoryListBox1->Directory()), Q(root.text()));
    QCOMPARE(Q(form.TargetFolder), Q(root.text()));
    QCOMPARE(CurrentFolder(), Q(root.text()));
    QCOMPARE(Q(form.DirectoryListBox1->GetItemPath(form.DirectoryListBox1->ItemIndex())),
             Q(root.text()));
  }
};

RegisterWindowTest<NavigationPosixTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "navigation-posix_test.moc"
