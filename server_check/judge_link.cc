/*
 * Judges one link, or one page's declared character set, and adds what it finds as warnings whose
 * texts come from a shared TextPool. JudgeLink branches on the kind of the resolved address and,
 * for a path inside the folder, on its SiteFiles lookup; a fragment still to be checked goes back
 * to the caller as the path of the page to search. JudgeCharset compares the declaration with the
 * actual reading by reducing both to family names. Both append to the caller's vector in the order
 * found, and ByLine is there for sorting it afterwards.
 */
#include "server_check/judge_link.h"

#include <algorithm>
#include <iterator>

namespace hlc {

Text CharsetFamily(TextView declared) {
  // Lower-casing comes first because the names compared are in lower case: "X-SJIS" becomes
  // "Shift_JIS" and "UTF-16LE" becomes "UTF-16", while "EUC-JP" matches nothing and comes back as
  // "euc-jp".
  Text name = LowerCaseText(declared);
  static constexpr TextView kShiftJis[] = {u"shift_jis", u"shift-jis", u"sjis",      u"x-sjis",
                                           u"windows-31j", u"cp932",   u"ms932",     u"ms_kanji",
                                           u"csshiftjis",  u"x-ms-cp932"};
  if (name == u"utf-8" || name == u"utf8") return u"UTF-8";
  if (std::find(std::begin(kShiftJis), std::end(kShiftJis), name) != std::end(kShiftJis)) {
    return u"Shift_JIS";
  }
  if (name.starts_with(u"utf-16") || name == u"unicode") return u"UTF-16";
  return name;
}

namespace {

// How page loading read the page, as a character set.
Text ReadingFamily(PageDecoding decoding) {
  switch (decoding) {
    case PageDecoding::kUtf8Declared:
    case PageDecoding::kUtf8Mark:
      return u"UTF-8";
    case PageDecoding::kUtf16LittleEndian:
    case PageDecoding::kUtf16BigEndian:
      return u"UTF-16";
    case PageDecoding::kCodePage:
      break;
  }
  // The system's code page; the program is made for Japanese systems, whose
  // code page 932 is Windows' Shift_JIS.
  return u"Shift_JIS";
}

// A reference without the blanks and controls a browser cuts from its start.
TextView WithoutLeadingBlanks(TextView reference) {
  while (!reference.empty() && reference.front() <= u' ') reference.remove_prefix(1);
  return reference;
}

// Two slashes begin a link to another host, so "//host/a.gif" is not from the root, while "
// /a.gif" is, once its leading blank is cut.
bool FromRoot(const FoundLink& link) {
  const TextView written = WithoutLeadingBlanks(link.value);
  return written.starts_with(u"/") && !written.starts_with(u"//");
}

Text NotReadDetail(const Visit& v) {
  const FoundLink& link = v.link;
  switch (link.source) {
    case LinkSource::kAttribute:
    case LinkSource::kStyleSheetLink:
      if (link.attribute == u"src" || link.attribute == u"href" || link.attribute == u"background") {
        return u"通常のリンク調査はこの書き方を読みません: " + link.written;
      }
      return u"通常のリンク調査は " + link.attribute + u" 属性を読みません";
    case LinkSource::kStyleUrl:
      return v.inSheet ? u"通常のリンク調査はスタイルシートのこの " + link.attribute + u" を読みません"
                       : u"通常のリンク調査は <style> や style 属性の url() を読みません";
    case LinkSource::kSwapImage:
      return u"通常のリンク調査はこの " + link.attribute + u" の画像名を読みません";
    case LinkSource::kRefresh:
      return u"通常のリンク調査は meta refresh を読みません";
  }
  return {};
}

}  // namespace

bool EndsWithIgnoringCase(TextView name, TextView ending) {
  // The size test must come first: for "a.c" and ".html" the subtraction would wrap below zero and
  // substr would get a start beyond the end.
  return name.size() >= ending.size() &&
         EqualsIgnoringAsciiCase(name.substr(name.size() - ending.size()), ending);
}

bool IsPagePath(TextView path) {
  return EndsWithIgnoringCase(path, u".htm") || EndsWithIgnoringCase(path, u".html");
}

Text ShownPath(const FoundLink& link, const Text& path, const Text* servedAt) {
  if (!FromRoot(link)) return path;
  // The served path ends in "/" and the folder-relative path has none in front, so "/docs/" and
  // "img/a.gif" join to "/docs/img/a.gif".
  return (servedAt ? *servedAt : Text(u"/")) + path;
}

std::optional<Text> FolderIndexPage(SiteFiles& site, TextView folder) {
  for (TextView name : kIndexPages) {
    Text path = Text(folder) + Text(name);
    const SiteFiles::Lookup& found = site.Find(path);
    if (found.found && !found.isFolder) return path;
  }
  return std::nullopt;
}

const Text* JudgeLink(const Visit& v, SiteFiles& site, TextPool& texts,
                      std::vector<GroupedWarning>& out) {
  auto warn = [&](WarningKind kind, TextView detail) {
    out.push_back({v.link.line, kind, texts.Of(v.link.value), texts.Of(detail)});
  };
  using Kind = ServerUrl::Kind;
  const ServerUrl& url = v.url;
  const Text* fragment = nullptr;
  const bool fromRoot = FromRoot(v.link);
  auto shown = [&](const Text& path) { return ShownPath(v.link, path, v.servedAt); };
  switch (url.kind) {
    case Kind::kIgnored:
      // Leaves at once, as an external link does, so the closing warning about links that the link
      // check does not read is not added for these.
      return nullptr;
    case Kind::kExternal:
      // Under a base element that names another site, the address it makes.
      out.push_back({v.link.line, WarningKind::kExternal,
                     texts.Of(url.address.empty() ? v.link.value : url.address),
                     texts.Of(u"外部リンク (調べていません)")});
      return nullptr;
    case Kind::kBackslash:
      warn(WarningKind::kLocalPath, u"「\\」が区切りに使われています (サーバーでは「/」だけが区切りです)");
      break;
    case Kind::kLocalPath:
      warn(WarningKind::kLocalPath, u"このパソコンの中の場所です (サーバーにはありません)");
      break;
    case Kind::kAboveFolder:
      warn(WarningKind::kLocalPath, u"調べるフォルダより上を指しています");
      break;
    case Kind::kLeavesSite:
      warn(WarningKind::kLocalPath, u"サイトの外を指しています");
      break;
    case Kind::kLocal: {
      const SiteFiles::Lookup& found = *v.found;
      // An empty fragment and "top" in any letter case ask for no anchor, so for "a.htm#Top" no
      // page is handed back.
      const bool withFragment = url.fragment && !url.fragment->empty() &&
                                !EqualsIgnoringAsciiCase(*url.fragment, u"top");
      // The closer reasons are tested before plain absence, which would hide them behind its
      // general message whenever the lookup also says not found.
      if (found.otherCase) {
        warn(WarningKind::kMissingOnServer, shown(url.path) + u": " + shown(*found.otherCase) +
                                                u" しかありません (大文字・小文字が違います)");
      } else if (found.brokenLink == BrokenLink::kDangling) {
        warn(WarningKind::kMissingOnServer,
             shown(url.path) + u" は、リンク先の無いシンボリックリンクです");
      } else if (found.brokenLink == BrokenLink::kLoop) {
        warn(WarningKind::kMissingOnServer,
             shown(url.path) + u" は、循環するシンボリックリンクです (リンク先がありません)");
      } else if (!found.found) {
        warn(WarningKind::kMissingOnServer, shown(url.path) + u" がありません");
      } else if (found.isFolder) {
        // A static server answers a folder with its index page; without one,
        // with an error or a listing of its files.
        const Text folder =
            url.path.empty() || url.path.back() == u'/' ? url.path : url.path + u"/";
        if (std::optional<Text> index = FolderIndexPage(site, folder)) {
          if (withFragment) fragment = texts.Of(*index);
        } else {
          // A link to the folder itself can resolve to an empty path, which would leave the
          // message without a name, so "./" stands in; a link from the root shows "/" or the
          // served path instead.
          const Text name = folder.empty() && !fromRoot ? Text(u"./") : shown(folder);
          Text names;
          for (TextView page : kIndexPages) names += (names.empty() ? u"" : u"・") + Text(page);
          warn(WarningKind::kMissingOnServer,
               name + u" にインデックスページ (" + names + u") がありません");
        }
      } else if (withFragment && IsPagePath(url.path)) {
        fragment = texts.Of(url.path);
      }
      break;
    }
  }
  // Comes after the switch, so a link can get this besides a warning about its target.
  if (!v.link.readByCheck) warn(WarningKind::kNotReadByCheck, NotReadDetail(v));
  return fragment;
}

void JudgeCharset(const PageLinks& links, PageDecoding decoding, TextPool& texts,
                  std::vector<GroupedWarning>& out) {
  if (links.undeclaredUtf8) {
    out.push_back({0, WarningKind::kCharset, texts.Of(Text()),
                   texts.Of(u"文字コード (charset) の指定がありません。中身が UTF-8 なので "
                            u"UTF-8 として読みました")});
    return;
  }
  if (!links.declaredCharset) return;
  // A page of ASCII alone reads the same in any of them; a byte-order mark
  // is no ASCII, and it decides the reading.
  const bool marked = decoding != PageDecoding::kUtf8Declared && decoding != PageDecoding::kCodePage;
  if (links.onlyAscii && !marked) return;
  const Text& declared = *links.declaredCharset;
  const Text read = ReadingFamily(decoding);
  // Families are compared, not spellings: "x-sjis" on a page read in the code page is no mismatch,
  // while "EUC-JP" there is one.
  if (CharsetFamily(declared) == read) return;
  out.push_back({links.charsetLine, WarningKind::kCharset, texts.Of(declared),
                 texts.Of(u"charset=" + declared + u" と書かれていますが、" + read +
                          u" として読まれました")});
}

// Equal line and kind give false both ways, as sorting requires; a stable sort then keeps such
// warnings in the order they were added.
bool ByLine(const GroupedWarning& a, const GroupedWarning& b) {
  return a.line != b.line ? a.line < b.line : a.kind < b.kind;
}

}  // namespace hlc
