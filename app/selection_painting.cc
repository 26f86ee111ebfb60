/*
 * Paints list rows and picks a text colour that reads on the background the style really draws. A
 * selected row's background is measured through a small cache, once as selected and once as not.
 * If the two differ enough, the style's own selection is used; otherwise the row is filled and
 * drawn over as unselected. Unselected rows skip the measuring.
 */
#include "app/selection_painting.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace hlc {

QColor SelectionPainting::PaintRow(QPainter* painter, const QStyleOptionViewItem& option) const {
  QStyleOptionViewItem row = option;
  const QWidget* view = row.widget;
  QStyle* style = view ? view->style() : QApplication::style();
  QPalette::ColorGroup group = QPalette::Disabled;
  if (row.state & QStyle::State_Enabled) {
    row.state |= QStyle::State_Active;
    // BackgroundOf reads Base and Highlight without naming a group, so the current group has to
    // match the state set above.
    row.palette.setCurrentColorGroup(QPalette::Active);
    group = QPalette::Active;
  }
  const QColor pen = row.palette.color(group, QPalette::Text);
  if (!(row.state & QStyle::State_Selected)) {
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);
    return pen;
  }
  QStyleOptionViewItem unselected = row;
  unselected.state &= ~QStyle::State_Selected;
  const QColor selectedBackground = BackgroundOf(row, style);
  const QColor background = BackgroundOf(unselected, style);
  if (ContrastRatio(selectedBackground, background) >= kSelectionContrast) {
    style->drawControl(QStyle::CE_ItemViewItem, &row, painter, view);
    return ReadableOn(pen, selectedBackground, kSelectedTextContrast);
  }
  // The style's selection hardly shows: a fill of the selection colour.
  const QColor fill = SelectionFill(row.palette.color(group, QPalette::Highlight), background);
  painter->fillRect(row.rect, fill);
  // The style's caret frame and picture over it, but no hover shade: the
  // Windows style without its theme paints that white, over the fill.
  unselected.state &= ~QStyle::State_MouseOver;
  style->drawControl(QStyle::CE_ItemViewItem, &unselected, painter, view);
  return ReadableOn(pen, fill, kSelectedTextContrast);
}

QColor SelectionPainting::SelectionFill(QColor highlight, QColor background) {
  // Mixing in background only weakens the contrast, so a highlight that already falls short is
  // returned as it is.
  if (ContrastRatio(highlight, background) < kSelectionFillContrast) return highlight;
  auto mix = [&](double t) { return Mixed(highlight, background, t); };
  double clear = 0;  // the fill stands out at this much of the background
  double faint = 1;
  // Contrast holds at clear and fails at faint, and each round halves the gap: if 0.5 passes, 0.75
  // is tried next, otherwise 0.25. Sixteen rounds leave 1/65536, and returning the clear side
  // keeps the contrast met.
  for (int step = 0; step < 16; ++step) {
    const double t = (clear + faint) / 2;
    (ContrastRatio(mix(t), background) >= kSelectionFillContrast ? clear : faint) = t;
  }
  return mix(clear);
}

QColor SelectionPainting::BackgroundOf(const QStyleOptionViewItem& row, QStyle* style) const {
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
  // Focus is dropped so that the caret frame is not measured as background.
  sample.state = (sample.state & ~(QStyle::State_HasFocus)) | state;
  // The width is fixed and not part of the cache key, so rows of different widths share an entry.
  sample.rect = QRect(0, 0, 64, row.rect.height());
  sample.features &= ~QStyleOptionViewItem::HasDecoration;
  sample.icon = QIcon();
  const QWidget* view = row.widget;
  const QColor background =
      PaintedBackground(sample.rect.width(), sample.rect.height(),
                        row.palette.color(QPalette::Base), [&](QPainter& painter) {
                          style->drawControl(QStyle::CE_ItemViewItem, &sample, &painter, view);
                        });
  // At 16 entries the oldest makes room; if needed again it is simply measured anew.
  if (painted_.size() >= 16) painted_.erase(painted_.begin());
  painted_.push_back({style, state, row.rect.height(), row.palette.color(QPalette::Base),
                      row.palette.color(QPalette::Highlight), background});
  return background;
}

}  // namespace hlc
