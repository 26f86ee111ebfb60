#include "app/desktop_url.h"

#include <QByteArray>
#include <QStringList>

#include "app/qt_text.h"
#include "platform/file_system.h"
#include "platform/posix_names.h"

namespace hlc {
namespace {

Text Unquoted(const Text& file) {
  if (file.size() >= 2 && file.front() == u'"' && file.back() == u'"') {
    return file.substr(1, file.size() - 2);
  }
  return file;
}

bool HasUrlScheme(const QString& text) {
  static const QStringList kSchemes = {QStringLiteral("http:"), QStringLiteral("https:"),
                                       QStringLiteral("ftp:"), QStringLiteral("mailto:"),
                                       QStringLiteral("file:")};
  for (const QString& scheme : kSchemes) {
    if (text.startsWith(scheme, Qt::CaseInsensitive)) return true;
  }
  return false;
}

// The text as an absolute path: a link's "\" read as "/", relative to
// `currentDirectory`, and ".", ".." and doubled separators resolved by the
// text alone. A listed name stays one name (its "\" bytes are no separator).
Text LocalPath(const Text& text, const Text& currentDirectory) {
  Text path = ToSystemSeparators(text);
  if (path.empty() || path.front() != u'/') path = currentDirectory + u'/' + path;
  path = AbsolutePath(path);
  if (path.size() > 1 && path.back() == u'/') path.pop_back();
  return path;
}

// A file URL of the path's exact bytes, percent-encoded, so that a name
// that is not UTF-8, or that holds a "\", reaches the program that opens it
// unchanged.
QUrl FileUrl(const Text& path) {
  const std::optional<std::string> bytes = posix::NativePath(path);
  if (!bytes || bytes->find('\0') != std::string::npos) return {};
  const QByteArray encoded = QByteArray::fromStdString(*bytes).toPercentEncoding("/");
  return QUrl::fromEncoded(QByteArrayLiteral("file://") + encoded, QUrl::StrictMode);
}

}  // namespace

QUrl DesktopUrlFor(const Text& verb, const Text& file, const Text& currentDirectory) {
  const Text text = Unquoted(file);
  if (text.empty()) return {};
  if (verb == u"explore") {
    const Text folder = LocalPath(text, currentDirectory);
    return FolderIsPresent(folder) ? FileUrl(folder) : QUrl();
  }
  if (verb != u"OPEN") return {};
  if (const QString address = ToQString(text); HasUrlScheme(address)) {
    QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
  }
  const Text path = LocalPath(text, currentDirectory);
  return FileIsPresent(path) || FolderIsPresent(path) ? FileUrl(path) : QUrl();
}

}  // namespace hlc
