#include "app/window_font.h"

namespace hlc {

QFont WindowFont() {
  QFont font;
  // Where the Windows font is missing (a Windows without its Japanese fonts,
  // Linux), its English name, the Japanese UI fonts of later Windows, and
  // IPA's P Gothic, which has the same metrics. A list of families, because
  // fontconfig would otherwise answer the missing name with some Latin font.
  font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                    QStringLiteral("Yu Gothic UI"), QStringLiteral("Meiryo UI"),
                    QStringLiteral("IPAPGothic")});
  font.setPixelSize(12);
  return font;
}

}  // namespace hlc
