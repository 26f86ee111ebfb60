// The system's character mapping on POSIX is ICU's.
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include "platform/text.h"

namespace hlc {

Text LowerCaseText(TextView s) {
  if (s.empty()) return {};
  // Only a first guess at the size, since lower-casing can lengthen a text.
  Text out(s.size(), u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strToLower(reinterpret_cast<UChar*>(out.data()),
                                  static_cast<int32_t>(out.size()),
                                  reinterpret_cast<const UChar*>(s.data()),
                                  static_cast<int32_t>(s.size()), "", &status);
    // On overflow ICU still reports the full length needed, so the next pass has room.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length), u'\0');
      continue;
    }
    // On other errors the caller gets the text back unchanged.
    if (U_FAILURE(status)) return Text(s);
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
}

}  // namespace hlc

namespace hlc {

char16_t UpperCaseUnit(char16_t c) {
  UChar32 upper = u_toupper(c);
  // A result above 0xFFFF would not fit one unit, so c is kept.
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

}  // namespace hlc
