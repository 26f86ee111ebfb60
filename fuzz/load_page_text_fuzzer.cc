// LoadPageText on arbitrary file contents. The first byte picks a byte-order
// mark to put before the rest and a charset marker to put in it; the rest is
// the file. The loaded text must be in the line form and equal the plain
// form's reading of the same bytes (fuzz/reference_rules.h). The same bytes, taken as a file name,
// must come back unchanged from the name mapping of the POSIX layer.
#include <algorithm>
#include <cstdint>
#include <string>

#include "analysis/page_text.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/reference_rules.h"
#include "platform/posix_names.h"
#include "platform/text_codec.h"

namespace hlc::fuzz {
namespace {

bool IsInLineForm(TextView text) {
  if (text.empty()) return true;
  if (text.size() < 2 || text.substr(text.size() - 2) != u"\r\n") return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\0') return false;
    if (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')) return false;
    if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) return false;
  }
  return true;
}

std::string FileBytes(std::string_view input) {
  static constexpr std::string_view kMarks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  static constexpr std::string_view kMarkers[] = {"", "charset=UTF-8", "charset=\"UTF-8\"",
                                                  "charset=utf-8"};
  if (input.empty()) return {};
  const auto choice = static_cast<unsigned char>(input[0]);
  input.remove_prefix(1);
  if (choice & 0x80) return std::string(input);  // the bytes alone, marks only by chance
  std::string bytes(kMarks[choice & 3]);
  const std::string_view marker = kMarkers[(choice >> 2) & 3];
  const std::size_t at = (choice & 0x10) ? input.size() : input.size() / 2;
  bytes.append(input.substr(0, at)).append(marker).append(input.substr(at));
  return bytes;
}

void CheckNameMapping(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return;  // no file name holds a NUL
  const Text name = posix::TextFromNative(bytes);
  const auto back = posix::NativePath(name);
  FUZZ_REQUIRE(back && *back == bytes, Printable(name));
  if (auto utf8 = reference::Utf8Strict(bytes)) {
    // The text of a UTF-8 name, but a "\" byte of it keeps its stand-in.
    std::replace(utf8->begin(), utf8->end(), u'\\', posix::kBackslashByte);
    FUZZ_REQUIRE(name == *utf8, Printable(name));
  }
}

}  // namespace
}  // namespace hlc::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace hlc;
  using namespace hlc::fuzz;
  const std::string_view input = AsBytes(data, size);
  const std::string bytes = FileBytes(input);
  const Text path = FuzzSite::Get().WritePage("load.htm", bytes);

  const PageText loaded = LoadPageText(path);
  FUZZ_REQUIRE(IsInLineForm(loaded.text), Printable(loaded.text));
  const PageText expected = reference::LoadFromBytes(bytes);
  FUZZ_REQUIRE(loaded.text == expected.text,
               "loaded   " + Printable(loaded.text) + "\nexpected " + Printable(expected.text));
  FUZZ_REQUIRE(loaded.utf8Declared == expected.utf8Declared, Printable(loaded.text));

  // The decodings and the line form on their own, on the raw bytes.
  const auto strict = DecodeUtf8Strict(input);
  const auto strictExpected = reference::Utf8Strict(input);
  FUZZ_REQUIRE(strict.has_value() == strictExpected.has_value(), "");
  if (strict) FUZZ_REQUIRE(*strict == *strictExpected, Printable(*strict));
  const Text cp932 = DecodeCodePage932(input);
  FUZZ_REQUIRE(cp932 == reference::CodePage932(input), Printable(cp932));
  const Text anyText = TextFromFuzzBytes(input);
  const Text lines = ToLineForm(anyText);
  FUZZ_REQUIRE(IsInLineForm(lines), Printable(lines));
  FUZZ_REQUIRE(lines == reference::LineForm(anyText), Printable(lines));

  CheckNameMapping(input);
  return 0;
}
