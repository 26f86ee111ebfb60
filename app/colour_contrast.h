// How readable a text colour is on a background: the contrast ratio of the
// WCAG (1:1 for equal colours up to 21:1 for black on white; normal text
// wants 4.5:1), the colour that a style actually paints for a panel, and a
// text colour kept as close to the wanted one as that ratio allows.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRgb>

namespace hlc {

/// What normal text needs against its background.
inline constexpr double kReadableContrast = 4.5;

/// The WCAG relative luminance of an sRGB colour, from 0 (black) to 1 (white).
inline double RelativeLuminance(QColor colour) {
  auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = colour.toRgb();
  return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

/// The WCAG contrast ratio of two colours, from 1 to 21, either way round.
inline double ContrastRatio(QColor a, QColor b) {
  const double la = RelativeLuminance(a);
  const double lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// `t` of the way from `from` to `to`, channel by channel.
inline QColor Mixed(QColor from, QColor to, double t) {
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                channel(a.blue(), b.blue()));
}

/// `wanted` where it reads at `minimum` or more on `background`; otherwise
/// `wanted` darkened (or, on a dark background, lightened) by the least that
/// reaches `minimum`, so that a red text stays a red. Black or white, the
/// better of the two, when nothing reaches it.
inline QColor ReadableOn(QColor wanted, QColor background, double minimum = kReadableContrast) {
  if (ContrastRatio(wanted, background) >= minimum) return wanted;
  const QColor black(Qt::black);
  const QColor white(Qt::white);
  const QColor towards =
      ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
  if (ContrastRatio(towards, background) < minimum) return towards;
  auto mix = [&](double t) { return Mixed(wanted, towards, t); };
  double low = 0;  // too little
  double high = 1;
  for (int step = 0; step < 16; ++step) {
    const double t = (low + high) / 2;
    (ContrastRatio(mix(t), background) >= minimum ? high : low) = t;
  }
  return mix(high);
}

/// The colour that covers most of `image`: the background that its text,
/// borders and shades stand on.
inline QColor MostCommonColour(const QImage& image) {
  const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
  std::unordered_map<QRgb, int> counts;
  QRgb best = qRgb(255, 255, 255);
  int bestCount = 0;
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      const int count = ++counts[line[x]];
      if (count > bestCount) {
        bestCount = count;
        best = line[x];
      }
    }
  }
  return QColor(best);
}

/// The background that `paint` leaves on a `width` x `height` panel laid on
/// `under`: what a style really draws, which may differ from its palette
/// (the Windows styles paint selections and tooltips from the system theme).
inline QColor PaintedBackground(int width, int height, QColor under,
                                const std::function<void(QPainter&)>& paint) {
  QImage image(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  image.fill(under);
  {
    QPainter painter(&image);
    paint(painter);
  }
  return MostCommonColour(image);
}

}  // namespace hlc
