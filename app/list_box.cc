#include "app/list_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QSize>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "app/qt_text.h"
#include "app/selection_painting.h"
#include "platform/error.h"

namespace hlc {
namespace {

// Rows are 12 pixels high while the font's line is 13: the text stands on a
// baseline two pixels above the row's bottom, so that underscores and the
// tops of Japanese characters stay inside the row. The row's background,
// selection and text colour come from SelectionPainting.
class RowTextDelegate : public QStyledItemDelegate {
 public:
  RowTextDelegate(ListBox* list, int itemHeight)
      : QStyledItemDelegate(list), list_(list), itemHeight_(itemHeight) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyleOptionViewItem row = option;
    initStyleOption(&row, index);
    const QString text = row.text;
    row.text.clear();
    const QColor pen = selection_.PaintRow(painter, row);
    painter->save();
    painter->setClipRect(row.rect);
    painter->setFont(row.font);
    painter->setPen(pen);
    const int baseline = row.rect.top() + std::min(row.fontMetrics.ascent(), row.rect.height() - 2);
    painter->drawText(row.rect.left() + kTextLeft, baseline, text);
    painter->restore();
  }

  /// As wide as the widest entry, so that the list scrolls sideways to it.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {kTextLeft + list_->WidestTextWidth(option.font) + kTextRight, itemHeight_};
  }

  static constexpr int kTextLeft = 2;
  static constexpr int kTextRight = 4;

 private:
  ListBox* list_;
  int itemHeight_;
  SelectionPainting selection_;
};

}  // namespace

TextListModel::TextListModel(QObject* parent) : QAbstractListModel(parent) {}

int TextListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant TextListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(items_.size())) return {};
  switch (role) {
    case Qt::DisplayRole:
      return ShownQString(items_[static_cast<std::size_t>(index.row())]);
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
    : QListView(parent), model_(new TextListModel(this)), multiSelect_(multiSelect) {
  setModel(model_);
  setItemDelegate(new RowTextDelegate(this, itemHeight));
  setSelectionMode(multiSelect ? ExtendedSelection : SingleSelection);
  // Every row has the same height, so the view never measures 100,000 rows.
  setUniformItemSizes(true);
  setEditTriggers(NoEditTriggers);
  // Names wider than the list scroll sideways rather than being cut, and
  // show whole in a tooltip.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(ScrollPerPixel);
  setTextElideMode(Qt::ElideNone);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { widest_.reset(); });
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

int ListBox::WidestTextWidth(const QFont& font) const {
  if (widest_ && widest_->font == font) return widest_->width;
  // Measuring each of 100,000 names whole would hold up the list's first
  // showing: the widths are summed from the advances of single characters
  // (kept per character; a pair of surrogates counts as one wide character),
  // and only the few names that come near the widest of those sums are
  // measured whole, for what kerning and shaping change.
  const QFontMetricsF metrics(font);
  std::vector<float> advances(0x10000, -1.0f);
  auto advance = [&](char16_t unit) {
    float& kept = advances[unit];
    if (kept < 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        kept = 0;  // counted with its high surrogate
      } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        kept = static_cast<float>(metrics.maxWidth());
      } else {
        kept = static_cast<float>(metrics.horizontalAdvance(QChar(unit)));
      }
    }
    return kept;
  };
  const std::vector<Text>& items = model_->Items();
  std::vector<std::pair<float, std::size_t>> sums;
  sums.reserve(items.size());
  float widestSum = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    float sum = 0;
    for (char16_t unit : items[i]) sum += advance(unit);
    sums.emplace_back(sum, i);
    widestSum = std::max(widestSum, sum);
  }
  constexpr std::size_t kMeasuredWhole = 32;
  if (sums.size() > kMeasuredWhole) {
    std::nth_element(sums.begin(), sums.begin() + kMeasuredWhole, sums.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    sums.resize(kMeasuredWhole);
  }
  const QFontMetrics whole(font);
  int widest = static_cast<int>(std::ceil(widestSum));
  for (const auto& [sum, i] : sums) {
    widest = std::max(widest, whole.horizontalAdvance(ShownQString(items[i])));
  }
  widest_ = Widest{font, widest};
  return widest;
}

bool ListBox::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid()) {
      // The whole name when the row shows less of it than its text.
      const QString text = index.data(Qt::DisplayRole).toString();
      const QRect row = visualRect(index);
      const int left = row.left() + RowTextDelegate::kTextLeft;
      const int right = left + QFontMetrics(font()).horizontalAdvance(text);
      if (left < 0 || right > viewport()->width()) {
        QToolTip::showText(help->globalPos(), text, viewport(), row);
        return true;
      }
    }
    // A row that shows whole: the list's own tooltip, which says what the list holds.
  }
  return QListView::viewportEvent(event);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  emit DblClick();
}

}  // namespace hlc
