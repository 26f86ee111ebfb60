#include "app/entry_opening.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/file_system.h"

namespace hlc {
namespace {

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The scheme of an address ("https" of "https://..."), in lower case; empty
// for a path. One letter before the colon is a drive.
Text SchemeOf(TextView text) {
  const std::size_t colon = text.find(u':');
  if (colon == TextView::npos || colon < 2 || !IsLetter(text[0])) return {};
  const TextView scheme = text.substr(0, colon);
  const bool allowed = std::all_of(scheme.begin(), scheme.end(), [](char16_t c) {
    return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
  });
  return allowed ? LowerCaseText(scheme) : Text();
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAbsolute(TextView path) {
  if (!path.empty() && IsSeparator(path[0])) return true;
  return PathSeparator() == u'\\' && path.size() >= 2 && IsLetter(path[0]) && path[1] == u':';
}

// Whether the shell's open action on the file runs something rather than
// shows it: programs, scripts, installers, shortcuts and the like, as
// Windows and the Linux desktops treat them. Windows drops dots and blanks
// at the end of a name.
bool RunsSomething(TextView path) {
  const std::size_t slash = path.find_last_of(u"/\\");
  TextView name = slash == TextView::npos ? path : path.substr(slash + 1);
  while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.remove_suffix(1);
  const std::size_t dot = name.rfind(u'.');
  if (dot == TextView::npos) return false;
  static constexpr std::u16string_view kRunning[] = {
      u"appref-ms", u"application", u"bat", u"chm", u"cmd", u"com", u"cpl", u"desktop",
      u"diagcab", u"exe", u"gadget", u"hta", u"inf", u"jar", u"js", u"jse", u"library-ms",
      u"lnk", u"msc", u"msh", u"msi", u"msp", u"pif", u"ps1", u"psd1", u"psm1", u"reg",
      u"scf", u"scr", u"search-ms", u"searchconnector-ms", u"settingcontent-ms", u"sh",
      u"url", u"vb", u"vbe", u"vbs", u"ws", u"wsc", u"wsf", u"wsh"};
  const Text extension = LowerCaseText(name.substr(dot + 1));
  return std::find(std::begin(kRunning), std::end(kRunning), extension) != std::end(kRunning);
}

Text InQuotes(TextView entry) { return u"「" + ShownName(entry) + u"」"; }

}  // namespace

EntryOpening OpeningOfEntry(const Text& entry, const Text& folder) {
  EntryOpening opening{u"OPEN", std::nullopt, {}};
  if (const Text scheme = SchemeOf(entry); !scheme.empty()) {
    if (scheme == u"http" || scheme == u"https" || scheme == u"mailto") {
      opening.file = entry;
    } else {
      opening.refusal = InQuotes(entry) +
                        u"は開きません。ウェブ (http:、https:) とメール (mailto:) の"
                        u"アドレスのほかは、リンクから開かないようにしています。";
    }
    return opening;
  }
  if (entry.size() >= 2 && IsSeparator(entry[0]) && IsSeparator(entry[1])) {
    opening.refusal = InQuotes(entry) +
                      u"は開きません。ほかのコンピューターの場所は、リンクから開かない"
                      u"ようにしています。";
    return opening;
  }
  if (entry.empty()) {
    opening.refusal = InQuotes(entry) + u"が見つかりません。";
    return opening;
  }
  const Text system = ToSystemSeparators(entry);
  const Text full = AbsolutePath(IsAbsolute(system) ? system : folder + PathSeparator() + system);
  if (FolderIsPresent(full)) {
    opening.file = full;
    return opening;
  }
  if (!FileIsPresent(full)) {
    opening.refusal = InQuotes(entry) + u"が見つかりません。";
    return opening;
  }
  if (RunsSomething(full)) {
    // Shown where it is, not run.
    const std::size_t cut = full.find_last_of(PathSeparator());
    opening.verb = u"explore";
    opening.file = full.substr(0, cut + 1);
    return opening;
  }
  opening.file = full;
  return opening;
}

}  // namespace hlc
