// The decodings on Windows' own converters.
#include "platform/text_codec.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/wide_text.h"

namespace hlc {
namespace {

constexpr UINT kCodePage932 = 932;
constexpr char16_t kCodePage932Default = u'\u30FB';

// MultiByteToWideChar counts in int; larger inputs go through in pieces
// that end on a character boundary the caller chooses.
constexpr std::size_t kLargestPiece = INT_MAX / 2;

// Appends the decoding of `bytes`; false when the converter rejects them.
bool AppendDecoded(UINT codePage, DWORD flags, std::string_view bytes,
                   Text& text) {
  if (bytes.empty()) return true;
  int length = static_cast<int>(bytes.size());
  int needed = MultiByteToWideChar(codePage, flags, bytes.data(), length,
                                   nullptr, 0);
  if (needed <= 0) return false;
  std::size_t used = text.size();
  text.resize(used + static_cast<std::size_t>(needed));
  int written = MultiByteToWideChar(codePage, flags, bytes.data(), length,
                                    WideChars(text) + used, needed);
  text.resize(used + static_cast<std::size_t>(written > 0 ? written : 0));
  return written > 0;
}

bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

bool IsLeadByte932(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}
bool IsTrailByte932(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

std::optional<Text> DecodeUtf8Strict(std::string_view bytes) {
  // MB_ERR_INVALID_CHARS rejects every form RFC 3629 rejects (overlongs,
  // surrogates, values above U+10FFFF, stray and cut-off sequences), so
  // there is nothing to check on top.
  Text text;
  while (!bytes.empty()) {
    std::size_t piece = bytes.size();
    if (piece > kLargestPiece) {
      // Cut before a lead byte: a well-formed text stays well-formed in
      // both halves, an ill-formed one stays ill-formed in one of them.
      piece = kLargestPiece;
      while (piece > kLargestPiece - 4 &&
             IsUtf8Continuation(static_cast<unsigned char>(bytes[piece]))) {
        --piece;
      }
    }
    if (!AppendDecoded(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.substr(0, piece),
                       text)) {
      return std::nullopt;
    }
    bytes.remove_prefix(piece);
  }
  return text;
}

Text DecodeCodePage932(std::string_view bytes) {
  // The system's table decodes every pair, but a converter may also take
  // the byte after a lead byte that is no trail byte (a double quote, say)
  // into the pair. Such a lead byte is the default character on its own
  // here, and the well-formed runs between go to the system whole.
  Text text;
  text.reserve(bytes.size());
  std::size_t runStart = 0;
  std::size_t i = 0;
  auto flush = [&](std::size_t end) {
    AppendDecoded(kCodePage932, 0, bytes.substr(runStart, end - runStart),
                  text);
  };
  while (i < bytes.size()) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (!IsLeadByte932(byte)) {
      ++i;
    } else if (i + 1 < bytes.size() &&
               IsTrailByte932(static_cast<unsigned char>(bytes[i + 1]))) {
      i += 2;
    } else {
      flush(i);
      text.push_back(kCodePage932Default);
      runStart = ++i;
      continue;
    }
    if (i - runStart >= kLargestPiece) {
      flush(i);
      runStart = i;
    }
  }
  flush(i);
  return text;
}

Text DecodeAnsi(std::string_view bytes) {
  UINT codePage = GetACP();
  if (codePage == kCodePage932) return DecodeCodePage932(bytes);
  Text text;
  while (!bytes.empty()) {
    // Only texts above 1 GB come in pieces; a piece ends before the last
    // character that starts in it, so no pair is split.
    std::size_t piece = std::min(bytes.size(), kLargestPiece);
    if (piece < bytes.size()) {
      std::size_t cut = 0;
      for (std::size_t j = 0; j < piece;) {
        cut = j;
        j += IsDBCSLeadByteEx(codePage, static_cast<BYTE>(bytes[j])) ? 2 : 1;
      }
      piece = cut == 0 ? piece : cut;
    }
    AppendDecoded(codePage, 0, bytes.substr(0, piece), text);
    bytes.remove_prefix(piece);
  }
  return text;
}

std::optional<Text> DecodeInCharset(std::string_view bytes, TextView charset) {
  // The names pages use for the sets that Windows' converters know.
  static constexpr struct {
    std::u16string_view name;
    UINT codePage;
  } kSets[] = {
      {u"utf-8", CP_UTF8},     {u"utf8", CP_UTF8},        {u"euc-jp", 20932},
      {u"x-euc-jp", 20932},    {u"iso-2022-jp", 50220},   {u"csiso2022jp", 50220},
      {u"shift_jis", 932},     {u"windows-31j", 932},     {u"iso-8859-1", 1252},
      {u"windows-1252", 1252}, {u"us-ascii", 1252},
  };
  Text name(charset);
  for (char16_t& c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + (u'a' - u'A'));
  }
  for (const auto& set : kSets) {
    if (set.name != name) continue;
    Text text;
    if (bytes.size() > kLargestPiece || !AppendDecoded(set.codePage, 0, bytes, text)) {
      return std::nullopt;
    }
    return text;
  }
  return std::nullopt;
}

}  // namespace hlc
