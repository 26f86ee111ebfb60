// Shared pieces of the window tests: the registry that the test main runs,
// recorders in place of the shell, the missing-page box and the error box,
// and Form1 opened on a temporary folder.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QListView>
#include <QObject>
#include <QScreen>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "app/error_box.h"
#include "app/folder_chooser.h"
#include "app/form1.h"
#include "app/list_box.h"
#include "app/offscreen_screen.h"
#include "app/qt_text.h"
#include "app/shell.h"
#include "test_support/temp_folder.h"

namespace hlc::testing {

using TestFactory = std::function<std::unique_ptr<QObject>()>;
std::vector<TestFactory>& WindowTestRegistry();

template <typename Test>
struct RegisterWindowTest {
  RegisterWindowTest() {
    WindowTestRegistry().push_back([] { return std::make_unique<Test>(); });
  }
};

struct ShellCall {
  QWidget* owner;
  QString verb;
  QString file;
};

class RecordingShell : public Shell {
 public:
  void Execute(QWidget* owner, const Text& verb, const Text& file) override {
    calls.push_back({owner, ToQString(verb), ToQString(file)});
  }
  std::vector<ShellCall> calls;
};

class RecordingNotice : public MissingPageNotice {
 public:
  void Beep() override { events << QStringLiteral("beep"); }
  void ShowMissingPage(const Text&, const Text& message) override {
    events << QStringLiteral("box:") + ToQString(message);
    if (whileShown) whileShown();
  }
  QStringList events;
  std::function<void()> whileShown;
};

/// Answers the question before ④ moves files that pages use, and keeps it.
class AnsweringUsedFiles : public UsedFilesQuestion {
 public:
  bool MoveAnyway(const Text& question) override {
    questions.push_back(question);
    return answer;
  }
  bool answer = false;  // the box's default
  std::vector<Text> questions;
};

/// Answers the folder dialog of the File menu: the folder it is given, or a
/// cancel; keeps where each dialog would have started.
class AnsweringFolderChooser : public FolderChooser {
 public:
  std::optional<Text> ChooseFolder(const Text& start) override {
    starts.push_back(start);
    return answer;
  }
  std::optional<Text> answer;  // nothing: the user cancels
  std::vector<Text> starts;
};

/// Answers the save dialog of the report window with a file, or a cancel.
class AnsweringSaveChooser : public SaveFileChooser {
 public:
  std::optional<Text> ChooseSaveFile(const Text& suggested, const QString& filter) override {
    suggestions.push_back(suggested);
    filters << filter;
    return answer;
  }
  std::optional<Text> answer;
  std::vector<Text> suggestions;
  QStringList filters;
};

/// Records what would go to the error box while it lives.
class ErrorBoxRecorder {
 public:
  ErrorBoxRecorder() {
    SetErrorBoxHandler([this](const QString& message) { messages << message; });
  }
  ~ErrorBoxRecorder() { SetErrorBoxHandler({}); }
  QStringList messages;
};

/// The offscreen screens of this test program; the test main sets them up
/// before the application object exists.
std::vector<OffscreenScreen> TestScreens();

/// Form1 shown on `folder`, which is the working directory when it starts.
class WindowOnFolder {
 public:
  /// `recycleBin` null: the window's own, with real dialogs. `screen` null:
  /// where the system puts a new window (a window manager on X ignores it).
  explicit WindowOnFolder(const TempFolder& folder, RecycleBin* recycleBin = nullptr,
                          QScreen* screen = nullptr)
      : WindowOnFolder(folder.path(), recycleBin, screen) {}
  explicit WindowOnFolder(const std::filesystem::path& folder, RecycleBin* recycleBin = nullptr,
                          QScreen* screen = nullptr) {
    std::filesystem::current_path(folder);
    form = std::make_unique<TForm1>(
        FormSeams{&shell, &notice, recycleBin, &usedFiles, &folderChooser, &saveChooser});
    if (screen) {  // centred on it, as systems place a new window
      form->setScreen(screen);
      const QRect area = screen->availableGeometry();
      form->move(area.center() - QPoint(form->width() / 2, form->height() / 2));
    }
    form->show();
  }
  ~WindowOnFolder() { form.reset(); }

  CurrentDirectoryGuard guard;
  ErrorBoxRecorder errors;
  RecordingShell shell;
  RecordingNotice notice;
  AnsweringUsedFiles usedFiles;
  AnsweringFolderChooser folderChooser;
  AnsweringSaveChooser saveChooser;
  std::unique_ptr<TForm1> form;
};

/// The row of the directory list whose path is `path`; -1 when none is.
inline int RowOf(const DirectoryListBox& list, const Text& path) {
  for (int i = 0; i < list.Count(); ++i) {
    if (list.GetItemPath(i) == path) return i;
  }
  return -1;
}

inline QStringList Rows(const ListBox& list) {
  QStringList rows;
  for (const Text& item : list.Items()) rows << ToQString(item);
  return rows;
}

inline QList<int> SelectedRows(const ListBox& list) {
  QList<int> rows;
  for (int i = 0; i < list.Count(); ++i) {
    if (list.Selected(i)) rows << i;
  }
  return rows;
}

inline QList<int> AllRows(const ListBox& list) {
  QList<int> rows;
  for (int i = 0; i < list.Count(); ++i) rows << i;
  return rows;
}

inline QString Q(const Text& text) { return ToQString(text); }
inline QString CurrentFolder() {
  return QString::fromStdString(std::filesystem::current_path().string());
}

inline void ClickRow(QListView* view, int row, Qt::KeyboardModifiers modifiers = {}) {
  QRect rect = view->visualRect(view->model()->index(row, 0));
  QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, rect.center());
}

/// What the system sends for a double-click: press, release, double-click,
/// release. (QTest's mouseDClick on a widget sends the third alone.)
inline void DoubleClickAt(QWidget* target, QPoint at) {
  QTest::mouseClick(target, Qt::LeftButton, {}, at);
  QTest::mouseDClick(target, Qt::LeftButton, {}, at);
  QTest::mouseRelease(target, Qt::LeftButton, {}, at);
}

inline void DoubleClickRow(QListView* view, int row) {
  DoubleClickAt(view->viewport(), view->visualRect(view->model()->index(row, 0)).center());
}

/// A double-click where no entry is, as on an empty list.
inline void DoubleClickEmptyPart(QListView* view) {
  DoubleClickAt(view->viewport(),
                QPoint(view->viewport()->width() / 2, view->viewport()->height() - 2));
}

}  // namespace hlc::testing
