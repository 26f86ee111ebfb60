// The lists of a site report as item models for the report window's views:
// each reads the report it shares, row by row, so that a site of tens of
// thousands of pages fills a view at once. Rows of the first level are the
// report's entries; a missing target and a warning group have the pages and
// lines that name them as rows below.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QAbstractItemModel>

#include "external/external_links.h"
#include "platform/text.h"
#include "site_check/site_check.h"

namespace hlc {

/// What a double-click on a row opens: a page with the desktop's default
/// program, or the folder that holds a target. Top-relative, "/" between
/// levels.
struct RowOpening {
  Text path;
  bool folderOfIt = false;
};

/// The role that the views sort by: numbers as numbers.
inline constexpr int kSortRole = Qt::UserRole + 1;

class SiteReportModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  explicit SiteReportModel(QObject* parent = nullptr) : QAbstractItemModel(parent) {}

  /// The report that the rows come from; null empties the model.
  void SetReport(std::shared_ptr<const SiteReport> report);
  const SiteReport* Report() const { return report_.get(); }
  /// The number of the report's entries, for the tab's title.
  int EntryCount() const { return report_ ? Entries() : 0; }
  /// What the row at `index` opens, if anything.
  virtual std::optional<RowOpening> Opening(const QModelIndex& index) const = 0;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 protected:
  virtual int Entries() const = 0;
  virtual int Uses(int /*entry*/) const { return 0; }
  virtual QStringList Headers() const = 0;
  /// The cell of entry `entry`, or of its use `use` when `use` >= 0.
  virtual QVariant Cell(int entry, int use, int column, int role) const = 0;
  /// The entry of a first-level index, and the use of a second-level one.
  static int EntryOf(const QModelIndex& index);
  static int UseOf(const QModelIndex& index);

  std::shared_ptr<const SiteReport> report_;
};

/// 見つからないリンク先: each target once, with the pages and lines.
class MissingTargetsModel : public SiteReportModel {
  Q_OBJECT

 public:
  using SiteReportModel::SiteReportModel;
  std::optional<RowOpening> Opening(const QModelIndex& index) const override;

 protected:
  int Entries() const override;
  int Uses(int entry) const override;
  QStringList Headers() const override;
  QVariant Cell(int entry, int use, int column, int role) const override;
};

/// 使われていないファイル: with a check box each (none checked at first),
/// the folder and the size.
class UnreferencedFilesModel : public SiteReportModel {
  Q_OBJECT

 public:
  using SiteReportModel::SiteReportModel;
  /// Sizes of the report's unreferenced files in its order; -1 for a file
  /// that could not be measured.
  void SetSizes(std::vector<long long> sizes);
  /// The checked files, in the report's order.
  std::vector<Text> Checked() const;
  void SetChecked(int entry, bool checked);
  std::optional<RowOpening> Opening(const QModelIndex& index) const override;

  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 protected:
  int Entries() const override;
  QStringList Headers() const override;
  QVariant Cell(int entry, int use, int column, int role) const override;

 private:
  std::vector<long long> sizes_;
  std::vector<bool> checked_;
};

/// どこからもリンクされていないページ.
class UnlinkedPagesModel : public SiteReportModel {
  Q_OBJECT

 public:
  using SiteReportModel::SiteReportModel;
  std::optional<RowOpening> Opening(const QModelIndex& index) const override;

 protected:
  int Entries() const override;
  QStringList Headers() const override;
  QVariant Cell(int entry, int use, int column, int role) const override;
};

/// サーバーから見た警告: grouped by kind and target, with the places.
class ServerWarningsModel : public SiteReportModel {
  Q_OBJECT

 public:
  using SiteReportModel::SiteReportModel;
  std::optional<RowOpening> Opening(const QModelIndex& index) const override;

 protected:
  int Entries() const override;
  int Uses(int entry) const override;
  QStringList Headers() const override;
  QVariant Cell(int entry, int use, int column, int role) const override;
};

/// The folders and pages that could not be read, with why.
class ReadErrorsModel : public SiteReportModel {
  Q_OBJECT

 public:
  using SiteReportModel::SiteReportModel;
  std::optional<RowOpening> Opening(const QModelIndex&) const override { return std::nullopt; }

 protected:
  int Entries() const override;
  QStringList Headers() const override;
  QVariant Cell(int entry, int use, int column, int role) const override;
};

/// 外部リンク: each target once with what became of it, and the pages and
/// lines that name it below. Empty until a check of them is given.
class ExternalLinksModel : public SiteReportModel {
  Q_OBJECT

 public:
  using SiteReportModel::SiteReportModel;
  /// The checked links that the rows come from; null: none checked.
  void SetExternal(std::shared_ptr<const external::ExternalReport> external);
  const external::ExternalReport* External() const { return external_.get(); }
  std::optional<RowOpening> Opening(const QModelIndex& index) const override;

 protected:
  int Entries() const override;
  int Uses(int entry) const override;
  QStringList Headers() const override;
  QVariant Cell(int entry, int use, int column, int role) const override;

 private:
  std::shared_ptr<const external::ExternalReport> external_;
};

/// What became of a link to another site, as the user reads it.
QString ExternalStatusName(external::LinkStatus status);
/// Why, in a few words: the answer's status, the new address, the reason.
QString ExternalDetail(const external::LinkResult& result);

/// A warning kind as the user reads it.
QString WarningKindName(WarningKind kind);

/// The folder part and the name part of a top-relative path ("" for the
/// top's own files).
Text FolderPart(const Text& path);
Text NamePart(const Text& path);

}  // namespace hlc
