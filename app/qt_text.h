// Conversions between the program's texts and Qt's strings; both are UTF-16,
// so nothing is lost either way. What the user reads goes through ShownQString.
#pragma once

#include <QString>

#include "platform/file_system.h"
#include "platform/text.h"

namespace hlc {

inline QString ToQString(TextView text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

/// A name, path or message as the user reads it (ShownName); the texts that
/// the window works with keep their own code units.
inline QString ShownQString(TextView text) { return ToQString(ShownName(text)); }

inline Text ToText(const QString& text) {
  return Text(reinterpret_cast<const char16_t*>(text.utf16()),
              static_cast<std::size_t>(text.size()));
}

}  // namespace hlc
