// The text operations that need the system's character knowledge, on
// Windows' own case mapping.
#include "platform/text.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <climits>

#include "platform/wide_text.h"

namespace hlc {
namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c < 0xDC00; }

// The invariant upper-case table, one code unit to one, read from the system
// once: wildcard matching asks for it per character.
class UpperCaseTable {
 public:
  UpperCaseTable() {
    for (std::size_t i = 0; i < units_.size(); ++i) {
      units_[i] = static_cast<char16_t>(i);
    }
    std::array<char16_t, 0x10000> mapped;
    int written = LCMapStringEx(
        LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE,
        reinterpret_cast<const wchar_t*>(units_.data()),
        static_cast<int>(units_.size()), reinterpret_cast<wchar_t*>(mapped.data()),
        static_cast<int>(mapped.size()), nullptr, nullptr, 0);
    if (written != static_cast<int>(mapped.size())) return;  // stay as is
    for (std::size_t i = 0; i < units_.size(); ++i) {
      // Surrogates stand for no character of their own.
      if (i < 0xD800 || i > 0xDFFF) units_[i] = mapped[i];
    }
  }
  char16_t operator[](char16_t c) const { return units_[c]; }

 private:
  std::array<char16_t, 0x10000> units_;
};

}  // namespace

Text LowerCaseText(TextView s) {
  Text result(s);
  // Windows' lower-case mapping keeps the length, one code unit for one (a
  // surrogate pair for a pair), so the text is mapped piece by piece.
  std::size_t done = 0;
  while (done < result.size()) {
    std::size_t piece = std::min<std::size_t>(result.size() - done, INT_MAX / 2);
    if (done + piece < result.size() && piece > 1 &&
        IsHighSurrogate(result[done + piece - 1])) {
      --piece;  // keep a pair in one piece
    }
    Text mapped(piece, u'\0');
    int length = static_cast<int>(piece);
    int written = LCMapStringEx(LOCALE_NAME_USER_DEFAULT, LCMAP_LOWERCASE,
                                WideChars(TextView(result).substr(done)), length,
                                WideChars(mapped), length, nullptr, nullptr, 0);
    if (written == length) {
      result.replace(done, piece, mapped);
    } else {
      CharLowerBuffW(WideChars(result) + done, static_cast<DWORD>(piece));
    }
    done += piece;
  }
  return result;
}

char16_t UpperCaseUnit(char16_t c) {
  static const UpperCaseTable table;
  return table[c];
}

}  // namespace hlc
