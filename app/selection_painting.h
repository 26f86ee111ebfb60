// The selected rows of the window's lists, painted so that they read well and
// stay in sight whatever the style: the style paints the row's background,
// selection and picture; the row's text is then painted by its list in the
// colour given here, its own colour (blue, red or the window's) wherever that
// reads well on the background the style really painted, and otherwise that
// colour darkened or lightened until it does: the styles' own selected-text
// colour is white, which the Windows style's pale blue selection (and
// Fusion's middle blue) leaves unreadable.
//
// A selection is painted as in the focused list whether its list has the
// focus or not: unfocused, the Windows style paints it a grey hardly seen on
// white, and the window acts on what is selected in a list that has lost
// the focus. Where the style's selection hardly differs from an unselected
// row (the Windows style without the system's list theme draws a thin grey
// frame), the row is filled here.
#pragma once

#include <vector>

#include <QColor>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "app/colour_contrast.h"

namespace hlc {

class SelectionPainting {
 public:
  /// Paints `row` as its style does, but for its text, which the caller
  /// leaves out of it (the picture stays); returns the colour for the text.
  QColor PaintRow(QPainter* painter, const QStyleOptionViewItem& row) const;

 private:
  // A little above what normal text needs: the anti-aliased edges of thin
  // strokes read lighter than the colour itself.
  static constexpr double kSelectedTextContrast = kReadableContrast + 0.5;
  // A selection paler than this against an unselected row goes unseen (the
  // Windows style's grey of an unfocused list is 1.1:1 on white); the pale
  // blue of the Windows style's selection, 1.4:1, is seen.
  static constexpr double kSelectionContrast = 1.3;
  // What the row's own selection fill reaches, with room above that.
  static constexpr double kSelectionFillContrast = 1.5;

  /// The selection colour, lightened towards the list's background as far
  /// as it stays clear of it.
  static QColor SelectionFill(QColor highlight, QColor background);
  /// What the style paints under a row in this state (no text, no
  /// picture), painted once into an image and kept.
  QColor BackgroundOf(const QStyleOptionViewItem& row, QStyle* style) const;

  struct Painted {
    const QStyle* style;
    QStyle::State state;
    int height;
    QColor base;
    QColor highlight;
    QColor background;
  };

  mutable std::vector<Painted> painted_;  // a few states and palettes per list
};

}  // namespace hlc
