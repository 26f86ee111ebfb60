/*
 * Runs TrashDeleter against a real trash folder and checks what the user was asked and told, which
 * files moved, and that no file was lost. Most tests make a site of small files, mark some as
 * selected and go through hlc::DeleteSelectedFiles, while ScriptedPrompts answers and records in
 * place of dialogs. A few build the path list by hand or call the report text alone, and the last
 * ones click through the real dialogs. The trash is shared by all tests, so it is emptied before
 * each one, and its environment has to be set up before Qt starts.
 */
#include "app/trash_deleter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "cleanup/delete_request.h"
#include "platform/trash_test_support.h"
#include "test_support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using hlc::ListEntry;
using hlc::Text;
using hlc::TextFromUtf8;
using hlc::TrashFailure;
using hlc::TrashOutcome;
using hlc::testing::HomeTrash;
using hlc::testing::TempFolder;
using hlc::testing::WhyLost;

/// Answers the deleter as a user would, and keeps what it was shown. The
/// real dialogs would wait for a person.
class ScriptedPrompts : public hlc::TrashPrompts {
 public:
  bool answer = true;
  // The count of finished files is never negative, so -1 matches none and nothing is cancelled.
  int cancelWhenDone = -1;  // cancel once this many files are behind

  std::vector<Text> questions;
  // Stays -1 until BeginProgress is called, which lets a test tell that no progress was shown.
  int progressTotal = -1;
  // One entry for each call of ProgressCancelled, the cancelling call included: cancelling at 7
  // leaves 0 to 7, eight entries.
  std::vector<int> progressSteps;
  bool progressEnded = false;
  // One inner list for each call of ReportFailures, so the outer size tells how often a report was
  // shown and the inner size how many files it named.
  std::vector<std::vector<TrashFailure>> reports;

  bool Confirm(const Text& question) override {
    questions.push_back(question);
    return answer;
  }
  void BeginProgress(int total) override { progressTotal = total; }
  bool ProgressCancelled(int done, const Text&) override {
    progressSteps.push_back(done);
    return done == cancelWhenDone;
  }
  void EndProgress() override { progressEnded = true; }
  void ReportFailures(const std::vector<TrashFailure>& failures) override {
    reports.push_back(failures);
  }
};

/// Counts the requests that reach the bin.
class CountingBin : public hlc::RecycleBin {
 public:
  explicit CountingBin(hlc::RecycleBin& inner) : inner_(inner) {}
  void DeleteFiles(const Text& pathList) override {
    // Counted before the request is passed on, so a request without any path counts too.
    ++requests;
    inner_.DeleteFiles(pathList);
  }
  int requests = 0;

 private:
  // Not owned: the inner bin has to outlive this one.
  hlc::RecycleBin& inner_;
};

// Goes through char8_t because std::filesystem then takes the bytes as UTF-8; from a plain
// std::string it would take them in the native narrow encoding.
fs::path U8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

/// Runs `answer` on the next modal box once it is up; gives up after a few
/// seconds, so that a box that never comes fails the test instead of
/// answering a later one.
void AnswerNextModal(std::function<void(QWidget*)> answer) {
  // Must be called before the code that opens the box: a modal box holds its caller until it is
  // answered, and it is the box's own event loop that fires this timer.
  auto* timer = new QTimer;
  timer->setInterval(10);
  // 500 ticks of 10 ms make about five seconds. The count sits behind a pointer because the lambda
  // is not mutable and could not change a captured int.
  auto tries = std::make_shared<int>(500);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, tries] {
    QWidget* modal = QApplication::activeModalWidget();
    // The count goes down only while no box is up. The 500th tick brings it to 0 and falls
    // through, which ends the timer without calling `answer`.
    if (modal == nullptr && --*tries > 0) return;
    // Stopped before answering, so that no further tick can answer a second box. The timer is
    // inside its own signal here, hence deleteLater instead of delete.
    timer->stop();
    timer->deleteLater();
    if (modal != nullptr) answer(modal);
  });
  timer->start();
}

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it; a slot
// ending in _data supplies rows to the test of the same name. A test that removes a site file
// itself has to take it out of names_, or cleanup reports it as lost.
class TrashDeleterTest : public QObject {
  Q_OBJECT

 private:
  /// A site of files each holding its own name as its bytes.
  std::unique_ptr<TempFolder> site_;
  // The files cleanup looks for, and the order in which Entries lists them.
  std::vector<std::string> names_;

  void MakeSite(const std::vector<std::string>& names) {
    site_ = std::make_unique<TempFolder>();
    names_ = names;
    for (const auto& name : names)
      std::ofstream(site_->path() / U8(name), std::ios::binary) << name;
  }
  fs::path FileOf(const std::string& name) const { return site_->path() / U8(name); }
  Text Folder() const { return site_->text(); }
  // Lists the whole site in the order of names_, not of the set. A selected name that is not in
  // names_ is left out without notice, so call this before shortening names_.
  std::vector<ListEntry> Entries(const std::set<std::string>& selected) const {
    std::vector<ListEntry> entries;
    for (const auto& name : names_)
      entries.push_back({TextFromUtf8(name), selected.count(name) > 0});
    return entries;
  }
  // Asks for exactly one trash entry from this path and nothing left at the old place.
  // symlink_status does not follow links, so a dangling link there still counts as present.
  bool InTrash(const std::string& name) const {
    return hlc::testing::TrashedAs(HomeTrash(), FileOf(name)).size() == 1 &&
           !fs::exists(fs::symlink_status(FileOf(name)));
  }
  // Looks at existence only; the bytes are compared by WhyLost in cleanup.
  bool InPlace(const std::string& name) const { return fs::exists(FileOf(name)); }
  /// Whatever a test did, every file is in place or in the trash.
  void VerifyNothingLost() const {
    for (const auto& name : names_) {
      std::string why = WhyLost(FileOf(name), name);
      // On failure this returns from VerifyNothingLost alone, so cleanup still goes on to drop the
      // site.
      QVERIFY2(why.empty(), why.c_str());
    }
  }

 private slots:
  // Several tests compare the number of entries in the trash, which works only when it starts
  // empty.
  void init() { hlc::testing::EmptyTrash(HomeTrash()); }
  void cleanup() {
    // The check comes before the reset because it looks into the site. Tests that make no site
    // leave the pointer null.
    if (site_) VerifyNothingLost();
    site_.reset();
    names_.clear();
  }

  void yesMovesExactlyTheSelectedFiles() {
    MakeSite({"a.gif", "b.png", "c.wav", "d.bak"});
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    hlc::DeleteSelectedFiles(Folder(), Entries({"a.gif", "c.wav"}), deleter);

    QCOMPARE(prompts.questions.size(), 1u);
    QCOMPARE(prompts.questions[0], TextFromUtf8("これらの 2 個の項目をごみ箱に移動しますか?"));
    QVERIFY(InTrash("a.gif"));
    QVERIFY(InTrash("c.wav"));
    QVERIFY(InPlace("b.png"));
    QVERIFY(InPlace("d.bak"));
    for (const auto& entry : hlc::testing::ListTrash(HomeTrash())) {
      QVERIFY(!entry.deletionDate.empty());
    }
    // Two entries for two selected files: nothing else went along.
    QCOMPARE(hlc::testing::ListTrash(HomeTrash()).size(), 2u);
    QVERIFY(prompts.reports.empty());
    QCOMPARE(prompts.progressTotal, -1);  // two files need no progress
  }

  void oneFileIsAskedForByItsBareName() {
    MakeSite({"a.gif", "b.gif"});
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    hlc::DeleteSelectedFiles(Folder(), Entries({"a.gif"}), deleter);

    QCOMPARE(prompts.questions.size(), 1u);
    QCOMPARE(prompts.questions[0], TextFromUtf8("'a.gif' をごみ箱に移動しますか?"));
    QVERIFY(InTrash("a.gif"));
    QVERIFY(InPlace("b.gif"));
  }

  void noMovesNothing() {
    MakeSite({"a.gif", "b.gif", "c.gif"});
    ScriptedPrompts prompts;
    prompts.answer = false;
    hlc::TrashDeleter deleter(prompts);

    hlc::DeleteSelectedFiles(Folder(), Entries({"a.gif", "b.gif", "c.gif"}), deleter);

    QCOMPARE(prompts.questions.size(), 1u);
    for (const auto& name : names_) QVERIFY(InPlace(name));
    QVERIFY(hlc::testing::ListTrash(HomeTrash()).empty());
    QVERIFY(prompts.reports.empty());
  }

  // The request still reaches the bin, but holds no path: nothing is asked,
  // moved or shown.
  void noSelectionAsksAndMovesNothing() {
    MakeSite({"a.gif", "b.gif"});
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);
    CountingBin bin(deleter);

    // Two entries, neither selected. emptyListMakesNoRequest is the counterpart: with no entries
    // at all, the bin is not even called.
    hlc::DeleteSelectedFiles(Folder(), Entries({}), bin);

    QCOMPARE(bin.requests, 1);
    QVERIFY(prompts.questions.empty());
    QVERIFY(prompts.reports.empty());
    QVERIFY(InPlace("a.gif"));
    QVERIFY(InPlace("b.gif"));
  }

  void emptyListMakesNoRequest() {
    MakeSite({"a.gif"});
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);
    CountingBin bin(deleter);

    hlc::DeleteSelectedFiles(Folder(), {}, bin);

    QCOMPARE(bin.requests, 0);
    QVERIFY(prompts.questions.empty());
    QVERIFY(InPlace("a.gif"));
  }

  // Each row runs namesOfEveryKindGoToTheTrash once, with init and cleanup around it. The names
  // hold characters that are easily trimmed, split or escaped on the way from the list through the
  // request to the trash's record of the original path.
  void namesOfEveryKindGoToTheTrash_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("Japanese") << QString::fromUtf8("日本語の画像.gif");
    QTest::newRow("blanks") << QString::fromUtf8("a b  c.gif");
    QTest::newRow("leading blank") << QString::fromUtf8(" a.gif");
    QTest::newRow("full-width blank") << QString::fromUtf8("写真　一.jpg");
    QTest::newRow("percent and hash") << QString::fromUtf8("100%#1.png");
    QTest::newRow("quotes") << QString::fromUtf8("\"q\" 'r'.txt");
  }
  void namesOfEveryKindGoToTheTrash() {
    QFETCH(QString, name);
    std::string utf8 = name.toStdString();
    // The second file is not selected and shows that an odd name does not draw its neighbour
    // along.
    MakeSite({utf8, "keep.gif"});
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    hlc::DeleteSelectedFiles(Folder(), Entries({utf8}), deleter);

    QCOMPARE(prompts.questions.size(), 1u);
    QCOMPARE(prompts.questions[0],
             u"'" + TextFromUtf8(utf8) + TextFromUtf8("' をごみ箱に移動しますか?"));
    QVERIFY(InTrash(utf8));
    QVERIFY(InPlace("keep.gif"));
    QVERIFY(prompts.reports.empty());
  }

  void vanishedFileIsReportedAndTheRestMove() {
    MakeSite({"a.gif", "gone.gif", "c.gif"});
    // Built while gone.gif is still in names_, since Entries lists only those names.
    auto entries = Entries({"a.gif", "gone.gif", "c.gif"});
    fs::remove(FileOf("gone.gif"));  // after the listing, before the press
    // The test removed gone.gif itself, so cleanup must not look for it.
    names_ = {"a.gif", "c.gif"};
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    hlc::DeleteSelectedFiles(Folder(), entries, deleter);

    QVERIFY(InTrash("a.gif"));
    QVERIFY(InTrash("c.gif"));
    QCOMPARE(prompts.reports.size(), 1u);
    QCOMPARE(prompts.reports[0].size(), 1u);
    QCOMPARE(prompts.reports[0][0].path, Folder() + u"/gone.gif");
    QCOMPARE(prompts.reports[0][0].result.outcome, TrashOutcome::kMissing);
  }

  // Pressing again after a deletion hands the same, now missing, files over.
  void secondPressReportsEveryFileMissing() {
    MakeSite({"a.gif", "b.gif"});
    auto entries = Entries({"a.gif", "b.gif"});
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);
    hlc::DeleteSelectedFiles(Folder(), entries, deleter);
    QVERIFY(prompts.reports.empty());

    hlc::DeleteSelectedFiles(Folder(), entries, deleter);

    // The first request added no report, so this single one belongs to the second press.
    QCOMPARE(prompts.reports.size(), 1u);
    QCOMPARE(prompts.reports[0].size(), 2u);
    // Still the two entries of the first press; the second added none.
    QCOMPARE(hlc::testing::ListTrash(HomeTrash()).size(), 2u);
    // Gone, and said so once: not also that they stayed where they were.
    QCOMPARE(hlc::TrashFailureReport(prompts.reports[0]),
             TextFromUtf8("次のファイルはごみ箱に移動していません。\n"
                          "\na.gif: ファイルが見つかりません。"
                          "\nb.gif: ファイルが見つかりません。"));
  }

  void cancelInTheProgressLeavesTheRestInPlace() {
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("f" + std::to_string(100 + i) + ".gif");
    MakeSite(names);
    ScriptedPrompts prompts;
    prompts.cancelWhenDone = 7;
    hlc::TrashDeleter deleter(prompts);

    // The set only marks what is selected. The files are handed over in the order of names_,
    // f100.gif to f119.gif, which is why the first seven are the ones that moved.
    hlc::DeleteSelectedFiles(Folder(), Entries({names.begin(), names.end()}), deleter);

    QCOMPARE(prompts.progressTotal, 20);
    // Asked with 0 to 7 files behind. The eighth call cancels before the eighth file, so f100.gif
    // to f106.gif are in the trash and the other thirteen stay.
    QCOMPARE(prompts.progressSteps.size(), 8u);
    QVERIFY(prompts.progressEnded);
    for (int i = 0; i < 20; ++i) {
      QVERIFY2(i < 7 ? InTrash(names[i]) : InPlace(names[i]), names[i].c_str());
    }
    QVERIFY(prompts.reports.empty());  // what the user stopped is no failure
  }

  void manyFilesShowProgressToTheEnd() {
    std::vector<std::string> names;
    // Exactly the lowest number of files that shows progress, so a limit that is off by one
    // upwards fails here.
    for (int i = 0; i < hlc::TrashDeleter::kProgressFileCount; ++i) {
      names.push_back("f" + std::to_string(i) + ".gif");
    }
    MakeSite(names);
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    hlc::DeleteSelectedFiles(Folder(), Entries({names.begin(), names.end()}), deleter);

    QCOMPARE(prompts.progressTotal, hlc::TrashDeleter::kProgressFileCount);
    // One call before each file and none after the last: with ten files, 0 to 9.
    QCOMPARE(static_cast<int>(prompts.progressSteps.size()), hlc::TrashDeleter::kProgressFileCount);
    QVERIFY(prompts.progressEnded);
    for (const auto& name : names) QVERIFY(InTrash(name));
  }

  void unusableTrashKeepsEveryFileAndReportsIt() {
    MakeSite({"a.gif", "b.gif"});
    // Puts a plain file where the folder that holds the home trash was, so the trash can be
    // neither found nor created.
    const fs::path data = HomeTrash().parent_path();
    const fs::path away = data.parent_path() / "data.away";
    fs::rename(data, away);
    std::ofstream(data) << "not a folder";
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    hlc::DeleteSelectedFiles(Folder(), Entries({"a.gif", "b.gif"}), deleter);

    // Put back before the first check, because a failing check leaves the slot at once and cleanup
    // and the later tests need the trash.
    fs::remove(data);
    fs::rename(away, data);
    QVERIFY(InPlace("a.gif"));
    QVERIFY(InPlace("b.gif"));
    QCOMPARE(prompts.reports.size(), 1u);
    QCOMPARE(prompts.reports[0].size(), 2u);
    for (const auto& failure : prompts.reports[0]) {
      QCOMPARE(failure.result.outcome, TrashOutcome::kNoTrash);
    }
  }

  void volumeWithoutTrashKeepsTheFile() {
    MakeSite({"keep.gif"});
    fs::path volume = site_->path() / "volume";
    hlc::testing::ScopedMount mount(volume, "tmpfs");
    // Mounting needs rights that the user running the tests may not have; the test is then
    // skipped, not failed.
    if (!mount.mounted()) QSKIP(mount.why().c_str());
    // The volume's own trash folder is taken by a plain file.
    std::ofstream(volume / (".Trash-" + std::to_string(geteuid()))) << "not a folder";
    std::ofstream(volume / "a.gif") << "a.gif";
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    // The entry is written out by hand because a.gif lies on the volume and is not in names_.
    hlc::DeleteSelectedFiles(site_->text() + u"/volume", {{u"a.gif", true}}, deleter);

    QCOMPARE(prompts.reports.size(), 1u);
    QCOMPARE(prompts.reports[0][0].result.outcome, TrashOutcome::kNoTrash);
    // Cleanup covers only the files in names_, so this one is checked here, while the volume is
    // still mounted.
    QCOMPARE(WhyLost(volume / "a.gif", "a.gif"), std::string());
  }

  void readOnlyFolderKeepsItsFilesAndTheRestMove() {
    MakeSite({"a.gif"});
    fs::path locked = site_->path() / "locked";
    fs::create_directories(locked);
    std::ofstream(locked / "b.gif") << "b.gif";
    // Filled only for root; for other users the folder's permissions do the work and this stays
    // null.
    std::unique_ptr<hlc::testing::ScopedMount> mount;
    if (geteuid() == 0) {
      // Root writes into any folder; a read-only mount of it stops root too.
      mount = std::make_unique<hlc::testing::ScopedMount>(locked, "", locked);
      if (!mount->mounted()) QSKIP(mount->why().c_str());
    } else {
      // Without write permission on the folder its files can still be read, but not moved out, as
      // a rename changes the folder itself.
      fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    }
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    // Each path ends in a null character and the list in one more, hence two after the last. The
    // file that cannot move comes first, so a.gif shows that the deleter goes on after a failure.
    deleter.DeleteFiles(Folder() + u"/locked/b.gif" + Text(1, u'\0') + Folder() + u"/a.gif" +
                        Text(2, u'\0'));

    // Undone before the checks, so that a failing one does not leave behind a locked folder that
    // cannot be removed.
    mount.reset();
    fs::permissions(locked, fs::perms::owner_all);
    QVERIFY(InTrash("a.gif"));
    QCOMPARE(WhyLost(locked / "b.gif", "b.gif"), std::string());
    QVERIFY(fs::exists(locked / "b.gif"));
    QCOMPARE(prompts.reports.size(), 1u);
    QCOMPARE(prompts.reports[0].size(), 1u);
    QCOMPARE(prompts.reports[0][0].result.outcome, TrashOutcome::kNoPermission);
  }

  void reportNamesEachFileWithItsReason() {
    std::vector<TrashFailure> failures = {
        {u"/s/a.gif", {TrashOutcome::kMissing, TextFromUtf8("ファイルが見つかりません。")}},
        {u"/s/b c.gif",
         {TrashOutcome::kDiskFull,
          TextFromUtf8("元の場所に残っています (ディスクに空きがありません)。")}},
        {u"/s/d.gif", {TrashOutcome::kFolder, TextFromUtf8("フォルダなので移動しません。")}},
    };
    Text heading = TextFromUtf8("次のファイルはごみ箱に移動していません。\n");

    QCOMPARE(hlc::TrashFailureReport(failures),
             heading + TextFromUtf8("\na.gif: ファイルが見つかりません。"
                                    "\nb c.gif: 元の場所に残っています (ディスクに空きがありません)。"
                                    "\nd.gif: フォルダなので移動しません。"));
    // With a limit of 1, the first of three files gets its line and the other two are only
    // counted.
    QCOMPARE(hlc::TrashFailureReport(failures, 1),
             heading + TextFromUtf8("\na.gif: ファイルが見つかりません。\nほか 2 個のファイル"));
  }

  // A line whose entry did reach the trash after all is not headed as if
  // nothing moved.
  void reportOfAnEntryInTheTrashSaysNotThatNothingMoved() {
    Text inTrash = TextFromUtf8("移動の途中でフォルダに変わったため、フォルダごとごみ箱に入りました。");
    // Only b.gif reached the trash; one such entry is enough to change the heading for the whole
    // report.
    std::vector<TrashFailure> failures = {
        {u"/s/a.gif", {TrashOutcome::kMissing, TextFromUtf8("ファイルが見つかりません。")}},
        {u"/s/b.gif", {TrashOutcome::kFolder, inTrash, true}},
    };

    Text report = hlc::TrashFailureReport(failures);

    QCOMPARE(report, TextFromUtf8("次のファイルは、ごみ箱への移動がうまくいきませんでした。\n"
                                  "\na.gif: ファイルが見つかりません。\nb.gif: ") +
                         inTrash);
  }

  // What the real trash says of a file that vanished, a name that is now a
  // folder and a file on a full disk, each once and true.
  void reportOfTheRealTrashSaysWhatBecameOfEachFile() {
    MakeSite({"a.gif", "gone.gif"});
    fs::remove(FileOf("gone.gif"));
    fs::create_directory(FileOf("folder.gif"));
    std::ofstream(FileOf("folder.gif") / "inside.gif") << "inside";
    // gone.gif was removed by the test and folder.gif is a folder, so only a.gif is left for
    // cleanup to check.
    names_ = {"a.gif"};
    // a.gif comes after two entries that fail, and has to move all the same.
    std::vector<std::string> listed = {"gone.gif", "folder.gif", "a.gif"};
    fs::path disk = site_->path() / "disk";
    hlc::testing::ScopedMount mount(disk, hlc::testing::DiskImage{"ext4", 8});
    // Stays empty when the disk could not be mounted; the steps for the full disk are then left
    // out and the rest of the test still runs.
    Text onFullDisk;
    if (mount.mounted()) {
      std::ofstream(disk / "full.gif") << "full.gif";
      // Filled after full.gif is written, as there would be no room for it otherwise.
      hlc::testing::FillUp(disk);
      onFullDisk = TextFromUtf8(fs::path(disk / "full.gif").string());
    }
    ScriptedPrompts prompts;
    hlc::TrashDeleter deleter(prompts);

    Text request;
    for (const auto& name : listed) request += Folder() + u"/" + TextFromUtf8(name) + Text(1, u'\0');
    if (!onFullDisk.empty()) request += onFullDisk + Text(1, u'\0');
    // The loop ended each path with a null character; this one ends the list.
    deleter.DeleteFiles(request + Text(1, u'\0'));

    QVERIFY(InTrash("a.gif"));
    QCOMPARE(prompts.reports.size(), 1u);
    Text expected = TextFromUtf8("次のファイルはごみ箱に移動していません。\n"
                                 "\ngone.gif: ファイルが見つかりません。"
                                 "\nfolder.gif: フォルダなので移動しません。");
    if (!onFullDisk.empty()) {
      expected += TextFromUtf8("\nfull.gif: 元の場所に残っています (ディスクに空きがありません)。");
    }
    QCOMPARE(hlc::TrashFailureReport(prompts.reports[0]), expected);
    // The folder was refused as a whole, so the file in it is untouched.
    QCOMPARE(hlc::testing::ReadBytes(FileOf("folder.gif") / "inside.gif"), std::string("inside"));
    if (!onFullDisk.empty()) {
      QCOMPARE(WhyLost(disk / "full.gif", "full.gif"), std::string());
    } else {
      // A warning instead of a skip, since the other outcomes were checked.
      qWarning("not tried on a full disk: %s", mount.why().c_str());
    }
  }

  // The real dialogs, answered by the test: the question box belongs to the
  // window and "いいえ" leaves the file.
  void dialogsAskWithTheWindowAsOwner() {
    MakeSite({"a.gif", "b.gif"});
    QWidget window;
    window.show();
    auto bin = hlc::NewWindowRecycleBin(&window);
    QString shownText;
    QWidget* shownParent = nullptr;
    // Set up before the request because DeleteSelectedFiles returns only after the box is
    // answered. The captured locals are therefore filled by the time they are compared.
    AnswerNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      shownText = box->text();
      shownParent = box->parentWidget();
      QCOMPARE(box->button(QMessageBox::No)->text(), QString::fromUtf8("いいえ(&N)"));
      box->button(QMessageBox::No)->click();
    });

    hlc::DeleteSelectedFiles(Folder(), Entries({"a.gif"}), *bin);

    QCOMPARE(shownText, QString::fromUtf8("'a.gif' をごみ箱に移動しますか?"));
    QCOMPARE(shownParent, &window);
    QVERIFY(InPlace("a.gif"));

    // Each call answers a single box, so the second request needs its own.
    AnswerNextModal([](QWidget* modal) {
      qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click();
    });
    hlc::DeleteSelectedFiles(Folder(), Entries({"a.gif", "b.gif"}), *bin);

    QVERIFY(InTrash("a.gif"));
    QVERIFY(InTrash("b.gif"));
  }

  void dialogReportShowsTheFilesThatStayed() {
    QWidget window;
    window.show();
    hlc::DialogTrashPrompts prompts(&window);
    QString shownText;
    QWidget* shownParent = nullptr;
    AnswerNextModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      QVERIFY(box);
      shownText = box->text();
      shownParent = box->parentWidget();
      box->button(QMessageBox::Ok)->click();
    });

    // Called without a deleter or a trash: only the box is under test. The path /s/gone.gif is
    // shown by its bare name.
    prompts.ReportFailures({{u"/s/gone.gif", {TrashOutcome::kMissing, u"x"}}});

    QVERIFY(shownText.contains(QString::fromUtf8("gone.gif: x")));
    QCOMPARE(shownParent, &window);
  }

  void dialogProgressCancelStopsBetweenFiles() {
    QWidget window;
    window.show();
    hlc::DialogTrashPrompts prompts(&window);
    prompts.BeginProgress(5);
    QVERIFY(!prompts.ProgressCancelled(0, u"/s/a.gif"));
    auto* dialog = window.findChild<QProgressDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->maximum(), 5);

    // Only marks the dialog as cancelled; the deleter learns of it at its next ProgressCancelled
    // call, so a file already being moved is finished first.
    dialog->cancel();

    QVERIFY(prompts.ProgressCancelled(1, u"/s/b.gif"));
    prompts.EndProgress();
    // The dialog goes with EndProgress, not only when the window does.
    QVERIFY(!window.findChild<QProgressDialog*>());
  }
};

int main(int argc, char** argv) {
  // Before Qt or GLib start: GLib keeps the first home it sees.
  hlc::testing::SetUpTrashTestEnvironment();
  // Lets the tests run without a display, while a platform chosen by the caller is kept.
  // QApplication reads the variable when it is constructed, so it has to be set before.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  TrashDeleterTest test;
  // The result is the number of failed tests, so the exit code is 0 only when all passed.
  return QTest::qExec(&test, argc, argv);
}

#include "trash_deleter_test.moc"
