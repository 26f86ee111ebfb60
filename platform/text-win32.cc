// The text operations that need the system's character knowledge, on
// Windows' own mapping and converter.
#include "platform/text.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/wide_text.h"

namespace hlc {

Text LowerCaseText(TextView s) {
  Text result(s);
  // The simple lower-case mapping keeps every text at its length, so the
  // buffer can be mapped in place; CharLowerBuffW is the same mapping where
  // LCMapStringEx refuses.
  std::size_t done = 0;
  while (done < result.size()) {
    int piece = static_cast<int>(std::min<std::size_t>(result.size() - done,
                                                       INT_MAX / 2));
    // Keep a surrogate pair in one piece.
    if (done + piece < result.size() && piece > 1 &&
        result[done + piece - 1] >= 0xD800 && result[done + piece - 1] < 0xDC00) {
      --piece;
    }
    wchar_t* chars = WideChars(result) + done;
    Text mapped(static_cast<std::size_t>(piece), u'\0');
    int written = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE,
                                chars, piece, WideChars(mapped), piece,
                                nullptr, nullptr, 0);
    if (written == piece) {
      result.replace(done, static_cast<std::size_t>(piece), mapped);
    } else {
      CharLowerBuffW(chars, static_cast<DWORD>(piece));
    }
    done += static_cast<std::size_t>(piece);
  }
  return result;
}

Text TextFromUtf8(std::string_view utf8) {
  // Without MB_ERR_INVALID_CHARS the converter puts U+FFFD for what is
  // ill-formed. Program texts are small, so no cutting into pieces.
  Text text;
  if (utf8.empty()) return text;
  int length = static_cast<int>(utf8.size());
  int needed = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (needed <= 0) return text;
  text.resize(static_cast<std::size_t>(needed));
  int written = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length,
                                    WideChars(text), needed);
  text.resize(static_cast<std::size_t>(written > 0 ? written : 0));
  return text;
}

}  // namespace hlc
