#include "server_check/server_url.h"

#include <string>

#include "platform/text_codec.h"

namespace hlc {
namespace {

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Leading and trailing C0 controls and spaces go, and tabs and line breaks
// anywhere, as a browser's URL parser does.
Text Cleaned(TextView reference) {
  while (!reference.empty() && reference.front() <= u' ') reference.remove_prefix(1);
  while (!reference.empty() && reference.back() <= u' ') reference.remove_suffix(1);
  Text out;
  out.reserve(reference.size());
  for (char16_t c : reference) {
    if (c != u'\t' && c != u'\n' && c != u'\r') out += c;
  }
  return out;
}

// The scheme in lower case ("http"), or empty when the reference has none.
Text SchemeOf(TextView reference) {
  if (reference.empty() || !IsAsciiLetter(reference[0])) return {};
  for (std::size_t i = 1; i < reference.size(); ++i) {
    const char16_t c = reference[i];
    if (c == u':') {
      Text scheme(reference.substr(0, i));
      for (char16_t& u : scheme) {
        if (u >= u'A' && u <= u'Z') u += u'a' - u'A';
      }
      return scheme;
    }
    if (!IsAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') {
      return {};
    }
  }
  return {};
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "%E5%86%99" -> the UTF-8 they spell; a sequence that is no UTF-8 stays as
// written (a server would not find it under a decoded name either).
Text PercentDecoded(TextView s) {
  if (s.find(u'%') == TextView::npos) return Text(s);
  std::string bytes;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'%' && i + 2 < s.size() &&
        HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      bytes += Utf8FromText(s.substr(i, 1));
    }
  }
  auto text = DecodeUtf8Strict(bytes);
  return text ? std::move(*text) : Text(s);
}

}  // namespace

bool EqualsIgnoringAsciiCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Text FolderOf(TextView path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == TextView::npos ? Text() : Text(path.substr(0, slash + 1));
}

Text BaseOf(TextView documentPath, const std::optional<Text>& baseHref) {
  const Text folder = FolderOf(documentPath);
  if (!baseHref) return folder;
  const Text href = Cleaned(*baseHref);
  if (!SchemeOf(href).empty() || href.starts_with(u"//")) return href;
  ServerUrl base = ResolveServerUrl(folder, documentPath, href);
  if (base.kind != ServerUrl::Kind::kLocal) return folder;
  return FolderOf(base.path);
}

ServerUrl ResolveServerUrl(TextView base, TextView document, TextView rawReference) {
  ServerUrl url;
  Text reference = Cleaned(rawReference);
  if (reference.empty()) return url;  // the document itself

  const Text scheme = SchemeOf(reference);
  if (scheme == u"javascript" || scheme == u"data" || scheme == u"about" || scheme == u"blob") {
    return url;
  }
  if (scheme.size() == 1 || scheme == u"file") {  // C:\... or file:///
    url.kind = ServerUrl::Kind::kLocalPath;
    return url;
  }
  if (!scheme.empty() || reference.starts_with(u"//") || reference.starts_with(u"\\\\")) {
    url.kind = ServerUrl::Kind::kExternal;
    return url;
  }
  if (!SchemeOf(base).empty() || TextView(base).starts_with(u"//")) {
    url.kind = ServerUrl::Kind::kExternal;  // a base element that names another site
    return url;
  }

  if (std::size_t hash = reference.find(u'#'); hash != Text::npos) {
    url.fragment = PercentDecoded(TextView(reference).substr(hash + 1));
    reference.resize(hash);
  }
  if (std::size_t query = reference.find(u'?'); query != Text::npos) reference.resize(query);
  if (reference.find(u'\\') != Text::npos) {
    url.kind = ServerUrl::Kind::kBackslash;
    return url;
  }

  url.kind = ServerUrl::Kind::kLocal;
  if (reference.empty()) {  // a fragment or query alone: the document itself
    url.path = Text(document);
    return url;
  }
  const Text joined = reference.starts_with(u"/") ? reference.substr(1) : Text(base) + reference;
  std::vector<TextView> segments;
  bool folder = false;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t slash = joined.find(u'/', start);
    if (slash == Text::npos) slash = joined.size();
    const TextView segment = TextView(joined).substr(start, slash - start);
    folder = segment.empty() || segment == u"." || segment == u"..";
    if (segment == u"..") {
      if (segments.empty()) {
        url.kind = ServerUrl::Kind::kAboveFolder;
        return url;
      }
      segments.pop_back();
    } else if (!folder) {
      segments.push_back(segment);
    }
    start = slash + 1;
  }
  for (std::size_t i = 0; i < segments.size(); ++i) {
    if (i > 0) url.path += u'/';
    url.path += PercentDecoded(segments[i]);
  }
  if (folder && !url.path.empty()) url.path += u'/';
  return url;
}

}  // namespace hlc
