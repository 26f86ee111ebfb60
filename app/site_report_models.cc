/*
 * Presents the findings of a site check to Qt's views as trees of at most two levels: an entry,
 * and below it the places that use it. The shared base does the index arithmetic and the checks
 * for a missing report, then asks the derived model for its counts, headers and cells. A view's
 * call thus runs through rowCount, index and data to Cell, which can use the report without
 * testing it again. The models share the report as read-only data, and a new one goes in between
 * the begin and end of a model reset. Opening turns a row into the page or folder that a
 * double-click should show.
 */
#include "app/site_report_models.h"

#include <algorithm>

#include <QDir>
#include <QLocale>

#include "app/qt_text.h"

namespace hlc {
namespace {

// A first-level index carries 0; one below an entry carries the entry + 1.
constexpr quintptr kFirstLevel = 0;

QVariant Shown(const Text& text) { return ShownQString(text); }

// A negative size stands for a file that could not be measured and shows as "?". The Japanese
// locale groups the digits, so 1234 becomes "1,234 バイト".
QVariant SizeText(long long bytes) {
  if (bytes < 0) return QStringLiteral("?");
  return QLocale(QLocale::Japanese).toString(bytes) + QStringLiteral(" バイト");
}

}  // namespace

// Cuts at the last slash and drops it: "sub/img/a.gif" gives "sub/img", while "index.htm" has no
// slash and gives the empty text.
Text FolderPart(const Text& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == Text::npos ? Text() : path.substr(0, slash);
}

// The counterpart of FolderPart: "sub/img/a.gif" gives "a.gif", and a path without a slash comes
// back whole.
Text NamePart(const Text& path) {
  const std::size_t slash = path.rfind(u'/');
  return slash == Text::npos ? path : path.substr(slash + 1);
}

// The leading digit belongs to the text because the warnings model hands the same text to the sort
// role; sorted as text, the kinds then follow these numbers instead of their Japanese wording.
QString WarningKindName(WarningKind kind) {
  switch (kind) {
    case WarningKind::kMissingOnServer:
      return QStringLiteral("1 サーバーに無い");
    case WarningKind::kLocalPath:
      return QStringLiteral("2 自分のパソコンでしか通じない");
    case WarningKind::kMissingFragment:
      return QStringLiteral("3 ページ内の位置が無い");
    case WarningKind::kNotReadByCheck:
      return QStringLiteral("4 リンク調査が読まないリンク");
    case WarningKind::kCharset:
      return QStringLiteral("5 文字コードの宣言が違う");
    case WarningKind::kExternal:
      return QStringLiteral("6 外部へのリンク");
    case WarningKind::kUnreadable:
      return QStringLiteral("7 読めなかった");
  }
  // Reached by a value that has no case above; it shows as its bare number.
  return QString::number(static_cast<int>(kind));
}

// --- The shared tree ------------------------------------------------------

void SiteReportModel::SetReport(std::shared_ptr<const SiteReport> report) {
  // The reset tells the views to drop the indexes they hold, which carry entry numbers of the old
  // report. Check marks and sizes of UnreferencedFilesModel go by entry number too and are not
  // touched here, so SetSizes has to follow.
  beginResetModel();
  report_ = std::move(report);
  endResetModel();
}

// Undoes the numbering of index(): a row below entry 4 carries 5 and gives 4 here, whatever its
// own row is. A first-level index carries no entry, as its row is the entry.
int SiteReportModel::EntryOf(const QModelIndex& index) {
  return index.internalId() == kFirstLevel ? index.row()
                                            : static_cast<int>(index.internalId() - 1);
}

int SiteReportModel::UseOf(const QModelIndex& index) {
  return index.internalId() == kFirstLevel ? -1 : index.row();
}

// hasIndex tests the row and column against rowCount and columnCount, so a place out of range
// gives an invalid index. A second-level parent has no rows and is refused there too, which is why
// parent.row() below is an entry number.
QModelIndex SiteReportModel::index(int row, int column, const QModelIndex& parent) const {
  if (!hasIndex(row, column, parent)) return {};
  if (!parent.isValid()) return createIndex(row, column, kFirstLevel);
  // The + 1 keeps the rows below entry 0 apart from the first level, which carries 0.
  return createIndex(row, column, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex SiteReportModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kFirstLevel) return {};
  // The parent is given in column 0, the one column that rowCount grants rows to; the entry number
  // is both its row and all that is needed to rebuild it.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kFirstLevel);
}

int SiteReportModel::rowCount(const QModelIndex& parent) const {
  // This test stands before the virtual calls because the derived counts dereference the report.
  // It holds for the external links as well: their rows appear once a report is set, not with
  // SetExternal alone.
  if (!report_) return 0;
  if (!parent.isValid()) return Entries();
  // The tree ends at the second level, and Qt's convention puts children below column 0 only.
  if (parent.internalId() != kFirstLevel || parent.column() != 0) return 0;
  return Uses(parent.row());
}

int SiteReportModel::columnCount(const QModelIndex&) const {
  return static_cast<int>(Headers().size());
}

// Guards the Cell methods, which index straight into the report's lists; a tooltip request reaches
// them as a display request.
QVariant SiteReportModel::data(const QModelIndex& index, int role) const {
  if (!report_ || !index.isValid()) return {};
  if (role == Qt::ToolTipRole) role = Qt::DisplayRole;  // a long name shown whole
  return Cell(EntryOf(index), UseOf(index), index.column(), role);
}

QVariant SiteReportModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // value() gives an empty string for a section past the last header, where operator[] would
  // assert or read out of bounds.
  return Headers().value(section);
}

// --- 見つからないリンク先 ----------------------------------------------------

int MissingTargetsModel::Entries() const {
  return static_cast<int>(report_->missingTargets.size());
}

int MissingTargetsModel::Uses(int entry) const {
  return static_cast<int>(report_->missingTargets[entry].uses.size());
}

QStringList MissingTargetsModel::Headers() const {
  return {QStringLiteral("リンク先 / リンク元のページ"), QStringLiteral("件数 / 行")};
}

// Counts and line numbers go out as integers, not as text, so that the sort role puts 9 before 10.
// A negative `use` means the entry's own row.
QVariant MissingTargetsModel::Cell(int entry, int use, int column, int role) const {
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  const SiteMissingTarget& target = report_->missingTargets[entry];
  if (use < 0) {
    if (column == 0) return Shown(target.target);
    return static_cast<int>(target.uses.size());
  }
  const SiteLinkUse& place = target.uses[use];
  if (column == 0) return Shown(place.page);
  return place.line;
}

// A target that is missing cannot be opened itself, so its row asks for the folder of it; a page
// below it is opened as a page.
std::optional<RowOpening> MissingTargetsModel::Opening(const QModelIndex& index) const {
  if (!report_ || !index.isValid()) return std::nullopt;
  const SiteMissingTarget& target = report_->missingTargets[EntryOf(index)];
  if (UseOf(index) < 0) return RowOpening{target.target, true};
  return RowOpening{target.uses[UseOf(index)].page, false};
}

// --- 使われていないファイル --------------------------------------------------

void UnreferencedFilesModel::SetSizes(std::vector<long long> sizes) {
  // To be called after SetReport, since the new check marks are counted from the report now set.
  // Every mark is cleared, as an old one would now point at another file.
  beginResetModel();
  sizes_ = std::move(sizes);
  checked_.assign(report_ ? report_->unreferencedFiles.size() : 0, false);
  endResetModel();
}

std::vector<Text> UnreferencedFilesModel::Checked() const {
  std::vector<Text> files;
  if (!report_) return files;
  // Runs over the marks and not over the files: before the first SetSizes or setData there are no
  // marks, and the result is empty.
  for (std::size_t i = 0; i < checked_.size(); ++i) {
    if (checked_[i]) files.push_back(report_->unreferencedFiles[i]);
  }
  return files;
}

// Goes through setData so that views hear of the change. An entry out of range gives an invalid
// index, which setData refuses.
void UnreferencedFilesModel::SetChecked(int entry, bool checked) {
  setData(index(entry, 0), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int UnreferencedFilesModel::Entries() const {
  return static_cast<int>(report_->unreferencedFiles.size());
}

QStringList UnreferencedFilesModel::Headers() const {
  return {QStringLiteral("ファイル"), QStringLiteral("フォルダ"), QStringLiteral("大きさ")};
}

Qt::ItemFlags UnreferencedFilesModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags flags = SiteReportModel::flags(index);
  if (index.isValid() && index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

bool UnreferencedFilesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  // The row is the entry here, because this model has no rows below its entries.
  const std::size_t entry = static_cast<std::size_t>(index.row());
  // Makes room for the marks when SetSizes has not been called for this report; the added ones are
  // unchecked.
  if (entry >= checked_.size()) checked_.resize(report_->unreferencedFiles.size(), false);
  checked_[entry] = value.value<Qt::CheckState>() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

QVariant UnreferencedFilesModel::Cell(int entry, int, int column, int role) const {
  const Text& file = report_->unreferencedFiles[entry];
  // Files beyond the given sizes count as unmeasured, so the list can be shown before SetSizes.
  const long long size =
      static_cast<std::size_t>(entry) < sizes_.size() ? sizes_[entry] : -1;
  // Answered before the role test below, which would turn the check state away and leave the rows
  // without boxes.
  if (role == Qt::CheckStateRole && column == 0) {
    const bool checked = static_cast<std::size_t>(entry) < checked_.size() && checked_[entry];
    return checked ? Qt::Checked : Qt::Unchecked;
  }
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  switch (column) {
    case 0:
      return Shown(NamePart(file));
    case 1:
      return Shown(FolderPart(file));
    default:
      // The sort role gets the bare number: as text, "1,200 バイト" would come before "900 バイト". An
      // unmeasured file sorts as -1, ahead of an empty one.
      return role == kSortRole ? QVariant(size) : SizeText(size);
  }
}

std::optional<RowOpening> UnreferencedFilesModel::Opening(const QModelIndex& index) const {
  if (!report_ || !index.isValid()) return std::nullopt;
  return RowOpening{report_->unreferencedFiles[EntryOf(index)], true};
}

// --- どこからもリンクされていないページ --------------------------------------

int UnlinkedPagesModel::Entries() const {
  return static_cast<int>(report_->unlinkedPages.size());
}

QStringList UnlinkedPagesModel::Headers() const {
  return {QStringLiteral("ページ"), QStringLiteral("フォルダ")};
}

QVariant UnlinkedPagesModel::Cell(int entry, int, int column, int role) const {
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  const Text& page = report_->unlinkedPages[entry];
  return Shown(column == 0 ? NamePart(page) : FolderPart(page));
}

std::optional<RowOpening> UnlinkedPagesModel::Opening(const QModelIndex& index) const {
  if (!report_ || !index.isValid()) return std::nullopt;
  // The page exists, so it is opened itself and not its folder.
  return RowOpening{report_->unlinkedPages[EntryOf(index)], false};
}

// --- サーバーから見た警告 ----------------------------------------------------

int ServerWarningsModel::Entries() const {
  return static_cast<int>(report_->serverWarnings.size());
}

int ServerWarningsModel::Uses(int entry) const {
  return static_cast<int>(report_->serverWarnings[entry].uses.size());
}

QStringList ServerWarningsModel::Headers() const {
  return {QStringLiteral("種類 / ページ"), QStringLiteral("リンク先 / 行"),
          QStringLiteral("詳しく"), QStringLiteral("件数")};
}

QVariant ServerWarningsModel::Cell(int entry, int use, int column, int role) const {
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  const SiteWarningGroup& group = report_->serverWarnings[entry];
  if (use < 0) {
    switch (column) {
      case 0:
        return WarningKindName(group.kind);
      case 1:
        return Shown(group.target);
      case 2:
        return Shown(group.detail);
      default:
        return static_cast<int>(group.uses.size());
    }
  }
  const SiteLinkUse& place = group.uses[use];
  if (column == 0) return Shown(place.page);
  if (column == 1) return place.line;
  // Rows below a group have no detail and no count of their own, since both belong to the group.
  return {};
}

std::optional<RowOpening> ServerWarningsModel::Opening(const QModelIndex& index) const {
  if (!report_ || !index.isValid()) return std::nullopt;
  const SiteWarningGroup& group = report_->serverWarnings[EntryOf(index)];
  if (UseOf(index) >= 0) return RowOpening{group.uses[UseOf(index)].page, false};
  // A target as written, from the folder of the first page that names it;
  // an external address, a path of another computer or one from the
  // server's root has no folder of the site to show.
  if (group.uses.empty() || (group.kind != WarningKind::kMissingOnServer &&
                             group.kind != WarningKind::kMissingFragment)) {
    return std::nullopt;
  }
  QString target = ToQString(group.target);
  // Cuts at whichever of "#" and "?" comes first, an absent one counting as the full length.
  // "a.cgi?x#y" has them at 5 and 7 and becomes "a.cgi".
  target.truncate(std::min(target.indexOf('#') < 0 ? target.size() : target.indexOf('#'),
                           target.indexOf('?') < 0 ? target.size() : target.indexOf('?')));
  if (target.startsWith('/') || target.contains('\\') || target.contains(':')) return std::nullopt;
  const QString folder = ToQString(FolderPart(group.uses.front().page));
  // For "../img/gone.gif" on page "sub/a.htm" this cleans "sub/../img/gone.gif" to "img/gone.gif".
  // A page at the top has an empty folder, and joining it with "/" would make the path absolute.
  const QString path = QDir::cleanPath(folder.isEmpty() ? target : folder + '/' + target);
  // A ".." still in front after cleaning leads above the site's top. A bare "#name" on a page at
  // the top leaves nothing at all.
  if (path.isEmpty() || path.startsWith(QLatin1String(".."))) return std::nullopt;
  return RowOpening{ToText(path), true};
}

// --- 読めなかったもの ------------------------------------------------------

int ReadErrorsModel::Entries() const { return static_cast<int>(report_->errors.size()); }

QStringList ReadErrorsModel::Headers() const { return {QStringLiteral("読めなかったもの")}; }

QVariant ReadErrorsModel::Cell(int entry, int, int, int role) const {
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  return Shown(report_->errors[entry]);
}

// --- 外部リンク ------------------------------------------------------------

QString ExternalStatusName(external::LinkStatus status) {
  using external::LinkStatus;
  switch (status) {
    case LinkStatus::kBroken:
      return QStringLiteral("1 壊れている");
    case LinkStatus::kMoved:
      return QStringLiteral("2 移転した");
    case LinkStatus::kUnreachable:
      return QStringLiteral("3 つながらない");
    case LinkStatus::kSlow:
      return QStringLiteral("4 応答が遅い");
    case LinkStatus::kFragmentMissing:
      return QStringLiteral("5 ページ内の位置が無い");
    case LinkStatus::kUnchecked:
      return QStringLiteral("6 確かめていない");
    case LinkStatus::kNotFetched:
      return QStringLiteral("7 ウェブのアドレスではない");
    case LinkStatus::kOk:
      return QStringLiteral("8 問題なし");
  }
  return QString::number(static_cast<int>(status));
}

// Builds the text in a fixed order: the reason, the new address of a moved link, then the note
// that the result is from an earlier check.
QString ExternalDetail(const external::LinkResult& result) {
  QString detail = ShownQString(result.detail);
  // The new address, unless the reason names it already.
  if (result.status == external::LinkStatus::kMoved && !result.newAddress.empty() &&
      !detail.contains(ShownQString(result.newAddress))) {
    const QString moved = QStringLiteral("新しいアドレス: ") + ShownQString(result.newAddress);
    detail = detail.isEmpty() ? moved : detail + QStringLiteral(" ") + moved;
  }
  if (result.fromCache) detail += QStringLiteral(" (前回の結果)");
  // With no reason the cache note would begin with its own space; trimming takes it off.
  return detail.trimmed();
}

void ExternalLinksModel::SetExternal(std::shared_ptr<const external::ExternalReport> external) {
  beginResetModel();
  external_ = std::move(external);
  endResetModel();
}

int ExternalLinksModel::Entries() const {
  // The base tests report_ and knows nothing of external_, so the null test has to be here. With
  // no entries, Uses and Cell are not reached for a null external_.
  return external_ ? static_cast<int>(external_->links.size()) : 0;
}

int ExternalLinksModel::Uses(int entry) const {
  return static_cast<int>(external_->links[entry].uses.size());
}

QStringList ExternalLinksModel::Headers() const {
  return {QStringLiteral("リンク先 / リンク元のページ"), QStringLiteral("結果"),
          QStringLiteral("状態コード"), QStringLiteral("詳しく"), QStringLiteral("件数 / 行")};
}

QVariant ExternalLinksModel::Cell(int entry, int use, int column, int role) const {
  if (role != Qt::DisplayRole && role != kSortRole) return {};
  const external::ExternalLink& link = external_->links[entry];
  if (use < 0) {
    switch (column) {
      case 0:
        return Shown(link.target);
      case 1:
        return ExternalStatusName(link.result.status);
      case 2:
        // 0 means that no status code was received. It shows as blank but sorts as the number 0,
        // which keeps the whole column numeric for sorting.
        if (link.result.httpStatus == 0) return role == kSortRole ? QVariant(0) : QVariant(QString());
        return static_cast<int>(link.result.httpStatus);
      case 3:
        return ExternalDetail(link.result);
      default:
        return static_cast<int>(link.uses.size());
    }
  }
  const WarningUse& place = link.uses[use];
  if (column == 0) return Shown(place.page);
  if (column == 4) return place.line;
  return QString();
}

std::optional<RowOpening> ExternalLinksModel::Opening(const QModelIndex& index) const {
  // A target row opens nothing, as its target lies outside the site; the pages below it open as
  // usual.
  if (!external_ || !index.isValid() || UseOf(index) < 0) return std::nullopt;
  return RowOpening{external_->links[EntryOf(index)].uses[UseOf(index)].page, false};
}

}  // namespace hlc
