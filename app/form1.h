// The program's one window, Form1: every control by its name, every event
// bound to its handler, and TargetFolder, the folder under investigation.
// The handlers read the controls, call the analysis and clean-up code and show
// what comes back; they run on the UI thread, one at a time.
#pragma once

#include <memory>
#include <vector>

#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "analysis/link_check.h"
#include "app/client_view.h"
#include "app/directory_list_box.h"
#include "app/drive_combo_box.h"
#include "app/file_list_box.h"
#include "app/folder_chooser.h"
#include "app/list_box.h"
#include "app/shell.h"
#include "app/used_files_box.h"
#include "platform/recycle_bin.h"
#include "platform/text.h"

namespace hlc {

/// What the window cannot do for real in a test; null means the real thing.
struct FormSeams {
  Shell* shell = nullptr;
  MissingPageNotice* missingPage = nullptr;
  RecycleBin* recycleBin = nullptr;
  UsedFilesQuestion* usedFiles = nullptr;
  FolderChooser* folderChooser = nullptr;
  SaveFileChooser* saveChooser = nullptr;
};

class SiteReportWindow;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kDesignWidth = 1483;
  static constexpr int kDesignHeight = 777;

  explicit TForm1(FormSeams seams = {}, QWidget* parent = nullptr);
  ~TForm1() override;

  /// The client area: the controls stand on its client in the layout's
  /// coordinates; it scrolls where the screen cannot hold the layout.
  ClientView* View() const { return view_; }
  /// The window's size for a client area of `client`: the menu bar above it.
  QSize WindowSizeFor(QSize client) const;
  /// The site report window, once the ツール menu has opened it.
  SiteReportWindow* SiteWindow() const { return siteWindow_; }

  /// True from the first show until the window manager has put the window
  /// where it was fitted (or a bounded number of attempts has passed); after
  /// that the window's place is the user's.
  bool Settling() const { return settling_; }

  // The folder under investigation, always the directory list's folder.
  Text TargetFolder;

  // Controls, by column from left to right, as the window shows them.
  QPushButton* BitBtn6;
  DriveComboBox* DriveComboBox1;
  DirectoryListBox* DirectoryListBox1;
  FileListBox* FileListBox1;   // pages of TargetFolder
  ListBox* ListBox9;           // PageCharsets
  QPushButton* BitBtn5;
  ListBox* ListBox5;           // LinkedPages
  ListBox* ListBox7;           // LinkedMwFiles
  ListBox* ListBox6;           // LinkedOtherFiles
  ListBox* ListBox1;           // LinkTargets, never shown
  QPushButton* BitBtn1;
  QPushButton* BitBtn7;
  QLineEdit* Edit2;            // the search text
  ListBox* ListBox8;           // SearchHits
  ListBox* ListBox4;           // PagesWithMissing
  ListBox* ListBox2;           // MissingTargets
  QPushButton* BitBtn2;
  QLineEdit* Edit3;
  QPushButton* BitBtn3;
  QLineEdit* Edit4;
  QPushButton* BitBtn4;
  QLineEdit* Edit1;
  FileListBox* FileListBox3;   // every file of TargetFolder under the last mask
  ListBox* ListBox3;           // UnreferencedFiles
  QPushButton* SpeedButton1;  // a picture button that takes no focus
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label9;
  QLabel* Label10;

  // The menu bar above the client area, and its entries.
  QMenuBar* MainMenu1;
  QAction* MenuOpenFolder;   // ファイル > フォルダを選ぶ...
  QAction* MenuExit;         // ファイル > 終了
  QAction* MenuCheckSite;    // ツール > サイト全体を調べる...
  QAction* MenuServerCheck;  // ツール > サーバーから見た確認
  QAction* MenuUsage;        // ヘルプ > 使い方
  QAction* MenuAbout;        // ヘルプ > バージョン情報

  // Event handlers; each takes the control (or the window) that raised it.
  void FormShow(QObject* Sender);
  void BitBtn5Click(QObject* Sender);
  void BitBtn7Click(QObject* Sender);
  void BitBtn6Click(QObject* Sender);
  void BitBtn1Click(QObject* Sender);
  void BitBtn2Click(QObject* Sender);
  void BitBtn3Click(QObject* Sender);
  void BitBtn4Click(QObject* Sender);
  void SpeedButton1Click(QObject* Sender);
  void Edit3Change(QObject* Sender);
  void DriveComboBox1Change(QObject* Sender);
  void DirectoryListBox1Change(QObject* Sender);
  void FileListBox1DblClick(QObject* Sender);
  void FileListBox3DblClick(QObject* Sender);
  void ListBox1DblClick(QObject* Sender);
  void ListBox2DblClick(QObject* Sender);
  void ListBox3DblClick(QObject* Sender);
  void ListBox4DblClick(QObject* Sender);
  void ListBox5DblClick(QObject* Sender);
  void ListBox6DblClick(QObject* Sender);
  void ListBox7DblClick(QObject* Sender);
  void ListBox8DblClick(QObject* Sender);
  void MenuOpenFolderClick(QObject* Sender);
  void MenuExitClick(QObject* Sender);
  void MenuCheckSiteClick(QObject* Sender);
  void MenuServerCheckClick(QObject* Sender);
  void MenuUsageClick(QObject* Sender);
  void MenuAboutClick(QObject* Sender);

  /// The link check over the selected pages of FileListBox1.
  void CheckSelectedPages();
  /// UnreferencedFiles from FileListBox3's entries and LinkTargets.
  void ListUnreferencedFiles();
  /// The selected entries of UnreferencedFiles to the recycle bin, in one
  /// request; an entry that names a folder now is left out, with a message.
  void DeleteSelectedFiles();

  /// Makes `folder` the folder under investigation as a double-click on it
  /// in the directory list would: the folder given on the command line or
  /// dropped on the window. Something that is no folder gets a message.
  void OpenFolder(const Text& folder);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Anchor { kLeftTop, kLeftTopBottom, kTop };
  struct Placement {
    QWidget* control;
    QRect design;
    Anchor anchor;
  };

  void CreateMenu();
  void CreateControls();
  void BindEvents();
  void SetTabOrder();
  void Place(QWidget* control, const QRect& design, Anchor anchor);
  void ApplyAnchors();

  // The window's size where the system does not size it: the layout's where
  // the screen's available area holds it with the frame, otherwise as much as
  // the area holds; decided anew on another screen or another frame.
  QMargins FrameMargins() const;
  void FollowScreen();
  void FitToScreen(bool place);
  void FitWhenFrameChanged();
  // A window manager that is still framing the window may report its answer
  // to an older request after a newer one was sent: until the window is seen
  // where it was fitted, it is fitted again, a bounded number of times.
  void CheckSettled();
  bool LiesFitted() const;
  QRect ShownGeometry() const;

  template <typename Control, typename Signal>
  void Bind(Control* control, Signal signal, void (TForm1::*handler)(QObject*));

  static void ProcessPendingMessages();
  void ShowLinkResults(const LinkResults& results);
  void RunMaskButton(const Text& mask);
  void OpenListedEntry(const ListBox& list);
  bool MaySendSelectedFiles(const std::vector<ListItem>& entries);
  SiteReportWindow* ShowSiteWindow();

  std::unique_ptr<Shell> systemShell_;
  std::unique_ptr<MissingPageNotice> missingPageBox_;
  std::unique_ptr<RecycleBin> systemRecycleBin_;
  std::unique_ptr<UsedFilesQuestion> usedFilesBox_;
  std::unique_ptr<FolderChooser> folderDialog_;
  std::unique_ptr<SaveFileChooser> saveDialog_;
  Shell* shell_;
  MissingPageNotice* missingPage_;
  RecycleBin* recycleBin_;
  UsedFilesQuestion* usedFiles_;
  FolderChooser* folderChooser_;
  SaveFileChooser* saveChooser_;
  SiteReportWindow* siteWindow_ = nullptr;
  std::vector<Placement> placements_;
  ClientView* view_;
  QSize normalSize_;
  QMargins fittedFrame_;
  QMetaObject::Connection screenArea_;
  bool shown_ = false;
  QTimer settleTimer_;
  int settleChecks_ = 0;
  int settleRefits_ = 0;
  int unansweredChecks_ = 0;
  bool settling_ = false;
  bool reportedSinceFit_ = true;  // the system has told a geometry since the last fit
};

}  // namespace hlc
