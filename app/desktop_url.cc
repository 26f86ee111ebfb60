#include "app/desktop_url.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "app/qt_text.h"
#include "platform/file_system.h"

namespace hlc {
namespace {

QString Unquoted(const Text& file) {
  QString text = ToQString(file);
  if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) {
    text = text.mid(1, text.size() - 2);
  }
  return text;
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

QString LocalPath(const QString& text, const Text& currentDirectory) {
  QString path = ToQString(ToSystemSeparators(ToText(text)));
  if (QDir::isRelativePath(path)) path = ToQString(currentDirectory) + u'/' + path;
  return QDir::cleanPath(path);
}

}  // namespace

QUrl DesktopUrlFor(const Text& verb, const Text& file, const Text& currentDirectory) {
  QString text = Unquoted(file);
  if (text.isEmpty()) return {};
  if (verb == u"explore") {
    QString folder = LocalPath(text, currentDirectory);
    return QFileInfo(folder).isDir() ? QUrl::fromLocalFile(folder) : QUrl();
  }
  if (verb != u"OPEN") return {};
  if (HasUrlScheme(text)) {
    QUrl url(text, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
  }
  QString path = LocalPath(text, currentDirectory);
  return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

}  // namespace hlc
