#include "app/window_font.h"

namespace hlc {

QFont WindowFont() {
  QFont font;
  // Where the Windows font is missing, IPA's P Gothic has the same metrics.
  // A list of families, because fontconfig would otherwise answer the missing
  // name with some Latin font.
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")});
  font.setPixelSize(12);
  return font;
}

}  // namespace hlc
