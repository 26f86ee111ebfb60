#include "server_check/server_url.h"

#include <memory>
#include <string>

#include <libxml/uri.h>
#include <libxml/xmlmemory.h>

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

// The length of the reference's scheme (4 for "http:..."), 0 when it has
// none.
std::size_t SchemeLength(TextView reference) {
  if (reference.empty() || !IsAsciiLetter(reference[0])) return 0;
  for (std::size_t i = 1; i < reference.size(); ++i) {
    const char16_t c = reference[i];
    if (c == u':') return i;
    if (!IsAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') {
      return 0;
    }
  }
  return 0;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "%E5%86%99" -> the UTF-8 they spell, after `out`; a sequence that is no
// UTF-8 stays as written (a server would not find it under a decoded name
// either).
void AppendPercentDecoded(TextView s, Text& out) {
  if (s.find(u'%') == TextView::npos) {
    out += s;
    return;
  }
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
  if (auto text = DecodeUtf8Strict(bytes)) {
    out += *text;
  } else {
    out += s;
  }
}


// Where each segment kept so far starts in the path being built, so that
// ".." can take the last one back; a few are held without allocating.
class SegmentStarts {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t back() const { return count_ <= kHeld ? held_[count_ - 1] : more_.back(); }
  void push_back(std::size_t start) {
    if (count_ < kHeld) {
      held_[count_] = start;
    } else {
      more_.push_back(start);
    }
    ++count_;
  }
  void pop_back() {
    if (count_ > kHeld) more_.pop_back();
    --count_;
  }

 private:
  static constexpr std::size_t kHeld = 16;
  std::size_t held_[kHeld] = {};
  std::vector<std::size_t> more_;
  std::size_t count_ = 0;
};

}  // namespace

bool EqualsIgnoringAsciiCase(TextView a, TextView b) {
  if (a.size() != b.size()) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

Text PercentDecoded(TextView s) {
  Text out;
  AppendPercentDecoded(s, out);
  return out;
}

Text FolderOf(TextView path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == TextView::npos ? Text() : Text(path.substr(0, slash + 1));
}

Text SiteAddressPath(TextView written) {
  Text path = u"/";
  while (!written.empty() && written.front() == u'/') written.remove_prefix(1);
  while (!written.empty() && written.back() == u'/') written.remove_suffix(1);
  if (!written.empty()) path += Text(written) + u"/";
  return path;
}

Text BaseOf(TextView documentPath, const std::optional<Text>& baseHref,
            const SiteAddress* site) {
  const Text folder = FolderOf(documentPath);
  if (!baseHref) return folder;
  const Text href = Cleaned(*baseHref);
  if (SchemeLength(href) > 0 || href.starts_with(u"//")) return href;
  ServerUrl base = ResolveServerUrl(folder, documentPath, href, site);
  if (base.kind != ServerUrl::Kind::kLocal) return folder;
  return FolderOf(base.path);
}

namespace {

// `reference` resolved against the absolute address `base`, by the rules
// of URI references; empty when either does not read as one.
Text ResolvedAgainst(TextView base, TextView reference) {
  struct Free {
    void operator()(xmlChar* p) const { xmlFree(p); }
  };
  const std::string b = Utf8FromText(base), r = Utf8FromText(reference);
  const std::unique_ptr<xmlChar, Free> built(
      xmlBuildURI(reinterpret_cast<const xmlChar*>(r.c_str()),
                  reinterpret_cast<const xmlChar*>(b.c_str())));
  return built ? TextFromUtf8(reinterpret_cast<const char*>(built.get())) : Text();
}

}  // namespace

ServerUrl ResolveServerUrl(TextView base, TextView document, TextView rawReference,
                           const SiteAddress* site) {
  ServerUrl url;
  // Most references hold no tab or line break: they are looked at in place.
  while (!rawReference.empty() && rawReference.front() <= u' ') rawReference.remove_prefix(1);
  while (!rawReference.empty() && rawReference.back() <= u' ') rawReference.remove_suffix(1);
  Text cleaned;
  TextView reference = rawReference;
  if (reference.find_first_of(u"\t\n\r") != TextView::npos) {
    cleaned = Cleaned(reference);
    reference = cleaned;
  }
  if (reference.empty()) return url;  // the document itself

  const std::size_t schemeLength = SchemeLength(reference);
  auto schemeIs = [&](TextView scheme) {
    return schemeLength == scheme.size() &&
           EqualsIgnoringAsciiCase(reference.substr(0, schemeLength), scheme);
  };
  if (schemeIs(u"javascript") || schemeIs(u"data") || schemeIs(u"about") || schemeIs(u"blob")) {
    return url;
  }
  if (schemeLength == 1 || schemeIs(u"file")) {  // C:\... or file:///
    url.kind = ServerUrl::Kind::kLocalPath;
    return url;
  }
  if (schemeLength > 0 || reference.starts_with(u"//") || reference.starts_with(u"\\\\")) {
    url.kind = ServerUrl::Kind::kExternal;
    return url;
  }
  if (SchemeLength(base) > 0 || base.starts_with(u"//")) {
    url.kind = ServerUrl::Kind::kExternal;  // a base element that names another site
    url.address = ResolvedAgainst(base.starts_with(u"//") ? u"https:" + Text(base) : Text(base),
                                  reference);
    return url;
  }

  if (std::size_t hash = reference.find(u'#'); hash != TextView::npos) {
    url.fragment = PercentDecoded(reference.substr(hash + 1));
    reference = reference.substr(0, hash);
  }
  if (std::size_t query = reference.find(u'?'); query != TextView::npos) {
    reference = reference.substr(0, query);
  }
  if (reference.find(u'\\') != TextView::npos) {
    url.kind = ServerUrl::Kind::kBackslash;
    return url;
  }

  url.kind = ServerUrl::Kind::kLocal;
  if (reference.empty()) {  // a fragment or query alone: the document itself
    url.path = Text(document);
    return url;
  }
  // The segments of the base and then of the reference, or of the
  // reference alone after a leading "/"; where each kept segment starts in
  // the path, so that ".." can take the last one back.
  TextView parts[2] = {base, reference};
  const bool rooted = reference.starts_with(u"/");
  if (rooted) parts[0] = {}, parts[1] = reference.substr(1);
  Text whole;
  if (!parts[0].empty() && !parts[0].ends_with(u'/')) {
    // A base that is not a folder: its last segment runs on into the reference.
    whole = Text(parts[0]) + Text(parts[1]);
    parts[0] = {}, parts[1] = whole;
  }
  SegmentStarts starts;
  bool folder = false;
  for (int p = 0; p < 2; ++p) {
    const TextView part = parts[p];
    if (part.empty()) continue;
    std::size_t start = 0;
    while (start <= part.size()) {
      std::size_t slash = part.find(u'/', start);
      if (slash == TextView::npos) slash = part.size();
      // A base ends with its "/": the reference begins the next segment.
      if (p == 0 && slash == part.size()) break;
      const TextView segment = part.substr(start, slash - start);
      folder = segment.empty() || segment == u"." || segment == u"..";
      if (segment == u"..") {
        if (starts.empty()) {
          url.kind = site ? ServerUrl::Kind::kLeavesSite : ServerUrl::Kind::kAboveFolder;
          url.path.clear();
          return url;
        }
        url.path.resize(starts.back() == 0 ? 0 : starts.back() - 1);
        starts.pop_back();
      } else if (!folder) {
        if (!starts.empty()) url.path += u'/';
        starts.push_back(url.path.size());
        AppendPercentDecoded(segment, url.path);
      }
      start = slash + 1;
    }
  }
  if (folder && !url.path.empty()) url.path += u'/';
  if (site && rooted) {
    // The path from the server's root: the site's address path leads to
    // the top, anything else to what the server holds beside the site.
    const Text prefix = PercentDecoded(TextView(SiteAddressPath(site->path)).substr(1));
    if (url.path.starts_with(prefix)) {
      url.path.erase(0, prefix.size());
    } else if (!prefix.empty() && url.path == TextView(prefix).substr(0, prefix.size() - 1)) {
      url.path.clear();  // the top named without its "/"
    } else {
      url.kind = ServerUrl::Kind::kLeavesSite;
      url.path.clear();
      url.fragment.reset();
    }
  }
  return url;
}

}  // namespace hlc
