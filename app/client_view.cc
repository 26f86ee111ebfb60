#include "app/client_view.h"

#include <algorithm>
#include <cstdlib>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace hlc {
namespace {

// The least scrolling that shows the span from `start` of `length`, or its
// beginning where it is longer than the view: a list's first entries, with
// its caption just above.
void ScrollToSpan(QScrollBar* bar, int start, int length, int view) {
  if (length >= view || start < bar->value()) {
    bar->setValue(start);
  } else if (start + length > bar->value() + view) {
    bar->setValue(start + length - view);
  }
}

}  // namespace

QSize FittedClientSize(QSize layout, QSize room, QSize scrollBars) {
  bool across = layout.width() > room.width();
  bool down = layout.height() > room.height();
  // A bar in one direction takes room from the other.
  if (across && !down) down = layout.height() + scrollBars.height() > room.height();
  if (down && !across) across = layout.width() + scrollBars.width() > room.width();
  return {std::min(room.width(), layout.width() + (down ? scrollBars.width() : 0)),
          std::min(room.height(), layout.height() + (across ? scrollBars.height() : 0))};
}

ClientView::ClientView(QSize layout, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setFocusPolicy(Qt::NoFocus);  // the controls take the focus, not the view
  setWidgetResizable(true);
  auto* client = new QWidget;
  client->setObjectName(QStringLiteral("Client"));
  client->setMinimumSize(layout);
  client->installEventFilter(this);
  setWidget(client);
}

QSize ClientView::ScrollBarExtent() const {
  return {verticalScrollBar()->sizeHint().width(), horizontalScrollBar()->sizeHint().height()};
}

void ClientView::BringIntoView(QWidget* control) {
  const QRect bounds(control->mapTo(widget(), QPoint(0, 0)), control->size());
  ScrollToSpan(horizontalScrollBar(), bounds.left(), bounds.width(), viewport()->width());
  ScrollToSpan(verticalScrollBar(), bounds.top(), bounds.height(), viewport()->height());
}

// The focus itself brings its control into view (see FollowFocus); the
// scroll area's own way would show no more than a text field's cursor.
bool ClientView::focusNextPrevChild(bool next) { return QWidget::focusNextPrevChild(next); }

void ClientView::wheelEvent(QWheelEvent* event) {
  // With nothing to scroll down, the wheel scrolls sideways.
  const QPoint delta = event->angleDelta();
  if (verticalScrollBar()->maximum() == 0 && std::abs(delta.y()) >= std::abs(delta.x())) {
    QCoreApplication::sendEvent(horizontalScrollBar(), event);
    return;
  }
  QScrollArea::wheelEvent(event);
}

bool ClientView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget()) {
    if (event->type() == QEvent::Resize) emit ClientResized();
    if (event->type() == QEvent::ChildAdded) {
      QObject* child = static_cast<QChildEvent*>(event)->child();
      if (child->isWidgetType()) child->installEventFilter(this);
    }
    if (Drags(event)) return true;
  } else if (event->type() == QEvent::FocusIn) {
    FollowFocus(static_cast<QWidget*>(watched), static_cast<QFocusEvent*>(event)->reason());
  }
  return QScrollArea::eventFilter(watched, event);
}

void ClientView::FollowFocus(QWidget* control, Qt::FocusReason reason) {
  // A click lands on a part already in view; a window that comes back to the
  // front keeps the place that the user scrolled to.
  switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      BringIntoView(control);
      break;
    default:
      break;
  }
}

// Dragging the background (or a label) moves the view like a sheet of paper.
bool ClientView::Drags(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      dragging_ = true;
      dragStart_ = mouse->globalPosition().toPoint();
      scrollAtDragStart_ = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
      if (horizontalScrollBar()->maximum() > 0 || verticalScrollBar()->maximum() > 0) {
        widget()->setCursor(Qt::ClosedHandCursor);
      }
      return true;
    }
    case QEvent::MouseMove: {
      if (!dragging_) return false;
      const QPoint moved =
          static_cast<QMouseEvent*>(event)->globalPosition().toPoint() - dragStart_;
      horizontalScrollBar()->setValue(scrollAtDragStart_.x() - moved.x());
      verticalScrollBar()->setValue(scrollAtDragStart_.y() - moved.y());
      return true;
    }
    case QEvent::MouseButtonRelease:
      if (!dragging_ || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      dragging_ = false;
      widget()->unsetCursor();
      return true;
    default:
      return false;
  }
}

}  // namespace hlc
