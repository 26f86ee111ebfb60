// A list control of texts, as the window's lists (and the file lists built on
// it) behave: a model behind a view, so that a list of 100,000 rows shows at
// once; entries, selection and the item index reported as the handlers expect.
#pragma once

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QFont>
#include <QListView>

#include "analysis/link_check.h"
#include "platform/text.h"

namespace hlc {

class TextListModel : public QAbstractListModel {
 public:
  explicit TextListModel(QObject* parent);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const std::vector<Text>& Items() const { return items_; }
  void SetItems(std::vector<Text> items);

 private:
  std::vector<Text> items_;
};

class ListBox : public QListView {
  Q_OBJECT

 public:
  /// Extended selection (click, Ctrl+click, Shift+click) when `multiSelect`,
  /// otherwise one selected entry at most.
  ListBox(bool multiSelect, int itemHeight, QWidget* parent);

  int Count() const;
  /// Entry `index`; outside the list, the list-index error.
  const Text& Item(int index) const;
  /// Whether entry `index` is selected; outside the list, the list-index error.
  bool Selected(int index) const;
  const std::vector<Text>& Items() const { return model_->Items(); }
  /// Every entry with its selected state, in list order.
  std::vector<PageItem> ItemsWithSelection() const;

  /// A multi-selection list reports the entry that holds the caret, selected
  /// or not; a single-selection list its selected entry; -1 for none.
  int ItemIndex() const;

  /// Replaces every entry; the selection is lost and, in a multi-selection
  /// list, the caret goes to the first entry.
  void SetItems(std::vector<Text> items);
  void Clear();
  void SelectAll();

  /// The width in pixels of the widest entry in `font`, measured once per
  /// list of entries.
  int WidestTextWidth(const QFont& font) const;

 signals:
  /// A double-click anywhere on the list, on an entry or not.
  void DblClick();

 protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  /// A tooltip on an entry that does not show whole gives its whole text.
  bool viewportEvent(QEvent* event) override;

 private:
  struct Widest {
    QFont font;
    int width;
  };

  TextListModel* model_;
  bool multiSelect_;
  mutable std::optional<Widest> widest_;
};

}  // namespace hlc
