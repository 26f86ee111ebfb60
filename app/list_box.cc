#include "app/list_box.h"

#include <algorithm>

#include <QApplication>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QSize>
#include <QStyledItemDelegate>

#include "app/qt_text.h"
#include "platform/error.h"

namespace hlc {
namespace {

// Rows are 12 pixels high while the font's line is 13: the text stands on a
// baseline two pixels above the row's bottom, so that underscores and the
// tops of Japanese characters stay inside the row.
class RowTextDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QString text = row.text;
    row.text.clear();
    const QWidget* view = row.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);  // background, selection

    QPalette::ColorGroup group = !(row.state & QStyle::State_Enabled) ? QPalette::Disabled
                                 : (row.state & QStyle::State_Active) ? QPalette::Active
                                                                      : QPalette::Inactive;
    painter->save();
    painter->setClipRect(row.rect);
    painter->setFont(row.font);
    painter->setPen(row.palette.color(group, (row.state & QStyle::State_Selected)
                                                 ? QPalette::HighlightedText
                                                 : QPalette::Text));
    const int baseline = row.rect.top() + std::min(row.fontMetrics.ascent(), row.rect.height() - 2);
    painter->drawText(row.rect.left() + 2, baseline, text);
    painter->restore();
  }
};

}  // namespace

TextListModel::TextListModel(int itemHeight, QObject* parent)
    : QAbstractListModel(parent), itemHeight_(itemHeight) {}

int TextListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(items_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
      return ShownQString(items_[static_cast<std::size_t>(index.row())]);
    case Qt::SizeHintRole:
      // Rows are never wider than the list: long texts are cut at its edge.
      return QSize(1, itemHeight_);
    default:
      return {};
  }
}

void TextListModel::SetItems(std::vector<Text> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

ListBox::ListBox(bool multiSelect, int itemHeight, QWidget* parent)
    : QListView(parent), model_(new TextListModel(itemHeight, this)), multiSelect_(multiSelect) {
  setModel(model_);
  setItemDelegate(new RowTextDelegate(this));
  setSelectionMode(multiSelect ? ExtendedSelection : SingleSelection);
  // Every row has the same height, so the view never measures 100,000 rows.
  setUniformItemSizes(true);
  setEditTriggers(NoEditTriggers);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideNone);
}

int ListBox::Count() const { return model_->rowCount(); }

const Text& ListBox::Item(int index) const {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
  return model_->Items()[static_cast<std::size_t>(index)];
}

bool ListBox::Selected(int index) const {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
  return selectionModel()->isSelected(model_->index(index));
}

std::vector<PageItem> ListBox::ItemsWithSelection() const {
  std::vector<PageItem> items;
  items.reserve(model_->Items().size());
  for (const Text& name : model_->Items()) items.push_back({name, false});
  // Walking the selected ranges keeps this linear however long the list is.
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    for (int row = range.top(); row <= range.bottom(); ++row) {
      items[static_cast<std::size_t>(row)].selected = true;
    }
  }
  return items;
}

int ListBox::ItemIndex() const {
  if (multiSelect_) {
    QModelIndex caret = currentIndex();
    return caret.isValid() ? caret.row() : -1;
  }
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBox::SetItems(std::vector<Text> items) {
  model_->SetItems(std::move(items));
  if (multiSelect_ && Count() > 0) {
    selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
  }
}

void ListBox::Clear() { model_->SetItems({}); }

void ListBox::SelectAll() { selectAll(); }

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  emit DblClick();
}

}  // namespace hlc
