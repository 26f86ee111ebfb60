#include "app/program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// The notices are compiled into the window library; a static library's
// resources must be registered by hand.
static void RegisterLicences() { Q_INIT_RESOURCE(licenses); }

namespace hlc {
namespace {

// The notices by their file names in the packages, as the user reads them.
QString LicenceTitle(const QString& fileName) {
  const QString name = QFileInfo(fileName).completeBaseName();
  if (name == QLatin1String("qt6-base")) return QStringLiteral("Qt 6");
  if (name == QLatin1String("libxml2")) return QStringLiteral("libxml2");
  if (name == QLatin1String("libcurl")) return QStringLiteral("libcurl");
  if (name == QLatin1String("gcc")) return QStringLiteral("GCC の実行時ライブラリ");
  if (name == QLatin1String("gcc-mingw-w64")) return QStringLiteral("GCC の実行時ライブラリ");
  if (name == QLatin1String("mingw-w64")) return QStringLiteral("mingw-w64 の実行時ライブラリ");
  return name;
}

}  // namespace

QString ProgramVersion() { return QStringLiteral(HLC_VERSION); }

QString ReadMePath() { return ReadMePathFor(QCoreApplication::applicationDirPath()); }

QString ReadMePathFor(const QString& programFolder) {
  const QString name = QStringLiteral("README-ja.txt");
  const QDir program(programFolder);
  // Beside the program first (the Windows package and the build tree), then
  // where the Debian package puts documentation, below the same prefix.
  const QStringList candidates = {
      program.filePath(name),
      program.filePath(QStringLiteral("../share/doc/htmllinkcheck/") + name),
  };
  for (const QString& candidate : candidates) {
    if (QFileInfo(candidate).isFile()) return QDir::cleanPath(candidate);
  }
  return {};
}

std::vector<LicenceText> Licences() {
  RegisterLicences();
  std::vector<LicenceText> licences;
  const QDir folder(QStringLiteral(":/licenses"));
  for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    licences.push_back({LicenceTitle(name), QString::fromUtf8(file.readAll())});
  }
  return licences;
}

}  // namespace hlc
