// A start tag as the page writes it. libxml2 reports a tag's attributes with
// their names in lower case and their values decoded, but not where they
// stand or how they were spelt and quoted: these find the tag again in the
// page's bytes and split it into its attributes as written.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace hlc {

/// One attribute as the page writes it.
struct RawAttribute {
  std::string_view name;     // as written, in any case
  std::string_view written;  // the name up to where the value starts
  std::size_t offset;        // of the name, in the page's bytes
};

/// The attributes of the start tag that `begin` opens and whose bytes end
/// at `end`, into `out`, which a reader keeps from tag to tag.
void SplitStartTag(std::string_view bytes, std::size_t begin, std::size_t end,
                   std::vector<RawAttribute>& out);

/// Where the start tag that `begin` opens closes: its first ">" outside a
/// quoted value, read as SplitStartTag reads it; npos when none is before
/// `limit`.
std::size_t StartTagClose(std::string_view bytes, std::size_t begin, std::size_t limit);

/// Where the start tag `tag` that the parser has just read begins: the last
/// "<" with the tag's name after `from` whose tag, read with its quotes,
/// runs on to `end`, where the parser stands. A "<" in a quoted value, in
/// text, or in a comment or tag that closed before, does not begin it.
/// When no "<" has the whole name, the tag's name is written longer than
/// the parser reads it: the first "<" with the name at its start whose tag
/// runs on to `end` begins it, as one in a quoted value of that tag may
/// have the name too. npos when no "<" begins it.
std::size_t StartTagBegin(std::string_view bytes, std::string_view tag, std::size_t from,
                          std::size_t end);

/// Whether `raw` begins with `lower` (in lower case, as the parser gives
/// names) in some case.
inline bool StartsWithNameInAnyCase(std::string_view raw, std::string_view lower) {
  if (raw.size() < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    char c = raw[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

/// Whether `raw` is `lower` (in lower case, as the parser gives names) in
/// some case.
inline bool IsNameInAnyCase(std::string_view raw, std::string_view lower) {
  return raw.size() == lower.size() && StartsWithNameInAnyCase(raw, lower);
}

}  // namespace hlc
