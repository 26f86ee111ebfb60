// What reaches Form1 from outside its own controls: a folder named on the
// command line or dropped on the window, and ④ on a listed name that has
// become a folder since ③ listed it, or that a path cannot spell.
#include <filesystem>

#if defined(_WIN32)
#include <windows.h>

#include "platform/wide_text.h"
#endif

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include "app/window_tests.h"
#include "cleanup/delete_request.h"
#include "platform/file_system.h"

namespace hlc::testing {
namespace {

namespace fs = std::filesystem;

/// Keeps the requests that ④ makes, in place of the shell or the trash.
class RecordingBin : public RecycleBin {
 public:
  void DeleteFiles(const Text& pathList) override { requests.push_back(SplitPathList(pathList)); }
  std::vector<std::vector<Text>> requests;
};

QString NativeFolder(const TempFolder& folder, std::string_view relative) {
  return Q(ToSystemSeparators(folder.Join(relative)));
}

/// Drops `urls` on `target` as a file manager's drag would.
bool Drop(QWidget* target, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, {});
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

void WriteSites(const TempFolder& top) {
  top.Write("index.htm", "<img src=\"top.gif\">");
  top.Write("top.gif", "x");
  top.Write("other/a.htm", "<img src=\"a.gif\">");
  top.Write("other/b.html", "b");
  top.Write("other/a.gif", "x");
  top.Write("other/spare.png", "x");
  top.MakeFolder("other/deeper");
}

// A file of `folder` written under `name` as it is spelt, and removed with
// this object: on Windows through a path that starts with "\\?\", which
// keeps the trailing "." or " " that an ordinary path drops (the folder's
// own removal could not take the file then).
class SpeltFile {
 public:
  SpeltFile(const TempFolder& folder, std::string_view name, std::string_view bytes);
  ~SpeltFile();
  SpeltFile(const SpeltFile&) = delete;
  SpeltFile& operator=(const SpeltFile&) = delete;

  bool written() const { return written_; }

 private:
  Text path_;
  bool written_ = false;
};

#if defined(_WIN32)
SpeltFile::SpeltFile(const TempFolder& folder, std::string_view name, std::string_view bytes)
    : path_(u"\\\\?\\" + folder.Join(name)) {
  HANDLE file = CreateFileW(WideChars(path_), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD wrote = 0;
  written_ = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
  CloseHandle(file);
  if (!written_) DeleteFileW(WideChars(path_));
}

SpeltFile::~SpeltFile() {
  if (written_) DeleteFileW(WideChars(path_));
}
#else
SpeltFile::SpeltFile(const TempFolder& folder, std::string_view name, std::string_view bytes)
    : path_(folder.Join(name)), written_(true) {
  folder.Write(name, bytes);
}

SpeltFile::~SpeltFile() = default;
#endif

class OutsideFolderTest : public QObject {
  Q_OBJECT

 private:
  // The window on `folder` now, exactly as after a double-click on it.
  void ExpectOpenOn(TForm1& form, const TempFolder& top, std::string_view relative) {
    const QString folder = NativeFolder(top, relative);
    QCOMPARE(Q(form.TargetFolder), folder);
    QCOMPARE(Q(form.DirectoryListBox1->Directory()), folder);
    QCOMPARE(Q(CurrentDirectory()), folder);
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"a.htm", "b.html"}));
    QCOMPARE(SelectedRows(*form.FileListBox1), QList<int>({0, 1}));
    QCOMPARE(Rows(*form.FileListBox3), QStringList({"a.gif", "a.htm", "b.html", "spare.png"}));
    for (ListBox* list : {form.ListBox1, form.ListBox2, form.ListBox3, form.ListBox5,
                          form.ListBox6, form.ListBox9}) {
      QCOMPARE(list->Count(), 0);
    }
  }

 private slots:
  void commandLineFolderBecomesTheFolderUnderInvestigation_data() {
    QTest::addColumn<QString>("argument");
    QTest::newRow("relative") << "other";
    QTest::newRow("relative with dots") << "./other/deeper/..";
    QTest::newRow("absolute") << "";  // filled in with the folder's full path
  }
  void commandLineFolderBecomesTheFolderUnderInvestigation() {
    QFETCH(QString, argument);
    TempFolder top;
    WriteSites(top);
    WindowOnFolder window(top);
    TForm1& form = *window.form;
    // The earlier folder's results go, as with any change of folder.
    form.BitBtn5->click();
    form.BitBtn1->click();
    QVERIFY(form.ListBox1->Count() > 0);

    form.OpenFolder(argument.isEmpty() ? ToText(NativeFolder(top, "other")) : ToText(argument));

    ExpectOpenOn(form, top, "other");
    QVERIFY(window.errors.messages.isEmpty());
    form.BitBtn5->click();
    QCOMPARE(Rows(*form.ListBox6), QStringList({"a.gif"}));
  }

  void commandLineNameThatIsNoFolderGetsAMessageAndNothingMoves_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("message");
    QTest::newRow("a file") << "top.gif" << "「top.gif」はフォルダではありません。";
    QTest::newRow("nothing") << "nowhere" << "「nowhere」というフォルダは見つかりません。";
  }
  void commandLineNameThatIsNoFolderGetsAMessageAndNothingMoves() {
    QFETCH(QString, argument);
    QFETCH(QString, message);
    TempFolder top;
    WriteSites(top);
    WindowOnFolder window(top);
    TForm1& form = *window.form;

    form.OpenFolder(ToText(argument));

    QCOMPARE(window.errors.messages, QStringList({message}));
    QCOMPARE(Q(form.TargetFolder), Q(top.text()));
    QCOMPARE(Q(CurrentDirectory()), Q(top.text()));
    QCOMPARE(Rows(*form.FileListBox1), QStringList({"index.htm"}));
  }

  void droppedFolderBecomesTheFolderUnderInvestigation() {
    TempFolder top;
    WriteSites(top);
    WindowOnFolder window(top);
    TForm1& form = *window.form;

    // Dropped anywhere on the window: the list it lands on passes it up.
    QVERIFY(Drop(form.ListBox6->viewport(),
                 {QUrl::fromLocalFile(NativeFolder(top, "other"))}));

    ExpectOpenOn(form, top, "other");
    QVERIFY(window.errors.messages.isEmpty());
  }

  void droppedFileIsNamedAsNoFolder() {
    TempFolder top;
    WriteSites(top);
    WindowOnFolder window(top);

    QVERIFY(Drop(window.form.get(), {QUrl::fromLocalFile(NativeFolder(top, "top.gif"))}));

    QCOMPARE(window.errors.messages,
             QStringList({"「" + NativeFolder(top, "top.gif") + "」はフォルダではありません。"}));
    QCOMPARE(Q(window.form->TargetFolder), Q(top.text()));
  }

  void dropOfSeveralThingsIsNotTaken() {
    TempFolder top;
    WriteSites(top);
    WindowOnFolder window(top);

    QVERIFY(!Drop(window.form.get(), {QUrl::fromLocalFile(NativeFolder(top, "other")),
                                      QUrl::fromLocalFile(NativeFolder(top, "other/deeper"))}));

    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(Q(window.form->TargetFolder), Q(top.text()));
  }

  void listedFileThatIsAFolderNowIsNeverHandedOn() {
    TempFolder site;
    site.Write("index.htm", "<img src=\"logo.gif\">");
    for (const char* name : {"logo.gif", "a.gif", "b.png", "c.wav"}) site.Write(name, "x");
    RecordingBin bin;
    WindowOnFolder window(site, &bin);
    TForm1& form = *window.form;
    form.BitBtn5->click();
    form.BitBtn1->click();
    QCOMPARE(Rows(*form.ListBox3), QStringList({"a.gif", "b.png", "c.wav"}));
    // b.png is a folder full of files by the time ④ is pressed.
    fs::remove(site.path() / "b.png");
    site.Write("b.png/keep.txt", "inside");

    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

    QCOMPARE(window.errors.messages,
             QStringList({"「b.png」は今はフォルダなので、ごみ箱に移動しません。"}));
    QCOMPARE(bin.requests.size(), std::size_t{1});
    QCOMPARE(bin.requests[0], std::vector<Text>({site.Join("a.gif"), site.Join("c.wav")}));
    // The list keeps its entries and its selection.
    QCOMPARE(SelectedRows(*form.ListBox3), QList<int>({0, 1, 2}));
    QVERIFY(fs::exists(site.path() / "b.png/keep.txt"));
  }

  // Windows opens the listed "a.gif." as "a.gif", which the page shows: the
  // shell would move that file and leave the listed one. Elsewhere the name
  // is the file's own and goes as it is.
  void aNameThatAPathCannotSpellIsNeverHandedOn() {
    TempFolder site;
    site.Write("index.htm", "<img src=\"a.gif\">");
    site.Write("a.gif", "used");
    site.Write("b.png", "x");
    const SpeltFile unused(site, "a.gif.", "unused");
    if (!unused.written()) QSKIP("no name that ends in a dot here");
    RecordingBin bin;
    WindowOnFolder window(site, &bin);
    TForm1& form = *window.form;
    form.BitBtn5->click();
    form.BitBtn1->click();
    QCOMPARE(Rows(*form.ListBox3), QStringList({"a.gif.", "b.png"}));

    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

#if defined(_WIN32)
    QCOMPARE(window.errors.messages,
             QStringList({"「a.gif.」は「.」か空白で終わる名前なので、"
                          "Windows では別のファイルを指します。ごみ箱に移動しません。"}));
    QCOMPARE(bin.requests, std::vector<std::vector<Text>>({{site.Join("b.png")}}));
#else
    QVERIFY(window.errors.messages.isEmpty());
    QCOMPARE(bin.requests,
             std::vector<std::vector<Text>>({{site.Join("a.gif."), site.Join("b.png")}}));
#endif
  }

  void severalFoldersAreNamedInOneMessage() {
    TempFolder site;
    for (const char* name : {"a.gif", "b.png", "c.wav"}) site.Write(name, "x");
    RecordingBin bin;
    WindowOnFolder window(site, &bin);
    TForm1& form = *window.form;
    form.BitBtn1->click();
    for (const char* name : {"a.gif", "c.wav"}) {
      fs::remove(site.path() / name);
      site.MakeFolder(name);
    }

    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);

    QCOMPARE(window.errors.messages,
             QStringList({"次の名前は今はフォルダなので、ごみ箱に移動しません。\n\na.gif\nc.wav"}));
    QCOMPARE(bin.requests, std::vector<std::vector<Text>>({{site.Join("b.png")}}));
  }
};

RegisterWindowTest<OutsideFolderTest> registered;

}  // namespace
}  // namespace hlc::testing

#include "outside_folder_test.moc"
