#include "analysis/page_text.h"

#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace hlc {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

bool StartsWith(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

Text DecodeUtf8OrEmpty(std::string_view bytes) {
  auto text = DecodeUtf8Strict(bytes);
  return text ? std::move(*text) : Text();
}

bool DeclaresUtf8(TextView text) {
  return TextPosition(u"charset=UTF-8", text) > 0 || TextPosition(u"charset=\"UTF-8\"", text) > 0;
}

Text SecondReading(std::string_view bytes) {
  if (StartsWith(bytes, kUtf8Mark)) return DecodeUtf8OrEmpty(bytes.substr(kUtf8Mark.size()));
  if (StartsWith(bytes, kUtf16LeMark)) return DecodeUtf16(bytes.substr(2), /*bigEndian=*/false);
  if (StartsWith(bytes, kUtf16BeMark)) return DecodeUtf16(bytes.substr(2), /*bigEndian=*/true);
  return DecodeAnsi(bytes);
}

}  // namespace

Text ToLineForm(TextView decoded) {
  decoded = decoded.substr(0, decoded.find(u'\0'));
  Text out;
  out.reserve(decoded.size() + 2);
  std::size_t i = 0;
  const std::size_t n = decoded.size();
  while (i < n) {
    std::size_t end = decoded.find_first_of(u"\r\n", i);
    if (end == TextView::npos) end = n;
    out.append(decoded.substr(i, end - i));
    out.append(u"\r\n");
    i = end;
    if (i < n && decoded[i] == u'\r') ++i;
    if (i < n && decoded[i] == u'\n') ++i;
  }
  return out;
}

PageText LoadPageText(const Text& path) {
  {
    std::string bytes = ReadWholeFile(path);
    std::string_view body = bytes;
    if (StartsWith(body, kUtf8Mark)) body.remove_prefix(kUtf8Mark.size());
    Text first = ToLineForm(DecodeUtf8OrEmpty(body));
    if (DeclaresUtf8(first)) return {std::move(first), true};
  }
  // Read again: the file may have changed since, and the second reading is
  // what the page is taken to be.
  std::string bytes = ReadWholeFile(path);
  return {ToLineForm(SecondReading(bytes)), false};
}

}  // namespace hlc
