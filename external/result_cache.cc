/*
 * Keeps link results between runs in a text file of tab-separated lines, with a header first and a
 * count at the end. Load reads the file into entries_, Put gathers this run's results in added_,
 * and Find looks in added_ before entries_. Save reads the file once more, lays both maps over it
 * and replaces it whole. A single line that does not parse makes Read refuse the file, so the
 * writing in Save and the parsing in Read have to change together.
 */
#include "external/result_cache.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace hlc::external {
namespace {

// Read wants the first line to equal this exactly, so a changed string makes files written before
// count as damaged, and the next Save replaces them.
constexpr char kHeader[] = "htmllinkcheck external links 1";
constexpr char kFileName[] = "external-links.tsv";

// Fields are separated by tabs: a tab, a line end or a "\" inside one is
// written as "\t", "\n", "\r" or "\\".
void AppendField(TextView text, std::string& out) {
  for (char c : Utf8FromText(text)) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
}

bool ParseField(std::string_view field, Text& out) {
  std::string bytes;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      bytes += field[i];
      continue;
    }
    if (++i == field.size()) return false;
    switch (field[i]) {
      case 't': bytes += '\t'; break;
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case '\\': bytes += '\\'; break;
      default: return false;
    }
  }
  out = TextFromUtf8(bytes);
  return true;
}

bool ParseNumber(std::string_view field, long long& out) {
  // Eighteen digits at most keep n below 10^18, which fits a long long, so the multiplication
  // cannot overflow. Digits alone pass: no sign, no blank.
  if (field.empty() || field.size() > 18) return false;
  long long n = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  out = n;
  return true;
}

// A separator at the end gives an empty last part: "a\n" becomes "a" and "". The parts are views
// into the text behind line and must not outlive it.
std::vector<std::string_view> Split(std::string_view line, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = line.find(separator, start);
    parts.push_back(line.substr(start, at == std::string_view::npos ? std::string_view::npos
                                                                    : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

#ifdef _WIN32
std::filesystem::path FromEnvironment(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value && *value ? std::filesystem::path(value) : std::filesystem::path();
}
#endif

}  // namespace

std::filesystem::path DefaultCacheFolder() {
#ifdef _WIN32
  const std::filesystem::path base = FromEnvironment(L"LOCALAPPDATA");
  if (base.empty()) return {};
  return base / "htmllinkcheck";
#else
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return std::filesystem::path(xdg) / "htmllinkcheck";
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return std::filesystem::path(home) / ".cache" / "htmllinkcheck";
  return {};
#endif
}

// Put and Read share this rule: a status taken off the list makes Read refuse a whole file that
// still holds one.
bool IsLasting(LinkStatus status) {
  return status == LinkStatus::kOk || status == LinkStatus::kMoved ||
         status == LinkStatus::kBroken || status == LinkStatus::kFragmentMissing;
}

ResultCache::ResultCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path ResultCache::file() const { return folder_ / kFileName; }

// On false, into is left as it was: the entries are gathered apart and handed over after the last
// line has parsed.
bool ResultCache::Read(const std::filesystem::path& file, std::map<Text, Entry>& into) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return true;  // none yet
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  std::vector<std::string_view> lines = Split(text, '\n');
  // The header, the entries, "end COUNT" and nothing after its line end.
  if (lines.size() < 3 || lines.front() != kHeader || !lines.back().empty()) return false;
  // The count shows a file cut short. Two entries make five parts: the header, two lines, "end 2"
  // and the empty part after the last line end; 5 - 3 = 2.
  const std::string_view last = lines[lines.size() - 2];
  long long count = 0;
  if (!last.starts_with("end ") || !ParseNumber(last.substr(4), count) ||
      count != static_cast<long long>(lines.size()) - 3) {
    return false;
  }
  std::map<Text, Entry> entries;
  for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
    const std::vector<std::string_view> f = Split(lines[i], '\t');
    Entry e;
    long long status = 0, code = 0;
    if (f.size() != 6 || !ParseNumber(f[0], e.checkedAt) || !ParseNumber(f[1], status) ||
        !ParseNumber(f[2], code) || !ParseField(f[3], e.result.target) ||
        !ParseField(f[4], e.result.newAddress) || !ParseField(f[5], e.result.detail)) {
      return false;
    }
    // Checked before the cast, which needs kUnchecked to stay the last of LinkStatus. The file
    // holds the number, so reordering the enum would change what old files say.
    if (status > static_cast<long long>(LinkStatus::kUnchecked) ||
        !IsLasting(static_cast<LinkStatus>(status)) || e.result.target.empty()) {
      return false;
    }
    e.result.status = static_cast<LinkStatus>(status);
    e.result.httpStatus = static_cast<long>(code);
    // The key is copied before e is moved from, since std::move is a mere cast and the move
    // happens in the assignment. A target listed twice keeps its later line.
    entries[e.result.target] = std::move(e);
  }
  into = std::move(entries);
  return true;
}

void ResultCache::Load() {
  entries_.clear();
  damaged_ = !Read(file(), entries_);
}

std::optional<LinkResult> ResultCache::Find(const Text& target, long long now,
                                            long long maxAgeSeconds) const {
  for (const auto* map : {&added_, &entries_}) {
    auto it = map->find(target);
    if (it == map->end()) continue;
    const Entry& e = it->second;
    // An entry from the future, as after the clock was set back, is refused as well. With a
    // maximum of 3600, one checked at 1000 is taken at 4600 but not at 4601.
    if (e.checkedAt > now || now - e.checkedAt > maxAgeSeconds) return std::nullopt;
    LinkResult r = e.result;
    r.fromCache = true;
    return r;
  }
  return std::nullopt;
}

void ResultCache::Put(const LinkResult& result, long long now) {
  if (!IsLasting(result.status) || result.target.empty()) return;
  Entry e{result, now};
  e.result.fromCache = false;
  added_[result.target] = std::move(e);
}

bool ResultCache::Save(Text& error, long long keptFrom) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  const auto shown = [](const std::filesystem::path& p) {
    const std::u8string s = p.u8string();
    return TextFromUtf8(std::string_view(reinterpret_cast<const char*>(s.data()), s.size()));
  };
  if (ec) {
    error = u"キャッシュのフォルダを作れません: " + shown(folder_);
    return false;
  }
  // What another run wrote meanwhile stays, unless this run knows better.
  std::map<Text, Entry> merged;
  if (!Read(file(), merged)) merged.clear();
  for (const auto& [target, entry] : entries_) {
    // try_emplace leaves an existing entry alone, so the times decide; on a tie the file's entry
    // stays.
    auto [it, added] = merged.try_emplace(target, entry);
    if (!added && it->second.checkedAt < entry.checkedAt) it->second = entry;
  }
  for (const auto& [target, entry] : added_) merged[target] = entry;
  std::erase_if(merged, [&](const auto& item) { return item.second.checkedAt < keptFrom; });

  std::string text = std::string(kHeader) + "\n";
  for (const auto& [target, e] : merged) {
    text += std::to_string(e.checkedAt) + "\t" + std::to_string(static_cast<int>(e.result.status)) +
            "\t" + std::to_string(e.result.httpStatus) + "\t";
    AppendField(e.result.target, text), text += '\t';
    AppendField(e.result.newAddress, text), text += '\t';
    AppendField(e.result.detail, text), text += '\n';
  }
  text += "end " + std::to_string(merged.size()) + "\n";

  std::random_device random;
  // In the same folder, since a rename replaces in one step only within a file system; the random
  // number keeps two runs off one temporary file.
  const std::filesystem::path temp =
      folder_ / (std::string(kFileName) + "." + std::to_string(random()) + ".tmp");
#ifdef _WIN32
  FILE* out = _wfopen(temp.c_str(), L"wb");
#else
  FILE* out = std::fopen(temp.c_str(), "wb");
#endif
  if (!out) {
    error = u"キャッシュを書けません: " + shown(temp);
    return false;
  }
  // fflush hands the data to the system and the sync below puts it on disk, both before the
  // rename: otherwise a power cut could leave the new name on an incomplete file.
  bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                 std::fflush(out) == 0;
#ifdef _WIN32
  written = written && _commit(_fileno(out)) == 0;
#else
  written = written && fsync(fileno(out)) == 0;
#endif
  // fclose stands first so that it runs even when the writing failed.
  written = std::fclose(out) == 0 && written;
  bool renamed = false;
  if (written) {
#ifdef _WIN32
    renamed = MoveFileExW(temp.c_str(), file().c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    renamed = std::rename(temp.c_str(), file().c_str()) == 0;
#endif
  }
  if (!renamed) {
    std::filesystem::remove(temp, ec);
    error = u"キャッシュを書けません: " + shown(file());
    return false;
  }
  // Reached only after the rename: a failed Save keeps entries_ and added_ as they were, so it can
  // be tried again.
  entries_ = std::move(merged);
  added_.clear();
  damaged_ = false;
  return true;
}

}  // namespace hlc::external
