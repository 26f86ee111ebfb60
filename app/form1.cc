#include "app/form1.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMoveEvent>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "analysis/text_search.h"
#include "app/about_box.h"
#include "app/busy_step.h"
#include "app/entry_opening.h"
#include "app/error_box.h"
#include "app/missing_page_box.h"
#include "app/pixel_icon.h"
#include "app/program_files.h"
#include "app/qt_text.h"
#include "app/site_guard.h"
#include "app/site_report_window.h"
#include "app/trash_deleter.h"
#include "cleanup/delete_request.h"
#include "cleanup/site_top.h"
#include "cleanup/unreferenced_files.h"
#include "platform/file_system.h"
#include "server_check/server_check.h"

// The pictures are compiled into the window library; a static library's
// resources must be registered by hand.
static void RegisterPictures() { Q_INIT_RESOURCE(icons); }

namespace hlc {
namespace {

constexpr int kItemHeight = 12;
constexpr QSize kDesignSize(TForm1::kDesignWidth, TForm1::kDesignHeight);
// The frame of a window that no window manager has framed yet is unknown;
// until it is, the room for a title bar and borders of a common size.
constexpr QMargins kFrameAllowance(4, 30, 4, 4);
// How long the window waits for the window manager's word on a fit, how
// often it looks before it leaves the window where it is, and how often it
// fits again: enough for a slow, loaded desktop, never an endless tug.
constexpr int kSettleIntervalMs = 150;
constexpr int kSettleChecks = 40;
constexpr int kSettleRefits = 4;
constexpr int kUnansweredChecks = 4;

bool SizedBySystem(Qt::WindowStates states) {
  return states & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized);
}

// Sizes in logical pixels of a scaled screen round a device pixel either way.
bool NearlyEqual(QSize one, QSize other) {
  return std::abs(one.width() - other.width()) <= 1 &&
         std::abs(one.height() - other.height()) <= 1;
}

// Shows the lists filled so far before the box opens: its modal loop paints
// the window behind it.
class NoticeShowingResults : public MissingPageNotice {
 public:
  NoticeShowingResults(MissingPageNotice& notice, std::function<void()> showResults)
      : notice_(notice), showResults_(std::move(showResults)) {}

  void Beep() override { notice_.Beep(); }
  void ShowMissingPage(const Text& pageName, const Text& message) override {
    showResults_();
    notice_.ShowMissingPage(pageName, message);
  }

 private:
  MissingPageNotice& notice_;
  std::function<void()> showResults_;
};

Text Quoted(const Text& text) { return u"\"" + text + u"\""; }

Text FoldersLeftOutMessage(const std::vector<Text>& folders) {
  if (folders.size() == 1) {
    return TextFromUtf8("「") + ShownName(folders.front()) +
           TextFromUtf8("」は今はフォルダなので、ごみ箱に移動しません。");
  }
  Text message = TextFromUtf8("次の名前は今はフォルダなので、ごみ箱に移動しません。\n");
  for (const Text& folder : folders) message += u"\n" + ShownName(folder);
  return message;
}

// The one local file or folder that a drag carries, if it carries just that.
std::optional<Text> DraggedPath(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) return std::nullopt;
  const QUrl url = data->urls().front();
  if (!url.isLocalFile()) return std::nullopt;
  return ToText(QDir::toNativeSeparators(url.toLocalFile()));
}

}  // namespace

TForm1::TForm1(FormSeams seams, QWidget* parent)
    : QWidget(parent),
      shell_(seams.shell),
      missingPage_(seams.missingPage),
      recycleBin_(seams.recycleBin),
      usedFiles_(seams.usedFiles),
      folderChooser_(seams.folderChooser),
      saveChooser_(seams.saveChooser) {
  RegisterPictures();
  setAcceptDrops(true);
  if (!shell_) {
    systemShell_ = MakeSystemShell();
    shell_ = systemShell_.get();
  }
  if (!missingPage_) {
    missingPageBox_ = std::make_unique<MissingPageBox>(this);
    missingPage_ = missingPageBox_.get();
  }
  if (!recycleBin_) {
    systemRecycleBin_ = NewWindowRecycleBin(this);
    recycleBin_ = systemRecycleBin_.get();
  }
  if (!usedFiles_) {
    usedFilesBox_ = std::make_unique<UsedFilesBox>(this);
    usedFiles_ = usedFilesBox_.get();
  }
  if (!folderChooser_) {
    folderDialog_ = std::make_unique<FolderDialog>(this);
    folderChooser_ = folderDialog_.get();
  }
  if (!saveChooser_) {
    saveDialog_ = std::make_unique<SaveFileDialog>(this);
    saveChooser_ = saveDialog_.get();
  }
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("HTMLリンクのチェック"));
  setWindowIcon(PixelIcon(QStringLiteral(":/icons/window_icon.xpm")));
  // No font of its own: the window's font is the application's (Application).

  CreateMenu();
  view_ = new ClientView(kDesignSize, this);
  connect(view_, &ClientView::ClientResized, this, &TForm1::ApplyAnchors);
  settleTimer_.setSingleShot(true);
  settleTimer_.setInterval(kSettleIntervalMs);
  connect(&settleTimer_, &QTimer::timeout, this, &TForm1::CheckSettled);
  normalSize_ = WindowSizeFor(kDesignSize);
  resize(normalSize_);
  CreateControls();
  BindEvents();
  SetTabOrder();
  FileListBox3->setFocus();
}

// The report window goes first: it holds this window's shell, boxes and bin.
TForm1::~TForm1() { delete siteWindow_; }

void TForm1::Place(QWidget* control, const QRect& design, Anchor anchor) {
  control->setGeometry(design);
  placements_.push_back({control, design, anchor});
}

void TForm1::CreateMenu() {
  MainMenu1 = new QMenuBar(this);
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  // In the window on every desktop, so that the client area stands where the
  // window's size allows for it.
  MainMenu1->setNativeMenuBar(false);
  auto entry = [this](QMenu* menu, const char* name, const char* caption) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    return action;
  };
  QMenu* file = MainMenu1->addMenu(QStringLiteral("ファイル(&F)"));
  file->setObjectName(QStringLiteral("FileMenu"));
  MenuOpenFolder = entry(file, "MenuOpenFolder", "フォルダを選ぶ(&O)...");
  file->addSeparator();
  MenuExit = entry(file, "MenuExit", "終了(&X)");
  QMenu* tools = MainMenu1->addMenu(QStringLiteral("ツール(&T)"));
  tools->setObjectName(QStringLiteral("ToolsMenu"));
  MenuCheckSite = entry(tools, "MenuCheckSite", "サイト全体を調べる(&S)...");
  MenuCheckSite->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  MenuServerCheck = entry(tools, "MenuServerCheck", "サーバーから見た確認(&V)");
  QMenu* help = MainMenu1->addMenu(QStringLiteral("ヘルプ(&H)"));
  help->setObjectName(QStringLiteral("HelpMenu"));
  MenuUsage = entry(help, "MenuUsage", "使い方(&U)");
  help->addSeparator();
  MenuAbout = entry(help, "MenuAbout", "バージョン情報(&A)");
}

QSize TForm1::WindowSizeFor(QSize client) const {
  return client + QSize(0, MainMenu1->sizeHint().height());
}

void TForm1::CreateControls() {
  QWidget* client = view_->Client();
  auto button = [this, client](const char* name, const char* caption, QRect design) {
    auto* control = new QPushButton(QString::fromUtf8(caption), client);
    control->setObjectName(QString::fromUtf8(name));
    Place(control, design, Anchor::kTop);
    return control;
  };
  auto edit = [this, client](const char* name, const char* text, QRect design) {
    auto* control = new QLineEdit(QString::fromUtf8(text), client);
    control->setObjectName(QString::fromUtf8(name));
    Place(control, design, Anchor::kTop);
    return control;
  };
  auto list = [this, client](const char* name, const char* hint, QRect design, Anchor anchor,
                             QColor textColour = Qt::black) {
    auto* control = new ListBox(true, kItemHeight, client);
    control->setObjectName(QString::fromUtf8(name));
    control->setToolTip(QString::fromUtf8(hint));
    QPalette colours = control->palette();
    colours.setColor(QPalette::Base, Qt::white);
    colours.setColor(QPalette::Text, textColour);
    control->setPalette(colours);
    Place(control, design, anchor);
    return control;
  };
  auto label = [this, client](const char* name, const char* caption, QPoint at, Anchor anchor) {
    auto* control = new QLabel(QString::fromUtf8(caption), client);
    control->setObjectName(QString::fromUtf8(name));
    Place(control, QRect(at, QSize(control->sizeHint().width(), 12)), anchor);
    return control;
  };

  BitBtn6 = button("BitBtn6", "①フォルダを開く", {8, 2, 472, 40});
  placements_.back().anchor = Anchor::kLeftTop;

  DriveComboBox1 = new DriveComboBox(client);
  DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
  Place(DriveComboBox1, {8, 48, 472, 18}, Anchor::kLeftTop);

  DirectoryListBox1 = new DirectoryListBox(client);
  DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
  Place(DirectoryListBox1, {8, 72, 472, 536}, Anchor::kLeftTop);

  FileListBox1 = new FileListBox(u"*.htm?", true, client);
  FileListBox1->setObjectName(QStringLiteral("FileListBox1"));
  FileListBox1->setToolTip(QStringLiteral("調査するファイルを選択する"));
  Place(FileListBox1, {8, 632, 249, 137}, Anchor::kLeftTopBottom);

  ListBox9 = list("ListBox9", "リンク先ファイル名", {263, 632, 217, 137}, Anchor::kLeftTop);
  BitBtn5 = button("BitBtn5", "②リンク調査", {486, 2, 280, 40});
  ListBox5 = list("ListBox5", "リンクされたHTMLファイル", {486, 72, 280, 113}, Anchor::kTop);
  ListBox7 = list("ListBox7", "リンクされたMW*ファイル", {486, 209, 280, 169}, Anchor::kTop);
  ListBox6 = list("ListBox6", "リンクされたその他のファイル", {486, 404, 280, 365}, Anchor::kTop);
  ListBox1 = list("ListBox1", "リンク先ファイル名", {526, 549, 195, 112}, Anchor::kLeftTop);
  ListBox1->setVisible(false);
  ListBox1->setFocusPolicy(Qt::NoFocus);

  BitBtn1 = button("BitBtn1", "③全部の中の不用ファイル", {772, 2, 273, 40});
  BitBtn7 = button("BitBtn7", "HTMLの文字列検索", {772, 51, 272, 40});
  Edit2 = edit("Edit2", "", {772, 97, 272, 20});
  ListBox8 = list("ListBox8", "不在ファイルをリンクしたHTMLファイル", {772, 141, 272, 174},
                  Anchor::kTop, Qt::blue);
  ListBox4 = list("ListBox4", "不在ファイルをリンクしたHTMLファイル", {772, 339, 272, 152},
                  Anchor::kTop, Qt::red);
  ListBox2 = list("ListBox2", "リンク先に無いファイル", {772, 515, 272, 255}, Anchor::kTop,
                  Qt::red);

  BitBtn2 = button("BitBtn2", "動画・画像の不用ファイル", {1045, 2, 135, 20});
  Edit3 = edit("Edit3", "*.bmp;*.gif;*.png;*.jpg;*.jpeg;*.avi;*.pm*;*.wav;*.mid",
               {1185, 3, 290, 20});
  BitBtn3 = button("BitBtn3", "ＭＷ*の不用ファイル", {1045, 24, 135, 20});
  Edit4 = edit("Edit4", "*.mw*", {1185, 23, 290, 20});
  BitBtn4 = button("BitBtn4", "一時ファイル", {1045, 45, 135, 20});
  Edit1 = edit("Edit1", "*.bak;*.ht_;*.htm_;*.$*", {1185, 43, 290, 20});

  FileListBox3 = new FileListBox(u"*.*", false, client);
  FileListBox3->setObjectName(QStringLiteral("FileListBox3"));
  FileListBox3->setToolTip(QStringLiteral("対象とするフォルダにあるファイル"));
  Place(FileListBox3, {1050, 86, 200, 683}, Anchor::kTop);

  ListBox3 = list("ListBox3", "削除するファイルを選択する", {1256, 87, 219, 625}, Anchor::kTop);

  // A push button centres its picture and caption together; as a picture
  // button it must not take the focus.
  SpeedButton1 = new QPushButton(client);
  SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
  SpeedButton1->setText(QStringLiteral("④選択したファイルを削除"));
  SpeedButton1->setToolTip(QStringLiteral("HTMLからのリンク切れを削除します"));
  SpeedButton1->setIcon(PixelIcon(QStringLiteral(":/icons/delete_files.xpm")));
  SpeedButton1->setIconSize(QSize(32, 32));
  SpeedButton1->setAutoDefault(false);
  SpeedButton1->setCursor(Qt::PointingHandCursor);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  Place(SpeedButton1, {1256, 718, 219, 52}, Anchor::kTop);

  Label9 = label("Label9", "リンク元", {103, 614}, Anchor::kLeftTop);
  Label10 = label("Label10", "文字コード", {343, 614}, Anchor::kLeftTop);
  Label3 = label("Label3", "ＨＴＭＬへのリンク", {574, 54}, Anchor::kTop);
  Label7 = label("Label7", "ＭＷ*へのリンク", {581, 191}, Anchor::kTop);
  Label6 = label("Label6", "その他のリンク", {580, 384}, Anchor::kTop);
  Label1 = label("Label1", "文字列のあったHTMLファイル", {830, 123}, Anchor::kTop);
  Label8 = label("Label8", "不在ファイルを指定しているHTML", {832, 321}, Anchor::kTop);
  Label4 = label("Label4", "不在ファイル", {884, 497}, Anchor::kTop);
  Label2 = label("Label2", "調査対象ファイル", {1118, 69}, Anchor::kTop);
  Label5 = label("Label5", "調査対象の中の不用ファイル", {1285, 69}, Anchor::kTop);
}

template <typename Control, typename Signal>
void TForm1::Bind(Control* control, Signal signal, void (TForm1::*handler)(QObject*)) {
  connect(control, signal, this, [this, control, handler] {
    RunReportingFailures([&] { (this->*handler)(control); });
  });
}

void TForm1::BindEvents() {
  Bind(BitBtn6, &QPushButton::clicked, &TForm1::BitBtn6Click);
  Bind(BitBtn5, &QPushButton::clicked, &TForm1::BitBtn5Click);
  Bind(BitBtn7, &QPushButton::clicked, &TForm1::BitBtn7Click);
  Bind(BitBtn1, &QPushButton::clicked, &TForm1::BitBtn1Click);
  Bind(BitBtn2, &QPushButton::clicked, &TForm1::BitBtn2Click);
  Bind(BitBtn3, &QPushButton::clicked, &TForm1::BitBtn3Click);
  Bind(BitBtn4, &QPushButton::clicked, &TForm1::BitBtn4Click);
  Bind(SpeedButton1, &QPushButton::clicked, &TForm1::SpeedButton1Click);
  Bind(Edit3, &QLineEdit::textChanged, &TForm1::Edit3Change);
  Bind(DriveComboBox1, &DriveComboBox::Change, &TForm1::DriveComboBox1Change);
  Bind(DirectoryListBox1, &DirectoryListBox::Change, &TForm1::DirectoryListBox1Change);
  Bind(FileListBox1, &FileListBox::DblClick, &TForm1::FileListBox1DblClick);
  Bind(FileListBox3, &FileListBox::DblClick, &TForm1::FileListBox3DblClick);
  Bind(ListBox1, &ListBox::DblClick, &TForm1::ListBox1DblClick);
  Bind(ListBox9, &ListBox::DblClick, &TForm1::ListBox1DblClick);
  Bind(ListBox2, &ListBox::DblClick, &TForm1::ListBox2DblClick);
  Bind(ListBox3, &ListBox::DblClick, &TForm1::ListBox3DblClick);
  Bind(ListBox4, &ListBox::DblClick, &TForm1::ListBox4DblClick);
  Bind(ListBox5, &ListBox::DblClick, &TForm1::ListBox5DblClick);
  Bind(ListBox6, &ListBox::DblClick, &TForm1::ListBox6DblClick);
  Bind(ListBox7, &ListBox::DblClick, &TForm1::ListBox7DblClick);
  Bind(ListBox8, &ListBox::DblClick, &TForm1::ListBox8DblClick);
  Bind(MenuOpenFolder, &QAction::triggered, &TForm1::MenuOpenFolderClick);
  Bind(MenuExit, &QAction::triggered, &TForm1::MenuExitClick);
  Bind(MenuCheckSite, &QAction::triggered, &TForm1::MenuCheckSiteClick);
  Bind(MenuServerCheck, &QAction::triggered, &TForm1::MenuServerCheckClick);
  Bind(MenuUsage, &QAction::triggered, &TForm1::MenuUsageClick);
  Bind(MenuAbout, &QAction::triggered, &TForm1::MenuAboutClick);
}

void TForm1::SetTabOrder() {
  // Position in the list = position in the tab order. ListBox1 is hidden and
  // takes no focus, so the chain passes over it.
  const std::initializer_list<QWidget*> order = {
      FileListBox3, BitBtn1,  BitBtn2,  Edit3,    BitBtn3,           Edit4,
      ListBox2,     ListBox3, ListBox4, BitBtn4,  Edit1,             ListBox5,
      ListBox6,     ListBox7, BitBtn5,  ListBox1, BitBtn6,           DirectoryListBox1,
      FileListBox1, DriveComboBox1,     ListBox8, BitBtn7,           Edit2,
      ListBox9};
  QWidget* previous = nullptr;
  for (QWidget* control : order) {
    if (previous) setTabOrder(previous, control);
    previous = control;
  }
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Shown once; a window restored from the task bar is no new show.
  if (shown_ || event->spontaneous()) return;
  shown_ = true;
  // The window exists now, not yet on the screen: fit it before it appears,
  // and again when it appears in a frame, which may not move the client area.
  windowHandle()->installEventFilter(this);
  // After the move that brought the window to the screen has been handled in
  // full: resizing from within it would be undone by its own geometry.
  connect(windowHandle(), &QWindow::screenChanged, this, [this] {
    FollowScreen();
    FitToScreen(false);
  }, Qt::QueuedConnection);
  FollowScreen();
  settling_ = true;
  FitToScreen(true);
  settleTimer_.start();
  RunReportingFailures([this] { FormShow(this); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == windowHandle() && event->type() == QEvent::Expose) FitWhenFrameChanged();
  return QWidget::eventFilter(watched, event);
}

void TForm1::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (event->spontaneous()) {
    reportedSinceFit_ = true;
    if (settling_) settleTimer_.start();  // looks once the reports have stopped
  }
  FitWhenFrameChanged();
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int menu = MainMenu1->sizeHint().height();
  MainMenu1->setGeometry(0, 0, width(), menu);
  view_->setGeometry(0, menu, width(), std::max(0, height() - menu));
  if (event->spontaneous()) {
    reportedSinceFit_ = true;
    if (settling_) settleTimer_.start();
  }
  FitWhenFrameChanged();
  // The border is a fixed one: only maximizing changes the size. A size that
  // the user dragged goes back at once. While the window settles, a size the
  // window manager reports may answer an older request, and resizing would
  // send the place of that older answer with it: the settling fits anew.
  if (!settling_ && !SizedBySystem(windowState()) && !NearlyEqual(size(), normalSize_)) {
    QTimer::singleShot(0, this, [this] {
      if (!SizedBySystem(windowState()) && !NearlyEqual(size(), normalSize_)) FitToScreen(false);
    });
  }
}

QMargins TForm1::FrameMargins() const {
  QWindow* window = windowHandle();
  QMargins frame = window ? window->frameMargins() : QMargins();
  if (frame.isNull() && !(window && window->isExposed())) return kFrameAllowance;
  return frame;
}

void TForm1::FollowScreen() {
  disconnect(screenArea_);
  if (QScreen* screen = this->screen()) {
    screenArea_ = connect(screen, &QScreen::availableGeometryChanged, this,
                          [this] { FitToScreen(false); });
  }
}

void TForm1::FitToScreen(bool place) {
  QScreen* screen = this->screen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QMargins frame = FrameMargins();
  fittedFrame_ = frame;
  // The menu bar takes its height from the room; the client area gets the rest.
  const QSize menu = WindowSizeFor(QSize(0, 0));
  normalSize_ = WindowSizeFor(FittedClientSize(kDesignSize, area.size().shrunkBy(frame) - menu,
                                               view_->ScrollBarExtent()));
  if (SizedBySystem(windowState())) return;  // restoring brings the new size
  // Opened where the system likes, unless that leaves part of the frame (the
  // title bar above all) off the screen. A window that scrolls is as large as
  // the screen allows, so the system's choice has no room to be right.
  const QRect shown = ShownGeometry();
  const QRect frameRect = QRect(shown.topLeft(), normalSize_).marginsAdded(frame);
  const bool keepPlace =
      !place || (normalSize_ == WindowSizeFor(kDesignSize) && area.contains(frameRect));
  QRect fitted(shown.topLeft(), normalSize_);
  if (!keepPlace) {
    const QPoint corner(
        std::max(area.left(), std::min(frameRect.left(), area.right() + 1 - frameRect.width())),
        std::max(area.top(), std::min(frameRect.top(), area.bottom() + 1 - frameRect.height())));
    fitted.moveTopLeft(corner + QPoint(frame.left(), frame.top()));
  }
  if (fitted == shown && fitted == geometry()) return;
  reportedSinceFit_ = false;
  unansweredChecks_ = 0;
  // Where the widget holds the fitted geometry already, from a request that a
  // later report of the window manager overtook, it would send nothing: the
  // window sends the request again.
  QWindow* window = windowHandle();
  const bool widgetThere = fitted == geometry() && window;
  if (keepPlace && widgetThere) {
    window->resize(normalSize_);
  } else if (keepPlace) {
    resize(normalSize_);  // a window the system places stays the system's to place
  } else if (widgetThere) {
    window->setGeometry(fitted);
  } else {
    // Placed by the client area, not with move(): before the window manager
    // has framed the window Qt would take the frame's corner for the client's.
    setGeometry(fitted);
  }
}

QRect TForm1::ShownGeometry() const {
  // The widget takes a requested geometry at once; its window keeps the last
  // geometry that the system reported.
  const QWindow* window = windowHandle();
  return window ? window->geometry() : geometry();
}

void TForm1::FitWhenFrameChanged() {
  // The window manager has framed the window, or framed it anew.
  if (shown_ && FrameMargins() != fittedFrame_) FitToScreen(true);
}

void TForm1::CheckSettled() {
  if (!settling_) return;
  if (SizedBySystem(windowState()) || ++settleChecks_ > kSettleChecks) {
    settling_ = false;
    return;
  }
  // The frame's extents come with no event of their own.
  FitWhenFrameChanged();
  if (windowHandle()->isExposed()) {
    if (!LiesFitted()) {
      if (settleRefits_++ == kSettleRefits) {
        settling_ = false;  // the window manager will have it so
        return;
      }
      FitToScreen(true);
    } else if (reportedSinceFit_ || ++unansweredChecks_ > kUnansweredChecks) {
      // Where the system answers a fit with no report, as the offscreen
      // platform does, the fit stands once it has been left alone a while.
      settling_ = false;
      return;
    }
  }
  settleTimer_.start();
}

bool TForm1::LiesFitted() const {
  const QScreen* screen = this->screen();
  const QRect shown = ShownGeometry();
  if (!screen || !NearlyEqual(shown.size(), normalSize_)) return false;
  // Where the system placed a window that the screen holds, it stays; a
  // window that scrolls is as large as the area and lies on it.
  const QRect frame = shown.marginsAdded(FrameMargins());
  return screen->availableGeometry().contains(frame);
}

void TForm1::ApplyAnchors() {
  const int width = view_->Client()->width();
  const int height = view_->Client()->height();
  for (const Placement& placement : placements_) {
    QRect bounds = placement.design;
    switch (placement.anchor) {
      case Anchor::kLeftTop:
        break;
      case Anchor::kLeftTopBottom:
        bounds.setHeight(std::max(0, bounds.height() + height - kDesignHeight));
        break;
      case Anchor::kTop: {
        double centre = bounds.left() + bounds.width() / 2.0;
        bounds.moveLeft(static_cast<int>(
            std::lround(centre * width / kDesignWidth - bounds.width() / 2.0)));
        break;
      }
    }
    placement.control->setGeometry(bounds);
  }
}

// Inside a step, the input held since its start runs here too, first.
void TForm1::ProcessPendingMessages() { BusyStep::ProcessPendingEvents(); }

// A close request in the middle of ②, ③ or the search ends the step; the
// window closes as soon as it has ended. Nothing is written in these steps.
void TForm1::closeEvent(QCloseEvent* event) {
  if (BusyStep::PutOffClose(this)) {
    event->ignore();
    return;
  }
  // The report window closes with this one, which ends the program.
  if (siteWindow_) siteWindow_->close();
  QWidget::closeEvent(event);
}

// --- Program start and link check ---------------------------------------

void TForm1::FormShow(QObject*) {
  TargetFolder = DirectoryListBox1->Directory();
  FileListBox1->SelectAll();
}

void TForm1::BitBtn5Click(QObject*) {
  {
    BusyStep step(this);
    CheckSelectedPages();
    if (step.Ended()) return;
  }
  ProcessPendingMessages();
}

void TForm1::CheckSelectedPages() {
  // The earlier run's rows go first: on a big site they would otherwise stay
  // in memory beside the new ones until the end of the run.
  for (ListBox* list : {ListBox1, ListBox2, ListBox4, ListBox5, ListBox6, ListBox7, ListBox9}) {
    list->Clear();
  }
  LinkResults results;
  NoticeShowingResults notice(*missingPage_, [&] { ShowLinkResults(results); });
  NoticeInStep noticeInStep(notice);
  LinkCheckRun run(TargetFolder, results, noticeInStep);
  run.PulseBetweenPages(BusyStep::Current());
  try {
    run.CheckSelectedPages(FileListBox1->ItemsWithSelection());
  } catch (...) {
    ShowLinkResults(results);  // the error box shows what was filed so far
    throw;
  }
  ShowLinkResults(results);
}

void TForm1::ShowLinkResults(const LinkResults& results) {
  ListBox1->SetItems(results.linkTargets);
  ListBox2->SetItems(results.missingTargets);
  ListBox4->SetItems(results.pagesWithMissing);
  ListBox5->SetItems(results.linkedPages);
  ListBox6->SetItems(results.linkedOtherFiles);
  ListBox7->SetItems(results.linkedMwFiles);
  ListBox9->SetItems(results.pageCharsets);
}

// --- Text search ---------------------------------------------------------

void TForm1::BitBtn7Click(QObject*) {
  BusyStep step(this);
  std::vector<Text> hits;
  try {
    SearchSelectedPages(TargetFolder, FileListBox1->ItemsWithSelection(), ToText(Edit2->text()),
                        hits, 0, &step);
  } catch (...) {
    ListBox8->SetItems(std::move(hits));  // the hits found before the failure
    throw;
  }
  ListBox8->SetItems(std::move(hits));
}

// --- Unreferenced files --------------------------------------------------

void TForm1::BitBtn1Click(QObject*) { RunMaskButton(u"*.*"); }
void TForm1::BitBtn2Click(QObject*) { RunMaskButton(ToText(Edit3->text())); }
void TForm1::BitBtn3Click(QObject*) { RunMaskButton(ToText(Edit4->text())); }
void TForm1::BitBtn4Click(QObject*) { RunMaskButton(ToText(Edit1->text())); }

void TForm1::RunMaskButton(const Text& mask) {
  // One step with the points where queued input runs between its parts; a
  // close request there ends it before the next part.
  BusyStep step(this);
  FileListBox3->SetMask(mask);
  ProcessPendingMessages();
  if (step.Ended()) return;
  ListUnreferencedFiles();
  if (step.Ended()) return;
  ProcessPendingMessages();
  if (step.Ended()) return;
  FileListBox3->Update();
  ListBox3->SelectAll();
}

void TForm1::ListUnreferencedFiles() {
  ListBox3->Clear();
  ProcessPendingMessages();  // the emptied list repaints before the comparison
  if (BusyStep* step = BusyStep::Current(); step != nullptr && step->Ended()) return;
  ListBox3->SetItems(hlc::ListUnreferencedFiles(FileListBox3->Items(), ListBox1->Items()));
}

// --- Deletion -------------------------------------------------------------

void TForm1::SpeedButton1Click(QObject*) {
  DeleteSelectedFiles();
  ProcessPendingMessages();
  ListBox3->viewport()->repaint();  // entries and selection stay as they are
  FileListBox3->Update();           // deleted files leave the file list
}

void TForm1::DeleteSelectedFiles() {
  // Names without their folder would be taken from the root of the disk.
  if (TargetFolder.empty()) return;
  std::vector<ListItem> entries = ListBox3->ItemsWithSelection();
  auto leaveOut = [&](const std::vector<Text>& names, const Text& message) {
    if (names.empty()) return;
    ShowErrorBox(ToQString(message));
    for (ListItem& entry : entries) {
      if (entry.selected && std::find(names.begin(), names.end(), entry.name) != names.end()) {
        entry.selected = false;
      }
    }
  };
  const std::vector<Text> folders = SelectedFolderNames(TargetFolder, entries);
  leaveOut(folders, FoldersLeftOutMessage(folders));
  const std::vector<Text> misread = SelectedNamesOfAnotherEntry(entries);
  leaveOut(misread, AnotherEntryNamesMessage(misread));
  if (!MaySendSelectedFiles(entries)) return;
  hlc::DeleteSelectedFiles(TargetFolder, entries, *recycleBin_);
}

// Every page of the site around the folder is read, selected in ② or not,
// and those of other folders too: a picture folder holds no page, and the
// pages that show its files are elsewhere in the site. The window's events
// run while they are read; should the folder have changed meanwhile, the
// names are not its files and nothing goes.
bool TForm1::MaySendSelectedFiles(const std::vector<ListItem>& entries) {
  std::vector<Text> selected;
  for (const ListItem& item : entries) {
    if (item.selected) selected.push_back(item.name);
  }
  const Text folder = TargetFolder;
  return MaySendSiteFiles(this, folder, selected, *usedFiles_) && TargetFolder == folder;
}

void TForm1::Edit3Change(QObject*) {}

// --- A folder from outside: the command line, a drop -----------------------

void TForm1::OpenFolder(const Text& folder) {
  if (!FolderIsPresent(folder)) {
    const Text shown = TextFromUtf8("「") + ShownName(folder) + TextFromUtf8("」");
    ShowErrorBox(ToQString(shown + TextFromUtf8(FileIsPresent(folder)
                                                    ? "はフォルダではありません。"
                                                    : "というフォルダは見つかりません。")));
    return;
  }
  RunReportingFailures([&] {
    DirectoryListBox1->MoveToFolder(AbsolutePath(folder));
    DriveComboBox1->ShowDriveOf(DirectoryListBox1->Directory());
  });
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (DraggedPath(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<Text> folder = DraggedPath(event->mimeData());
  if (!folder) return;
  event->acceptProposedAction();
  OpenFolder(*folder);
}

// --- Folder navigation ---------------------------------------------------

void TForm1::DriveComboBox1Change(QObject*) {
  DirectoryListBox1->SetDrive(DriveComboBox1->Drive());
}

void TForm1::DirectoryListBox1Change(QObject*) {
  Text folder = DirectoryListBox1->GetItemPath(DirectoryListBox1->ItemIndex());
  for (ListBox* list : {ListBox1, ListBox2, ListBox3, ListBox4, ListBox5, ListBox6, ListBox7,
                        ListBox9}) {
    list->Clear();
  }
  TargetFolder = folder;
  FileListBox1->SetDirectory(TargetFolder);
  FileListBox3->SetDirectory(TargetFolder);
  FileListBox1->Update();
  FileListBox3->Update();
  ProcessPendingMessages();
  FileListBox1->SelectAll();
}

// --- Shell opening -------------------------------------------------------

void TForm1::BitBtn6Click(QObject*) {
  shell_->Execute(this, u"explore", Quoted(TargetFolder + PathSeparator()));
}

void TForm1::OpenListedEntry(const ListBox& list) {
  const EntryOpening opening = OpeningOfEntry(list.Item(list.ItemIndex()), TargetFolder);
  if (!opening.file) {
    ShowErrorBox(ToQString(opening.refusal));
    return;
  }
  shell_->Execute(this, opening.verb, Quoted(*opening.file));
}

void TForm1::FileListBox1DblClick(QObject*) { OpenListedEntry(*FileListBox1); }
void TForm1::FileListBox3DblClick(QObject*) { OpenListedEntry(*FileListBox3); }
// Also bound to ListBox9: it opens the caret entry of LinkTargets either way.
void TForm1::ListBox1DblClick(QObject*) { OpenListedEntry(*ListBox1); }
void TForm1::ListBox2DblClick(QObject*) { OpenListedEntry(*ListBox2); }
void TForm1::ListBox3DblClick(QObject*) { OpenListedEntry(*ListBox3); }
void TForm1::ListBox4DblClick(QObject*) { OpenListedEntry(*ListBox4); }
void TForm1::ListBox5DblClick(QObject*) { OpenListedEntry(*ListBox5); }
void TForm1::ListBox6DblClick(QObject*) { OpenListedEntry(*ListBox6); }
void TForm1::ListBox7DblClick(QObject*) { OpenListedEntry(*ListBox7); }
void TForm1::ListBox8DblClick(QObject*) { OpenListedEntry(*ListBox8); }

// --- The menu ------------------------------------------------------------

// The picked folder goes the way of a folder named on the command line.
void TForm1::MenuOpenFolderClick(QObject*) {
  const std::optional<Text> folder = folderChooser_->ChooseFolder(TargetFolder);
  if (folder) OpenFolder(*folder);
}

void TForm1::MenuExitClick(QObject*) { close(); }

// One report window, beside this one; it keeps its report while it is open.
SiteReportWindow* TForm1::ShowSiteWindow() {
  if (!siteWindow_) {
    siteWindow_ = new SiteReportWindow(
        SiteReportSeams{shell_, folderChooser_, saveChooser_, usedFiles_, recycleBin_}, this);
  }
  siteWindow_->show();
  siteWindow_->raise();
  siteWindow_->activateWindow();
  return siteWindow_;
}

// The top proposed is the one that ④'s question reads the pages from.
void TForm1::MenuCheckSiteClick(QObject*) {
  SiteReportWindow* window = ShowSiteWindow();
  if (!window->Running()) window->SetTop(FindSiteTop(TargetFolder));
}

// The pages of the folder, selected or not, as ④'s question reads them.
void TForm1::MenuServerCheckClick(QObject*) {
  ShowSiteWindow()->StartServerCheck(TargetFolder, FileListBox1->Items());
}

void TForm1::MenuUsageClick(QObject*) {
  const QString readMe = ReadMePath();
  if (readMe.isEmpty()) {
    ShowErrorBox(QStringLiteral("使い方の説明 (README-ja.txt) がプログラムと一緒に見つかりません。"));
    return;
  }
  shell_->Execute(this, u"OPEN", Quoted(ToText(QDir::toNativeSeparators(readMe))));
}

void TForm1::MenuAboutClick(QObject*) { (new AboutBox(this))->open(); }

}  // namespace hlc
