// The window's client area as a scrolled view of a fixed layout. Where the
// window holds the layout the view shows all of it without a scroll bar, and
// a larger window stretches the client; where it does not, scroll bars appear
// in the direction that needs them, and the wheel, dragging the background and
// the keyboard focus bring hidden controls into view. The client never gets
// smaller than the layout, so the controls never overlap.
#pragma once

#include <QPoint>
#include <QScrollArea>
#include <QSize>

namespace hlc {

/// The client size of a window that shows a layout of size `layout` in
/// `room` (the screen's available area less the window's frame): the layout
/// itself where it fits, otherwise what the room holds of it plus the scroll
/// bars that it then needs (`scrollBars`: the width of a vertical bar, the
/// height of a horizontal one).
QSize FittedClientSize(QSize layout, QSize room, QSize scrollBars);

class ClientView : public QScrollArea {
  Q_OBJECT

 public:
  ClientView(QSize layout, QWidget* parent);

  /// The parent of the controls; its coordinates are the layout's.
  QWidget* Client() const { return widget(); }
  /// The width of the vertical scroll bar and the height of the horizontal.
  QSize ScrollBarExtent() const;
  /// Scrolls as little as shows all of `control`, a descendant of Client(),
  /// or as much of it from its top left corner as the view holds.
  void BringIntoView(QWidget* control);

 signals:
  void ClientResized();

 protected:
  bool focusNextPrevChild(bool next) override;
  void wheelEvent(QWheelEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FollowFocus(QWidget* control, Qt::FocusReason reason);
  bool Drags(QEvent* event);

  bool dragging_ = false;
  QPoint dragStart_;
  QPoint scrollAtDragStart_;
};

}  // namespace hlc
