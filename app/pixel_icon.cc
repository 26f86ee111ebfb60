/*
 * Wraps one picture in an icon engine that scales it anew for each request and keeps no scaled
 * copies. Painting and pixmap requests both end in scaledPixmap, which works in device pixels.
 * Painting therefore converts its logical rectangle first and sets the ratio on the result
 * afterwards.
 */
#include "app/pixel_icon.h"

#include <cmath>
#include <utility>

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOption>

namespace hlc {
namespace {

class PixelIconEngine : public QIconEngine {
 public:
  explicit PixelIconEngine(QImage picture) : picture_(std::move(picture)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // `size` counts device pixels: QIcon has already multiplied the logical
  // size by the ratio.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
    if (picture_.isNull() || size.isEmpty()) return {};
    QSize fitted = picture_.size().scaled(size, Qt::KeepAspectRatio);
    // An equal size counts as enlarging, so a picture shown at its own size skips the smoothing.
    const bool enlarging = fitted.width() >= picture_.width();
    QPixmap pixmap = QPixmap::fromImage(
        picture_.scaled(fitted, Qt::IgnoreAspectRatio,
                        enlarging ? Qt::FastTransformation : Qt::SmoothTransformation));
    if (mode != QIcon::Normal) {  // greyed or tinted as the style does it
      QStyleOption option;
      QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pixmap, &option);
      // If the style generates nothing for the mode, the plain picture stands.
      if (!generated.isNull()) pixmap = generated;
    }
    return pixmap;
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
             QIcon::State state) override {
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QSize device(static_cast<int>(std::lround(rect.width() * ratio)),
                       static_cast<int>(std::lround(rect.height() * ratio)));
    QPixmap pixmap = scaledPixmap(device, mode, state, ratio);
    // Without the ratio the pixmap would be drawn, and centred, at its device size.
    pixmap.setDevicePixelRatio(ratio);
    const QSizeF shown = pixmap.deviceIndependentSize();
    // A 32 x 16 picture in a 24 x 24 rectangle at ratio 1.25 becomes 30 x 15 device pixels, shown
    // as 24 x 12, so it starts 6 down.
    const QPointF at(rect.x() + (rect.width() - shown.width()) / 2,
                     rect.y() + (rect.height() - shown.height()) / 2);
    painter->drawPixmap(at, pixmap);
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    QSize own = picture_.size();
    return own.width() <= size.width() && own.height() <= size.height()
               ? own
               : own.scaled(size, Qt::KeepAspectRatio);
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {picture_.size()};
  }

  QString key() const override { return QStringLiteral("hlc-pixel"); }
  QIconEngine* clone() const override { return new PixelIconEngine(picture_); }

 private:
  QImage picture_;
};

}  // namespace

// The QIcon owns the engine. An unreadable path leaves a null image, for which scaledPixmap
// returns an empty pixmap.
QIcon PixelIcon(const QString& path) { return QIcon(new PixelIconEngine(QImage(path))); }

}  // namespace hlc
