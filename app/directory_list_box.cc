#include "app/directory_list_box.h"

#include <exception>
#include <utility>

#include <QAbstractListModel>
#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QTextOption>

#include "app/error_box.h"
#include "app/pixel_icon.h"
#include "app/qt_text.h"
#include "app/selection_painting.h"
#include "platform/drives.h"
#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/folder_listing.h"

namespace hlc {

enum class FolderKind { kOpen, kCurrent, kClosed };

struct FolderEntry {
  Text name;
  Text path;
  int depth = 0;
  FolderKind kind = FolderKind::kClosed;
};

class DirectoryListModel : public QAbstractListModel {
 public:
  static constexpr int kDepthRole = Qt::UserRole;

  explicit DirectoryListModel(QObject* parent)
      : QAbstractListModel(parent),
        open_(PixelIcon(QStringLiteral(":/icons/folder_open.xpm"))),
        current_(PixelIcon(QStringLiteral(":/icons/folder_current.xpm"))),
        closed_(PixelIcon(QStringLiteral(":/icons/folder_closed.xpm"))) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const FolderEntry& entry = entries_[static_cast<std::size_t>(index.row())];
    switch (role) {
      case Qt::DisplayRole:
        return ShownQString(entry.name);
      case Qt::DecorationRole:
        return entry.kind == FolderKind::kOpen      ? open_
               : entry.kind == FolderKind::kCurrent ? current_
                                                    : closed_;
      case kDepthRole:
        return entry.depth;
      default:
        return {};
    }
  }

  const std::vector<FolderEntry>& Entries() const { return entries_; }

  void SetEntries(std::vector<FolderEntry> entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
  }

 private:
  std::vector<FolderEntry> entries_;
  QIcon open_;
  QIcon current_;
  QIcon closed_;
};

namespace {

constexpr int kIndentPerLevel = 8;

// Indents each entry by its depth in the tree. The style paints the row and
// its folder picture, SelectionPainting the selection; the name is painted
// here, laid out as the style lays it out, in the colour that reads well on
// the row.
class IndentingDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    row.rect.setLeft(option.rect.left() +
                     kIndentPerLevel * index.data(DirectoryListModel::kDepthRole).toInt());
    const QWidget* view = row.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &row, view);
    const QString text = row.text;
    row.text.clear();
    const QColor pen = selection_.PaintRow(painter, row);
    painter->save();
    painter->setClipRect(row.rect);
    painter->setPen(pen);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    DrawName(painter, row, text, margin, textRect);
    painter->restore();
  }

 private:
  // One line, placed as QCommonStyle places an item's text: inside margins
  // of `margin`, aligned as the row asks, cut short where it does not fit.
  static void DrawName(QPainter* painter, const QStyleOptionViewItem& row, const QString& text,
                       int margin, QRect textRect) {
    textRect.adjust(margin, 0, -margin, 0);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(row.direction);
    textOption.setAlignment(QStyle::visualAlignment(row.direction, row.displayAlignment));
    QTextLayout layout(text, row.font);
    layout.setTextOption(textOption);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(textRect.width());
    layout.endLayout();
    if (!line.isValid()) return;
    const QRect layoutRect = QStyle::alignedRect(row.direction, row.displayAlignment,
                                                 layout.boundingRect().size().toSize(), textRect);
    const QPointF position = layoutRect.topLeft();
    if (line.naturalTextWidth() > textRect.width()) {
      painter->setFont(row.font);
      painter->drawText(QPointF(position.x() + line.x(), position.y() + line.y() + line.ascent()),
                        row.fontMetrics.elidedText(text, row.textElideMode, textRect.width()));
    } else {
      line.draw(painter, position);
    }
  }

  SelectionPainting selection_;
};

// The root of `folder`: "/" on POSIX, "x:\" on Windows.
Text RootOf(const Text& folder) {
  if (!folder.empty() && folder[0] == PathSeparator()) return Text(1, PathSeparator());
  return folder.substr(0, 3);
}

// The folder that holds `folder`; empty at a root.
Text ParentFolder(const Text& folder) {
  const Text root = RootOf(folder);
  if (folder.size() <= root.size()) return {};
  const std::size_t last = folder.rfind(PathSeparator());
  return last == Text::npos || last < root.size() ? root : folder.substr(0, last);
}

Text JoinPath(const Text& folder, const Text& name) {
  if (!folder.empty() && folder.back() == PathSeparator()) return folder + name;
  return folder + PathSeparator() + name;
}

std::vector<FolderEntry> EntriesFor(const Text& folder, const std::vector<Text>& subFolders) {
  std::vector<FolderEntry> entries;
  Text root = RootOf(folder);
  entries.push_back({root, root, 0, FolderKind::kOpen});
  Text path = root;
  std::size_t start = root.size();
  while (start < folder.size()) {
    std::size_t end = folder.find(PathSeparator(), start);
    if (end == Text::npos) end = folder.size();
    if (end > start) {
      Text name = folder.substr(start, end - start);
      path = JoinPath(path, name);
      entries.push_back({name, path, static_cast<int>(entries.size()), FolderKind::kOpen});
    }
    start = end + 1;
  }
  entries.back().kind = FolderKind::kCurrent;
  int subDepth = static_cast<int>(entries.size());
  for (const Text& name : subFolders) {
    entries.push_back({name, JoinPath(folder, name), subDepth, FolderKind::kClosed});
  }
  return entries;
}

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QListView(parent), model_(new DirectoryListModel(this)) {
  setModel(model_);
  setItemDelegate(new IndentingDelegate(this));
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setUniformItemSizes(true);
  setIconSize(QSize(16, 16));
  RunReportingFailures([this] {
    const Text start = CurrentDirectory();
    try {
      ShowFolder(start);
    } catch (const PlatformError&) {
      // Not listed, but the folder the window stands in all the same: its
      // files are the file lists', and ④ sends them from here.
      ShowFolderAlone(start);
      throw;
    }
  });
}

Text DirectoryListBox::Drive() const { return DriveRootOf(directory_); }

void DirectoryListBox::SetDrive(const Text& drive) {
  if (drive.empty() || SameFileName(drive, Drive())) return;
  MoveTo(drive);
}

int DirectoryListBox::Count() const { return model_->rowCount(); }

int DirectoryListBox::ItemIndex() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

Text DirectoryListBox::GetItemPath(int index) const {
  if (index < 0 || index >= Count()) return {};
  return model_->Entries()[static_cast<std::size_t>(index)].path;
}

void DirectoryListBox::OpenCurrent() { MoveTo(GetItemPath(ItemIndex())); }

void DirectoryListBox::MoveTo(const Text& path) {
  if (path.empty() || SameFileName(path, directory_)) return;
  const Text previous = directory_;
  ChangeCurrentDirectory(path);  // a failure here has moved nothing
  std::exception_ptr failure;
  try {
    ShowFolder(CurrentDirectory());
  } catch (const PlatformError&) {
    failure = std::current_exception();
  }
  if (!failure) {
    emit Change();
    return;
  }
  // Entered but not readable: go back, so nothing has moved.
  if (!TryShow(previous)) {
    // The way back is gone too (the folder was removed or closed meanwhile):
    // settle on the nearest folder above it that can be shown, or else on
    // the folder entered, without its sub-folders, and let the window follow,
    // so that the list, the window's folder and the current directory agree.
    bool settled = false;
    for (Text above = ParentFolder(previous); !settled && !above.empty();
         above = ParentFolder(above)) {
      settled = TryShow(above);
    }
    if (!settled) ShowFolderAlone(path);
    emit Change();
  }
  std::rethrow_exception(failure);  // the user hears of the first failure
}

bool DirectoryListBox::TryShow(const Text& folder) {
  try {
    ChangeCurrentDirectory(folder);
    ShowFolder(CurrentDirectory());
    return true;
  } catch (const PlatformError&) {
    return false;
  }
}

void DirectoryListBox::ShowFolderAlone(const Text& folder) {
  std::vector<FolderEntry> entries = EntriesFor(folder, {});
  directory_ = folder;
  model_->SetEntries(std::move(entries));
  setCurrentIndex(model_->index(model_->rowCount() - 1));
}

void DirectoryListBox::ShowFolder(const Text& folder) {
  std::vector<FolderEntry> entries = EntriesFor(folder, ListSubFolders(folder));
  int current = 0;
  while (entries[static_cast<std::size_t>(current)].kind != FolderKind::kCurrent) ++current;
  directory_ = folder;
  model_->SetEntries(std::move(entries));
  setCurrentIndex(model_->index(current));
  scrollTo(model_->index(current));
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  RunReportingFailures([this] { OpenCurrent(); });
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    RunReportingFailures([this] { OpenCurrent(); });
    event->accept();
    return;
  }
  QListView::keyPressEvent(event);
}

}  // namespace hlc
