// The file system on POSIX.
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"
#include "platform/posix_names.h"
#include "platform/text_codec.h"

namespace hlc {
namespace posix {

std::optional<std::string> NativePath(TextView path) {
  std::string out;
  out.reserve(path.size());
  std::size_t written = 0;  // the text before this is in `out`
  auto writeUpTo = [&](std::size_t end) {
    out += Utf8FromText(path.substr(written, end - written));
    written = end + 1;
  };
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char16_t c = path[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
        path[i + 1] <= 0xDFFF) {
      ++i;  // a pair is an ordinary character
    } else if ((c >= 0xDC80 && c <= 0xDCFF) || c == kBackslashByte) {
      writeUpTo(i);
      out.push_back(static_cast<char>(c - 0xDC00));  // a byte of a listed name
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return std::nullopt;
    } else if (c == u'\\') {
      writeUpTo(i);
      out.push_back('/');
    }
  }
  out += Utf8FromText(path.substr(std::min(written, path.size())));
  return out;
}

namespace {

Text DecodeName(std::string_view bytes) {
  if (auto strict = DecodeUtf8Strict(bytes)) return *strict;
  // Not UTF-8 as a whole: keep every well-formed character and escape the
  // bytes that belong to none.
  Text out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t length = 1;
    auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    std::optional<Text> one;
    if (lead < 0x80 || (i + length <= bytes.size() &&
                        (one = DecodeUtf8Strict(bytes.substr(i, length))))) {
      if (lead < 0x80) out.push_back(lead);
      else out += *one;
      i += length;
    } else {
      out.push_back(static_cast<char16_t>(0xDC00 + lead));
      ++i;
    }
  }
  return out;
}

}  // namespace

Text TextFromNative(std::string_view bytes) {
  Text name = DecodeName(bytes);
  std::replace(name.begin(), name.end(), u'\\', kBackslashByte);
  return name;
}

}  // namespace posix

namespace {

enum class Query { kFound, kNotFound, kInvalidName, kOtherFailure };

// Whether one level of a native path is "." or "..".
bool HoldsDotLevel(std::string_view path) {
  auto dotLevelAt = [&](std::size_t start) {
    std::size_t end = start;
    while (end < path.size() && end - start < 2 && path[end] == '.') ++end;
    return end > start && (end == path.size() || path[end] == '/');
  };
  if (dotLevelAt(0)) return true;
  for (std::size_t at = path.find("/."); at != std::string_view::npos;
       at = path.find("/.", at + 1)) {
    if (dotLevelAt(at + 1)) return true;
  }
  return false;
}

// `path` with its "." and ".." levels gone by the text, as Windows takes
// them before it looks anything up: "nope/../a.gif" is "a.gif" although
// there is no "nope", and "link/../a.gif" stays beside the link wherever
// the link leads. A relative path stays relative, with the ".." levels that
// climb above it at its front; a trailing "/" is kept.
std::string WithoutDotLevels(std::string_view path) {
  const bool absolute = !path.empty() && path.front() == '/';
  std::vector<std::string_view> levels;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view level = path.substr(start, end - start);
    start = end + 1;
    if (level.empty() || level == ".") continue;
    if (level == ".." && !levels.empty() && levels.back() != "..") {
      levels.pop_back();
    } else if (level != ".." || !absolute) {
      levels.push_back(level);
    }
  }
  std::string out = absolute ? "/" : "";
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (i > 0) out += '/';
    out += levels[i];
  }
  if (out.empty()) out = ".";
  if (!path.empty() && path.back() == '/' && out.back() != '/') out += '/';
  return out;
}

// The bytes that a link target's path is looked up under (see WithoutDotLevels).
// Most paths hold no "." or ".." level and are handed on as they are.
std::optional<std::string> LinkTargetPath(const Text& path) {
  auto native = posix::NativePath(path);
  if (native && HoldsDotLevel(*native)) *native = WithoutDotLevels(*native);
  return native;
}

Query StatNative(const std::optional<std::string>& native, struct stat& info,
                 bool followLinks = true) {
  if (!native || native->find('\0') != std::string::npos) return Query::kInvalidName;
  int rc = followLinks ? ::stat(native->c_str(), &info) : ::lstat(native->c_str(), &info);
  if (rc == 0) return Query::kFound;
  switch (errno) {
    case ENOENT:
    case ENOTDIR:
      return Query::kNotFound;
    case ENAMETOOLONG:
    case EINVAL:
      return Query::kInvalidName;
    default:
      return Query::kOtherFailure;
  }
}

Query StatPath(const Text& path, struct stat& info, bool followLinks = true) {
  return StatNative(posix::NativePath(path), info, followLinks);
}

// Why a file cannot be used: the common failures in Japanese, any other as
// strerror gives it in the user's language.
Text SystemErrorText(int code) {
  switch (code) {
    case ENOENT: return u"見つかりません";
    case EACCES:
    case EPERM: return u"アクセスが拒否されました";
    case ENOTDIR: return u"途中の名前がフォルダではありません";
    case EISDIR: return u"フォルダです";
    case ELOOP: return u"シンボリックリンクが循環しているか、深すぎます";
    case ENAMETOOLONG: return u"名前が長すぎます";
    case EIO: return u"入出力エラーが起きました (ディスクや接続の故障)";
    case EMFILE:
    case ENFILE: return u"開いているファイルが多すぎます";
    case ENXIO:
    case ENODEV: return u"通常のファイルではありません (デバイス・名前付きパイプ・ソケット)";
    case ENOMEM: return u"メモリが足りません";
    default: break;
  }
  static locale_t userLocale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  const char* text = userLocale ? strerror_l(code, userLocale) : strerror(code);
  return TrimSystemMessage(TextFromUtf8(text ? text : "")) + u" (errno " +
         TextFromUtf8(std::to_string(code)) + u")";
}

[[noreturn]] void ThrowFileOpenError(const Text& path, int code) {
  throw FileOpenError(AbsolutePath(path), SystemErrorText(code));
}

constexpr char16_t kNotRegularFile[] =
    u"通常のファイルではありません (デバイス・名前付きパイプ・ソケット)";

Text TooLargeText() {
  return TextFromUtf8(std::to_string(kMaxReadFileBytes >> 20)) +
         u" MB を超えているため読み込みません";
}

}  // namespace

char16_t PathSeparator() { return u'/'; }

Text ToSystemSeparators(TextView path) { return ReplaceEvery(path, u"\\", u"/"); }

Text ShownName(TextView nameOrPath) {
  Text shown(nameOrPath);
  std::replace(shown.begin(), shown.end(), posix::kBackslashByte, u'\\');
  return shown;
}

bool FileIsPresent(const Text& path) {
  const auto native = LinkTargetPath(path);
  struct stat info;
  switch (StatNative(native, info)) {
    case Query::kFound:
      return !S_ISDIR(info.st_mode);
    case Query::kNotFound:
    case Query::kInvalidName:
      return false;
    case Query::kOtherFailure:
      // Like a directory search for the entry itself: it is there and it is
      // not a directory (a link that loops, say).
      return StatNative(native, info, /*followLinks=*/false) == Query::kFound &&
             !S_ISDIR(info.st_mode);
  }
  return false;
}

bool FolderIsPresent(const Text& path) {
  struct stat info;
  switch (StatNative(LinkTargetPath(path), info)) {
    case Query::kFound:
      return S_ISDIR(info.st_mode);
    case Query::kNotFound:
    case Query::kInvalidName:
      return false;
    case Query::kOtherFailure:
      return true;  // access denied and the like: the folder is taken as there
  }
  return false;
}

bool EntryIsPresent(const Text& path) {
  struct stat info;
  switch (StatPath(path, info, /*followLinks=*/false)) {
    case Query::kFound:
      return true;
    case Query::kNotFound:
    case Query::kInvalidName:
      return false;
    case Query::kOtherFailure:
      return true;
  }
  return false;
}

bool PathNamesAnotherEntry(TextView) { return false; }

bool IsSymbolicLink(const Text& path) {
  struct stat info;
  return StatPath(path, info, /*followLinks=*/false) == Query::kFound && S_ISLNK(info.st_mode);
}

std::string ReadWholeFile(const Text& path) {
  // A style sheet is read where its link leads, "." and ".." levels too.
  auto native = LinkTargetPath(path);
  if (!native || native->empty() || native->find('\0') != std::string::npos) {
    ThrowFileOpenError(path, native && native->empty() ? ENOENT : EINVAL);
  }
  // Looked at before it is opened: a device or a named pipe is never opened
  // for reading, whose opening may wait or do something of its own.
  struct stat before;
  if (::stat(native->c_str(), &before) != 0) ThrowFileOpenError(path, errno);
  if (S_ISDIR(before.st_mode)) ThrowFileOpenError(path, EISDIR);
  if (!S_ISREG(before.st_mode)) throw FileOpenError(AbsolutePath(path), kNotRegularFile);
  if (static_cast<std::uintmax_t>(before.st_size) > kMaxReadFileBytes) {
    throw FileOpenError(AbsolutePath(path), TooLargeText());
  }
  // O_NONBLOCK keeps the open from waiting should the name have become a
  // named pipe meanwhile; reading a regular file does not heed it.
  int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowFileOpenError(path, errno);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  struct stat info;
  if (::fstat(fd, &info) != 0) ThrowFileOpenError(path, errno);
  if (S_ISDIR(info.st_mode)) ThrowFileOpenError(path, EISDIR);
  if (!S_ISREG(info.st_mode)) throw FileOpenError(AbsolutePath(path), kNotRegularFile);
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxReadFileBytes) {
    throw FileOpenError(AbsolutePath(path), TooLargeText());
  }

  std::string bytes;
  try {
    // Read straight into the result; the size is a hint, the file may still
    // grow or shrink while it is read, but never past the limit.
    bytes.resize(static_cast<std::size_t>(info.st_size) + 1);
    std::size_t done = 0;
    for (;;) {
      if (done == bytes.size()) {
        if (done > kMaxReadFileBytes) throw FileOpenError(AbsolutePath(path), TooLargeText());
        bytes.resize(std::min(bytes.size() * 2, kMaxReadFileBytes + 1));
      }
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowFileOpenError(path, errno);
      }
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  } catch (const std::bad_alloc&) {
    throw FileTooLargeError(AbsolutePath(path));
  } catch (const std::length_error&) {
    throw FileTooLargeError(AbsolutePath(path));
  }
  return bytes;
}

BrokenLink BrokenLinkAt(const Text& path) {
  struct stat info;
  if (StatPath(path, info, /*followLinks=*/false) != Query::kFound || !S_ISLNK(info.st_mode)) {
    return BrokenLink::kNone;
  }
  auto native = posix::NativePath(path);
  if (::stat(native->c_str(), &info) == 0) return BrokenLink::kNone;
  if (errno == ELOOP) return BrokenLink::kLoop;
  if (errno == ENOENT || errno == ENOTDIR) return BrokenLink::kDangling;
  return BrokenLink::kNone;
}

Text FolderFailureText(const Text& path) {
  auto native = posix::NativePath(path);
  if (!native || native->find('\0') != std::string::npos) return SystemErrorText(EINVAL);
  if (native->empty()) return SystemErrorText(ENOENT);
  struct stat info;
  if (::stat(native->c_str(), &info) != 0) return SystemErrorText(errno);
  if (!S_ISDIR(info.st_mode)) return u"フォルダではありません";
  int fd = ::open(native->c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return SystemErrorText(errno);
  ::close(fd);
  if (::access(native->c_str(), R_OK | X_OK) != 0) return SystemErrorText(errno);
  return {};
}

Text AbsolutePath(const Text& path) {
  Text full = ToSystemSeparators(path);
  if (full.empty() || full[0] != u'/') {
    Text base = CurrentDirectory();
    full = base + u'/' + full;
  }
  // Resolve ".", ".." and doubled separators by the text alone.
  std::vector<TextView> parts;
  TextView rest = full;
  while (!rest.empty()) {
    std::size_t slash = rest.find(u'/');
    TextView part = rest.substr(0, slash);
    rest = slash == TextView::npos ? TextView() : rest.substr(slash + 1);
    if (part.empty() || part == u".") continue;
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  Text out;
  for (TextView part : parts) {
    out += u'/';
    out += part;
  }
  if (out.empty() || (!full.empty() && full.back() == u'/')) out += u'/';
  return out;
}

bool SameFileName(TextView a, TextView b) { return a == b; }

Text CurrentDirectory() {
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw IoError(errno);
    buffer.resize(buffer.size() * 2);
  }
  return posix::TextFromNative(buffer.data());
}

void ChangeCurrentDirectory(const Text& path) {
  auto native = posix::NativePath(path);
  if (!native || native->find('\0') != std::string::npos) throw IoError(EINVAL);
  if (native->empty()) throw IoError(ENOENT);
  if (::chdir(native->c_str()) != 0) throw IoError(errno);
}

}  // namespace hlc
