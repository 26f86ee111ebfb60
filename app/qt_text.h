// Conversions between the program's texts and Qt's strings; both are UTF-16,
// so nothing is lost either way.
#pragma once

#include <QString>

#include "platform/text.h"

namespace hlc {

inline QString ToQString(TextView text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

inline Text ToText(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

}  // namespace hlc
