// The real window on a Windows desktop (Wine's, inside a virtual X screen):
// the windows platform plugin, the real shell and the shell's own delete
// operation, nothing recorded in their place. scripts/test.d/50-windows.sh
// runs it from the unpacked package, in a copy of examples/site, with
//   HLC_EXPECTED_LISTS  the Linux runner's JSON for that site
//   XDG_DATA_HOME       the Wine user's data folder, which holds its trash
// (both as Unix paths, as Wine's drive Z: shows them).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "app/application.h"
#include "app/site_report_window.h"
#include "app/window_tests.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

// A Unix path as Wine's drive Z: (the Unix root) shows it.
QString WineDrivePath(const QByteArray& unixPath) {
  return QStringLiteral("Z:") + QString::fromLocal8Bit(unixPath);
}

QStringList JsonRows(const QJsonObject& lists, const char* key) {
  QStringList rows;
  for (const QJsonValue& row : lists.value(QLatin1String(key)).toArray()) rows << row.toString();
  return rows;
}

QString NativeCaption(HWND window) {
  wchar_t caption[256] = {};
  GetWindowTextW(window, caption, 256);
  return QString::fromWCharArray(caption);
}

/// The visible top-level windows of other processes whose caption holds
/// `part`.
std::vector<HWND> OtherProgramsWindows(const QString& part) {
  struct Search {
    QString part;
    std::vector<HWND> found;
  } search{part, {}};
  EnumWindows(
      [](HWND window, LPARAM context) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(context);
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != GetCurrentProcessId() && IsWindowVisible(window) &&
            NativeCaption(window).contains(search.part)) {
          search.found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

/// Answers the shell's confirmation box with "Yes" from another thread, as
/// a person would, while the window's thread waits inside the shell call.
class ConfirmationAnswerer {
 public:
  ConfirmationAnswerer() : thread_([this] { Run(); }) {}
  ~ConfirmationAnswerer() {
    stop_ = true;
    thread_.join();
  }
  /// The captions of the boxes answered.
  QStringList Answered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answered_;
  }

 private:
  static BOOL CALLBACK Visit(HWND window, LPARAM self) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    // "#32770" is the class of every dialog box.
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        std::wstring(className) == L"#32770") {
      reinterpret_cast<ConfirmationAnswerer*>(self)->Answer(window);
    }
    return TRUE;
  }
  void Answer(HWND box) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      answered_ << NativeCaption(box);
    }
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    // Give the box time to close before looking again.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  void Run() {
    while (!stop_) {
      EnumWindows(&ConfirmationAnswerer::Visit, reinterpret_cast<LPARAM>(this));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  QStringList answered_;
  std::thread thread_;
};

/// Form1 with the system's own shell, notice box and recycle bin, started
/// in `folder`.
class RealWindow {
 public:
  explicit RealWindow(const fs::path& folder) {
    fs::current_path(folder);
    form = std::make_unique<TForm1>(FormSeams{});
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }
  CurrentDirectoryGuard guard;
  ErrorBoxRecorder errors;
  std::unique_ptr<TForm1> form;
};

class WindowDesktopWin32Test : public QObject {
  Q_OBJECT

 private slots:
  void opensOnTheStartFolderWithItsCaption() {
    RealWindow window(fs::current_path());
    TForm1& form = *window.form;
    QCOMPARE(NativeCaption(reinterpret_cast<HWND>(form.winId())),
             QString("HTMLリンクのチェック"));
    QCOMPARE(Q(form.TargetFolder), QDir::toNativeSeparators(QDir::currentPath()));
    QVERIFY2(Q(form.TargetFolder).mid(1, 2) == ":\\", qPrintable(Q(form.TargetFolder)));
    // The Windows font where there is one, else a proportional one of the
    // fallbacks that shows Japanese (the system may name it in Japanese:
    // "IPA Pゴシック").
    const QFontInfo drawn(form.ListBox3->font());
    QVERIFY2(QFontDatabase::writingSystems(drawn.family()).contains(QFontDatabase::Japanese),
             qPrintable(drawn.family()));
    QVERIFY2(!drawn.fixedPitch(), qPrintable(drawn.family()));
    // Qt's own texts in Japanese, from the translation beside the program.
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "&Yes").contains("はい"));
  }

  // ② and ③ in the sample site give the lists the Linux runner gives.
  void linkCheckListsAsOnLinux() {
    QFile expected(WineDrivePath(qgetenv("HLC_EXPECTED_LISTS")));
    QVERIFY2(expected.open(QIODevice::ReadOnly), qPrintable(expected.fileName()));
    const QJsonObject lists = QJsonDocument::fromJson(expected.readAll()).object();
    RealWindow window(fs::current_path());
    TForm1& form = *window.form;
    QCOMPARE(Rows(*form.FileListBox1), JsonRows(lists, "pages"));
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QCOMPARE(Rows(*form.ListBox9), JsonRows(lists, "pageCharsets"));
    QCOMPARE(Rows(*form.ListBox1), JsonRows(lists, "linkTargets"));
    QCOMPARE(Rows(*form.ListBox5), JsonRows(lists, "linkedPages"));
    QCOMPARE(Rows(*form.ListBox7), JsonRows(lists, "linkedMwFiles"));
    QCOMPARE(Rows(*form.ListBox6), JsonRows(lists, "linkedOtherFiles"));
    QCOMPARE(Rows(*form.ListBox2), JsonRows(lists, "missingTargets"));
    QCOMPARE(Rows(*form.ListBox4), JsonRows(lists, "pagesWithMissing"));
    QCOMPARE(Rows(*form.ListBox3), JsonRows(lists, "unreferencedFiles"));
    QVERIFY(window.errors.messages.isEmpty());
  }

  // The shell gets a file by its full path and runs its default action,
  // but a file that would run something is shown in its folder instead: a
  // batch file that would leave a mark leaves none, and the explorer opens
  // on its folder.
  void doubleClickOpensThroughTheShellButRunsNothing() {
    TempFolder site;
    // A name no window of an earlier run can have.
    const QString name = "サイト" + QString::fromStdWString(site.path().filename().wstring());
    const fs::path folder = site.path() / name.toStdWString();
    fs::create_directory(folder);
    std::ofstream(folder / "index.htm") << "<a href=\"mark.bat\">x</a>";
    std::ofstream(folder / "mark.bat") << "@echo opened>\"%~dp0opened.txt\"\r\n";
    RealWindow window(folder);
    TForm1& form = *window.form;
    QCOMPARE(Rows(*form.FileListBox3), QStringList({"index.htm", "mark.bat"}));
    QVERIFY(OtherProgramsWindows(name).empty());
    ClickRow(form.FileListBox3, 1);
    DoubleClickRow(form.FileListBox3, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!OtherProgramsWindows(name).empty(), 30000);
    for (HWND explorer : OtherProgramsWindows(name)) PostMessageW(explorer, WM_CLOSE, 0, 0);
    QTest::qWait(2000);  // time enough for a batch file, had it been run
    QVERIFY(!fs::exists(folder / "opened.txt"));
    QVERIFY(window.errors.messages.isEmpty());
  }

  // "①フォルダを開く" hands the folder to the shell's "explore": the
  // explorer opens a window on it.
  void folderButtonOpensTheFolderInTheExplorer() {
    TempFolder site;
    // A name no window of an earlier run can have.
    const QString name = "サイト" + QString::fromStdWString(site.path().filename().wstring());
    std::filesystem::create_directory(site.path() / name.toStdWString());
    RealWindow window(site.path() / name.toStdWString());
    QVERIFY(OtherProgramsWindows(name).empty());
    QTest::mouseClick(window.form->BitBtn6, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!OtherProgramsWindows(name).empty(), 30000);
    for (HWND explorer : OtherProgramsWindows(name)) PostMessageW(explorer, WM_CLOSE, 0, 0);
  }

  // ④ hands the selected files to the shell, which asks, and Wine moves
  // them to its user's freedesktop trash: nothing deleted, nothing else moved.
  void deleteMovesTheSelectedFileToTheTrashWine() {
    const QString trash = WineDrivePath(qgetenv("XDG_DATA_HOME")) + "/Trash";
    QVERIFY2(!qgetenv("XDG_DATA_HOME").isEmpty(), "XDG_DATA_HOME is not set");
    QDir(trash).removeRecursively();
    TempFolder site;
    site.Write("index.htm", "<img src=\"logo.gif\">");
    site.Write("logo.gif", "GIF logo");
    site.Write("写真.gif", "GIF photo");
    site.Write("b.png", "PNG b");
    RealWindow window(site.path());
    TForm1& form = *window.form;
    QTest::mouseClick(form.BitBtn5, Qt::LeftButton);
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    QCOMPARE(Rows(*form.ListBox3), QStringList({"b.png", "写真.gif"}));
    ClickRow(form.ListBox3, 0, Qt::ControlModifier);  // keep b.png
    QCOMPARE(SelectedRows(*form.ListBox3), QList<int>({1}));

    QStringList answered;
    {
      ConfirmationAnswerer answerer;
      QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
      answered = answerer.Answered();
    }
    QCOMPARE(answered.size(), 1);  // the shell asked, once
    QVERIFY(!fs::exists(site.path() / u8"写真.gif"));
    for (const char* name : {"index.htm", "logo.gif", "b.png"}) {
      QVERIFY2(fs::exists(site.path() / name), name);
    }
    QCOMPARE(QDir(trash + "/files").entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList({"写真.gif"}));
    QFile trashed(trash + "/files/写真.gif");
    QVERIFY(trashed.open(QIODevice::ReadOnly));
    QCOMPARE(trashed.readAll(), QByteArray("GIF photo"));
    QVERIFY(QFile::exists(trash + "/info/写真.gif.trashinfo"));
    // The file list follows the disk; the listing keeps its entries.
    QCOMPARE(Rows(*form.FileListBox3), QStringList({"b.png", "index.htm", "logo.gif"}));
    QCOMPARE(Rows(*form.ListBox3), QStringList({"b.png", "写真.gif"}));
    QVERIFY(window.errors.messages.isEmpty());
  }

  // The site report's trash button, from the ツール menu: the checked file
  // of a sub-folder goes to the shell's delete and on to the trash, the
  // unchecked one stays.
  void siteReportTrashesTheCheckedFileWine() {
    // Wine sets its trash up once for the process: ④'s test before has
    // used it, so it stays, and only what this test adds is looked at.
    const QString trash = WineDrivePath(qgetenv("XDG_DATA_HOME")) + "/Trash";
    QVERIFY2(!qgetenv("XDG_DATA_HOME").isEmpty(), "XDG_DATA_HOME is not set");
    const QStringList before = QDir(trash + "/files").entryList(QDir::Files | QDir::NoDotAndDotDot);
    TempFolder site;
    site.Write("index.htm", "<a href=\"sub/a.htm\">a</a>");
    site.Write("sub/a.htm", "<img src=\"../logo.gif\">");
    site.Write("logo.gif", "GIF logo");
    site.Write("sub/サイトの写真.gif", "GIF photo");
    site.Write("sub/b.png", "PNG b");
    RealWindow window(site.path());
    TForm1& form = *window.form;
    form.MenuCheckSite->trigger();
    SiteReportWindow& report = *form.SiteWindow();
    report.SetTop(site.text());
    QSignalSpy finished(&report, &SiteReportWindow::Finished);
    report.StartButton->click();
    QVERIFY(finished.wait(60000) || finished.count() > 0);
    const std::vector<Text>& files = report.Report()->unreferencedFiles;
    const auto photo = std::find(files.begin(), files.end(), u"sub/サイトの写真.gif");
    QVERIFY(photo != files.end());
    QVERIFY(std::find(files.begin(), files.end(), u"sub/b.png") != files.end());
    report.UnreferencedFiles()->SetChecked(static_cast<int>(photo - files.begin()), true);

    QStringList answered;
    {
      ConfirmationAnswerer answerer;
      report.TrashButton->click();
      answered = answerer.Answered();
    }
    QCOMPARE(answered.size(), 1);  // the shell asked, once
    QVERIFY(!fs::exists(site.path() / u8"sub/サイトの写真.gif"));
    QVERIFY(fs::exists(site.path() / "sub/b.png"));
    QVERIFY(fs::exists(site.path() / "logo.gif"));
    QStringList added = QDir(trash + "/files").entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& old : before) added.removeOne(old);
    QCOMPARE(added, QStringList({"サイトの写真.gif"}));
    QVERIFY(window.errors.messages.isEmpty());
  }
};

}  // namespace
}  // namespace hlc::testing

int main(int argc, char** argv) {
  hlc::Application application(argc, argv);
  hlc::testing::WindowDesktopWin32Test test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_desktop_win32_test.moc"
