#include "app/list_box.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QSize>
#include <QStyledItemDelegate>
#include <QToolTip>

#include "app/colour_contrast.h"
#include "app/qt_text.h"
#include "platform/error.h"

namespace hlc {
namespace {

// Rows are 12 pixels high while the font's line is 13: the text stands on a
// baseline two pixels above the row's bottom, so that underscores and the
// tops of Japanese characters stay inside the row.
//
// The style paints the row's background and selection; the text is painted
// here, in the row's own colour (the list's text colour: blue, red or the
// window's) wherever that reads well on the background the style really
// painted, and otherwise in that colour darkened or lightened until it does:
// the styles' own selected-text colour is white, which the Windows style's
// pale blue selection (and Fusion's middle blue) leaves unreadable. A
// selection is painted as in the focused list whether its list has the focus
// or not: unfocused, the Windows style paints it a grey hardly seen on white,
// and ④ acts on what is selected in a list that has lost the focus to it.
// Where the style's selection hardly differs from an unselected row (the
// Windows style without the system's list theme draws a thin grey frame),
// the list fills the row itself.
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
    const QWidget* view = row.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    QPalette::ColorGroup group = QPalette::Disabled;
    if (row.state & QStyle::State_Enabled) {
      row.state |= QStyle::State_Active;
      row.palette.setCurrentColorGroup(QPalette::Active);
      group = QPalette::Active;
    }
    QColor pen = row.palette.color(group, QPalette::Text);
    if (row.state & QStyle::State_Selected) {
      QStyleOptionViewItem unselected = row;
      unselected.state &= ~QStyle::State_Selected;
      const QColor selectedBackground = BackgroundOf(row, style);
      const QColor background = BackgroundOf(unselected, style);
      if (ContrastRatio(selectedBackground, background) >= kSelectionContrast) {
        style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);
        pen = ReadableOn(pen, selectedBackground, kSelectedTextContrast);
      } else {
        // The style's selection hardly shows: a fill of the selection colour,
        // lightened towards the list's background as far as it stays clear.
        const QColor fill =
            SelectionFill(row.palette.color(group, QPalette::Highlight), background);
        painter->fillRect(row.rect, fill);
        // The style's caret frame and hover shade over it.
        style->drawControl(QStyle::CE_ItemViewItem, &unselected, painter, view);
        pen = ReadableOn(pen, fill, kSelectedTextContrast);
      }
    } else {
      style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);
    }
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
  // A little above what normal text needs: the anti-aliased edges of thin
  // strokes read lighter than the colour itself.
  static constexpr double kSelectedTextContrast = kReadableContrast + 0.5;
  // A selection paler than this against an unselected row goes unseen (the
  // Windows style's grey of an unfocused list is 1.1:1 on white); the pale
  // blue of the Windows style's selection, 1.4:1, is seen.
  static constexpr double kSelectionContrast = 1.3;
  // What the list's own selection fill reaches, with room above that.
  static constexpr double kSelectionFillContrast = 1.5;

  static QColor SelectionFill(QColor highlight, QColor background) {
    if (ContrastRatio(highlight, background) < kSelectionFillContrast) return highlight;
    auto mix = [&](double t) { return Mixed(highlight, background, t); };
    double clear = 0;  // the fill stands out at this much of the background
    double faint = 1;
    for (int step = 0; step < 16; ++step) {
      const double t = (clear + faint) / 2;
      (ContrastRatio(mix(t), background) >= kSelectionFillContrast ? clear : faint) = t;
    }
    return mix(clear);
  }

  // What the style paints under a row in this state, painted once into an
  // image and kept: a few states and palettes per list.
  QColor BackgroundOf(const QStyleOptionViewItem& row, QStyle* style) const {
    const QStyle::State state = row.state & (QStyle::State_Selected | QStyle::State_MouseOver |
                                             QStyle::State_Enabled | QStyle::State_Active);
    for (const Painted& painted : painted_) {
      if (painted.style == style && painted.state == state && painted.height == row.rect.height() &&
          painted.base == row.palette.color(QPalette::Base) &&
          painted.highlight == row.palette.color(QPalette::Highlight)) {
        return painted.background;
      }
    }
    QStyleOptionViewItem sample = row;
    sample.state = (sample.state & ~(QStyle::State_HasFocus)) | state;
    sample.rect = QRect(0, 0, 64, row.rect.height());
    const QWidget* view = row.widget;
    const QColor background =
        PaintedBackground(sample.rect.width(), sample.rect.height(),
                          row.palette.color(QPalette::Base), [&](QPainter& painter) {
                            style->drawControl(QStyle::CE_ItemViewItem, &sample, &painter, view);
                          });
    if (painted_.size() >= 16) painted_.erase(painted_.begin());
    painted_.push_back({style, state, row.rect.height(), row.palette.color(QPalette::Base),
                        row.palette.color(QPalette::Highlight), background});
    return background;
  }

  struct Painted {
    const QStyle* style;
    QStyle::State state;
    int height;
    QColor base;
    QColor highlight;
    QColor background;
  };

  ListBox* list_;
  int itemHeight_;
  mutable std::vector<Painted> painted_;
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
