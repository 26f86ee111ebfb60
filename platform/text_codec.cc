/*
 * Builds UTF-16 code units by shifting byte pairs together, so the result does not depend on the
 * machine's own byte order.
 */
#include "platform/text_codec.h"

namespace hlc {

Text DecodeUtf16(std::string_view bytes, bool bigEndian) {
  Text out(bytes.size() / 2, u'\0');
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = 0; i < out.size(); ++i, p += 2) {
    out[i] = bigEndian ? static_cast<char16_t>(p[0] << 8 | p[1])
                       : static_cast<char16_t>(p[1] << 8 | p[0]);
  }
  return out;
}

}  // namespace hlc
