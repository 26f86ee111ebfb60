/*
 * Decodes page bytes to text, cuts link targets out of page text and files each as existing or
 * missing. The text operations count from 1 with 0 for "not found", and the scans rely on how Left
 * and Drop treat counts of 0 and below. Control runs from CheckSelectedPages through
 * CheckPageLinks and ScanPage to the scans, which hand every target to RecordLink. The result
 * lists keep the order in which targets are found, so the order of pages and scans matters. The
 * run loads pages and sheets with LoadPageText; LoadFromBytes stands apart from it.
 */
#include "fuzz/reference_rules.h"

#include <algorithm>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"

namespace hlc::reference {

std::size_t Position(TextView sub, TextView s) {
  if (sub.empty() || s.empty() || sub.size() > s.size()) return 0;
  for (std::size_t i = 0; i + sub.size() <= s.size(); ++i) {
    // A match cannot begin on a NUL, though one may contain a NUL further on.
    if (s[i] != u'\0' && s.substr(i, sub.size()) == sub) return i + 1;
  }
  return 0;
}

Text Left(TextView s, long long n) {
  if (n <= 0) return {};
  if (static_cast<std::size_t>(n) >= s.size()) return Text(s);
  return Text(s.substr(0, static_cast<std::size_t>(n)));
}

Text Drop(TextView s, long long n) {
  // With n at 0 the text stays whole where Left gives nothing, so cutting at a delimiter that
  // Position did not find yields an empty target and leaves the working text as it was.
  if (n <= 0) return Text(s);
  if (static_cast<std::size_t>(n) >= s.size()) return {};
  return Text(s.substr(static_cast<std::size_t>(n)));
}

Text Extension(TextView name) {
  for (std::size_t i = name.size(); i > 0; --i) {
    const char16_t c = name[i - 1];
    if (c == u'.') return Text(name.substr(i - 1));
    // Only "\" and ":" end the search; "/" does not, so "a.b/c" gives ".b/c".
    if (c == u'\\' || c == u':') return {};
  }
  return {};
}

Text Replace(TextView s, TextView old, TextView replacement) {
  Text out;
  std::size_t i = 0;
  while (i < s.size()) {
    if (!old.empty() && s.substr(i, old.size()) == old) {
      out += replacement;
      i += old.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

std::optional<Text> Utf8Strict(std::string_view bytes) {
  Text out;
  std::size_t i = 0;
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  while (i < bytes.size()) {
    const unsigned char b = byte(i);
    std::size_t length;
    char32_t c;
    if (b < 0x80) length = 1, c = b;
    else if (b >= 0xC0 && b < 0xE0) length = 2, c = b & 0x1F;
    else if (b >= 0xE0 && b < 0xF0) length = 3, c = b & 0x0F;
    else if (b >= 0xF0 && b < 0xF8) length = 4, c = b & 0x07;
    else return std::nullopt;  // a stray continuation byte, or no lead byte at all
    if (i + length > bytes.size()) return std::nullopt;  // cut off at the end
    for (std::size_t k = 1; k < length; ++k) {
      if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
      c = c << 6 | (byte(i + k) & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80, and is refused.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kSmallest[length]) return std::nullopt;       // overlong
    if (c >= 0xD800 && c <= 0xDFFF) return std::nullopt;  // a surrogate
    if (c > 0x10FFFF) return std::nullopt;
    // Above the 16-bit range a surrogate pair is written: U+1F600 leaves 0xF600, whose upper bits
    // 0x3D give D83D and lower bits 0x200 give DE00.
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += length;
  }
  return out;
}

Text CodePage932(std::string_view bytes) {
  auto lead = [](unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); };
  auto trail = [](unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); };
  Text out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (lead(b) && i + 1 < bytes.size() && trail(static_cast<unsigned char>(bytes[i + 1]))) {
      Text pair = DecodeCodePage932(bytes.substr(i, 2));
      if (pair.size() != 1) return u"(a pair that is not one character)";
      out += pair;
      i += 2;
      continue;
    }
    // A single byte is used up here, so after a lead byte without its trail the next byte is read
    // afresh: 81 20 gives U+30FB and a space.
    if (b < 0x80) out.push_back(b);
    else if (b == 0x80) out.push_back(u'\u0080');
    else if (b == 0xA0) out.push_back(u'\uF8F0');
    else if (b >= 0xA1 && b <= 0xDF) out.push_back(static_cast<char16_t>(0xFF61 + b - 0xA1));
    else if (b >= 0xFD) out.push_back(static_cast<char16_t>(0xF8F1 + b - 0xFD));
    else out.push_back(u'\u30FB');  // a lead byte without its trail byte
    ++i;
  }
  return out;
}

Text LineForm(TextView decoded) {
  Text rest(decoded);
  if (std::size_t nul = rest.find(u'\0'); nul != Text::npos) rest.resize(nul);
  Text out;
  std::size_t i = 0;
  while (i < rest.size()) {
    Text line;
    while (i < rest.size() && rest[i] != u'\r' && rest[i] != u'\n') line.push_back(rest[i++]);
    out += line + u"\r\n";
    // CR LF, a lone CR and a lone LF each end one line, while LF CR ends two. A last line without
    // an ending still gets one, and empty text stays empty.
    if (i < rest.size() && rest[i] == u'\r') ++i;
    if (i < rest.size() && rest[i] == u'\n') ++i;
  }
  return out;
}

PageText LoadFromBytes(std::string_view bytes) {
  auto startsWith = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  std::string_view body = bytes;
  if (startsWith("\xEF\xBB\xBF")) body.remove_prefix(3);
  // Ill-formed UTF-8 becomes empty text, which holds no marker, so the second reading decides. The
  // marker is matched case-sensitively and only before the first NUL, where LineForm cuts.
  Text first = LineForm(Utf8Strict(body).value_or(Text()));
  if (Position(u"charset=UTF-8", first) > 0 || Position(u"charset=\"UTF-8\"", first) > 0) {
    return {first, true};
  }
  Text second;
  if (startsWith("\xEF\xBB\xBF")) {
    second = Utf8Strict(bytes.substr(3)).value_or(Text());
  } else if (startsWith("\xFF\xFE") || startsWith("\xFE\xFF")) {
    const bool big = startsWith("\xFE\xFF");
    // Starts after the two-byte mark; an odd byte at the end is dropped.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto hi = static_cast<unsigned char>(bytes[big ? i : i + 1]);
      const auto lo = static_cast<unsigned char>(bytes[big ? i + 1 : i]);
      second.push_back(static_cast<char16_t>(hi << 8 | lo));
    }
  } else {
    second = CodePage932(bytes);
  }
  return {LineForm(second), false};
}

Text ResolveLinkPath(const Text& targetFolder, const Text& rawTarget) {
  Text base = targetFolder;
  Text target = rawTarget;
  // Each "../" removes itself and all before it from the target, and one folder from the base:
  // "/site/a" with "../img/x.gif" becomes "/site" with "img/x.gif".
  while (std::size_t p = Position(u"../", target)) {
    target = Drop(target, static_cast<long long>(p) + 2);
    const std::size_t last = base.rfind(u'/');
    base = last == Text::npos ? Text() : base.substr(0, last);
  }
  if (std::size_t p = Position(u"./", target)) target = Drop(target, static_cast<long long>(p) + 1);
  // An anchor within the page is returned without a folder; LinkTargetExists knows it by the
  // leading "#".
  if (Position(u"#", target) == 1) return target;
  if (std::size_t p = Position(u"#", target)) target = Left(target, static_cast<long long>(p) - 1);
  Text joined = Replace(base + u"/" + target, u"\\", u"/");
  if (Position(u"#", joined) > 0 || Position(u"$", joined) > 0) {
    // The 0-based index of the last "/" equals the count of characters before it, so
    // "/site/a$b.htm" becomes "/site".
    const std::size_t last = joined.rfind(u'/');
    joined = Left(joined, static_cast<long long>(last));
  }
  return joined;
}

bool LinkTargetExists(const Text& targetFolder, const Text& pageText, const Text& rawTarget) {
  Text target = rawTarget;
  // Keeps the text through ".exe": in "run.exe+arg" p is 4, and the first 7 characters remain.
  if (std::size_t p = Position(u".exe+", target)) target = Left(target, static_cast<long long>(p) + 3);
  const Text path = ResolveLinkPath(targetFolder, target);
  if (Position(u"#", path) == 1) {
    return Position(u"name=\"" + Drop(path, 1) + u"\"", pageText) > 0;
  }
  // A dot among the last five characters means a file, otherwise a folder. Five is enough for
  // ".html".
  const Text tail = path.size() > 4 ? Drop(path, static_cast<long long>(path.size()) - 5) : path;
  return Position(u".", tail) > 0 ? FileIsPresent(path) : FolderIsPresent(path);
}

void CheckRun::CheckSelectedPages(const std::vector<PageItem>& pages) {
  // Only the results start anew; missingPages_ and sheetsRead_ keep growing over repeated calls.
  results_.Clear();
  for (const PageItem& page : pages) {
    if (page.selected) CheckPageLinks(page.name);
  }
}

void CheckRun::CheckPageLinks(const Text& pageName) {
  const Text path = targetFolder_ + u"/" + pageName;
  if (!FileIsPresent(path)) {
    // A missing page adds no entry to pageCharsets and nothing to the missing-target lists.
    missingPages_.push_back(pageName);
    return;
  }
  const PageText page = LoadPageText(path);
  results_.pageCharsets.push_back(page.utf8Declared ? u"UTF-8" : u"UTF以外");
  ScanPage(pageName, page.text);
}

void CheckRun::ScanPage(const Text& pageName, const Text& pageText) {
  ScanQuoted(u"src=\"", pageName, pageText);
  ScanMouseOver(pageName, pageText);
  ScanHref(pageName, pageText);
  ScanQuoted(u"background=\"", pageName, pageText);
}

void CheckRun::ScanQuoted(TextView attribute, const Text& pageName, const Text& pageText) {
  Text w = pageText;
  const auto length = static_cast<long long>(attribute.size());
  while (Position(attribute, w) > 0) {
    // Position + length - 1 drops through the opening quote. For src="a.gif" that is 5 characters,
    // then q is 6 and the target the first 5. Without a closing quote the target is empty and the
    // scan goes on from here.
    w = Drop(w, static_cast<long long>(Position(attribute, w)) + length - 1);
    const auto q = static_cast<long long>(Position(u"\"", w));
    const Text target = Left(w, q - 1);
    w = Drop(w, q);
    RecordLink(pageName, pageText, target);
  }
}

void CheckRun::ScanMouseOver(const Text& pageName, const Text& pageText) {
  Text w = pageText;
  while (Position(u"onmouseover=\"", w) > 0) {
    w = Drop(w, static_cast<long long>(Position(u"onmouseover=\"", w)) + 12);
    // Takes the first single-quoted text after the first comma: swap('x','b.gif') gives b.gif. A
    // comma or quote that is not found skips its step, and neither search stops at the end of the
    // attribute.
    w = Drop(w, static_cast<long long>(Position(u",", w)));
    w = Drop(w, static_cast<long long>(Position(u"'", w)));
    const Text target = Left(w, static_cast<long long>(Position(u"'", w)) - 1);
    RecordLink(pageName, pageText, target);
  }
}

void CheckRun::ScanHref(const Text& pageName, const Text& pageText) {
  Text w = pageText;
  while (Position(u"href=\"", w) > 0) {
    w = Drop(w, static_cast<long long>(Position(u"href=\"", w)) + 5);
    const auto q = static_cast<long long>(Position(u"\"", w));
    Text value = Left(w, q - 1);
    w = Drop(w, q);
    if (Position(u".css", Extension(value)) > 0) {
      const Text joined = ExpandStyleSheet(value);
      if (!joined.empty()) value += joined;
    }
    if (std::size_t p = Position(u"###", value)) value = Left(value, static_cast<long long>(p) - 1);
    // The added separator ends the last target too, so even an empty value yields one target.
    // "a.css&&&b.htm" gives a.css, then b.htm.
    value += u"&&&";
    while (Position(u"&&&", value) > 0) {
      Text target = Left(value, static_cast<long long>(Position(u"&&&", value)) - 1);
      value = Drop(value, static_cast<long long>(Position(u"&&&", value)) + 2);
      // With ".." but no "../" the first two characters go, wherever the ".." stands: "..\x.htm"
      // becomes "\x.htm".
      if (Position(u"..", target) > 0 && Position(u"../", target) == 0) target = Drop(target, 2);
      RecordLink(pageName, pageText, target);
    }
  }
}

Text CheckRun::ExpandStyleSheet(const Text& value) {
  Text c;
  try {
    c = LoadPageText(targetFolder_ + u"/" + value).text;
  } catch (const PlatformError&) {
    return {};
  }
  // Stored before the loop below eats the text away, because sheetsRead() must give whole sheets.
  sheetsRead_.push_back(c);
  Text joined;
  while (Position(u"&", c) > 0) {
    const Text piece = Left(c, static_cast<long long>(Position(u"&", c)) - 1);
    c = Drop(c, static_cast<long long>(Position(u"&", c)));
    // Each piece ended by "&" gives the name before its "#": "b.htm#x&c.htm#y&" becomes
    // "&&&b.htm&&&c.htm". A piece without "#" gives an empty name, and text after the last "&" is
    // ignored.
    joined += u"&&&" + Left(piece, static_cast<long long>(Position(u"#", piece)) - 1);
  }
  return joined;
}

void CheckRun::RecordLink(const Text& pageName, const Text& pageText, const Text& target) {
  if (LinkTargetExists(targetFolder_, pageText, target)) {
    auto& known = results_.linkTargets;
    // Targets are compared as written, so two spellings of one file are both kept. Missing targets
    // are not merged: each occurrence adds a row to both parallel lists.
    if (std::find(known.begin(), known.end(), target) != known.end()) return;
    known.push_back(target);
    const Text e = Extension(target);
    // The extension runs to the end of the target, so ".html" and ".htm#top" count as pages too.
    if (Position(u".htm", e) > 0) results_.linkedPages.push_back(target);
    else if (Position(u".mw", e) > 0) results_.linkedMwFiles.push_back(target);
    else results_.linkedOtherFiles.push_back(target);
  } else {
    results_.missingTargets.push_back(target);
    results_.pagesWithMissing.push_back(pageName);
  }
}

}  // namespace hlc::reference
