#include "app/busy_step.h"

#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDropEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace hlc {
namespace {

// Short enough that the window follows a drag of another window over it
// without a visible lag, long enough that asking the event loop costs
// nothing measurable beside the pages.
constexpr int kEventIntervalMs = 20;

// Input that waits for the step's end, with the object it was meant for.
struct HeldEvent {
  QPointer<QObject> receiver;
  std::unique_ptr<QEvent> event;
};

class InputHold;

struct StepState {
  int steps = 0;    // steps under way, nested ones included
  int holding = 0;  // above 0: input is held
  BusyStep* current = nullptr;
  bool closeAsked = false;
  QPointer<QWidget> closing;
  std::vector<HeldEvent> held;
  // Held input posted again and not delivered yet: held again if a step
  // holds input by the time it comes.
  std::unordered_set<const QEvent*> reposted;
  InputHold* filter = nullptr;
  int interval = kEventIntervalMs;
};

StepState& State() {
  static StepState state;
  return state;
}

bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// Whether a modal box is open and `receiver` is not in it: the input that
// held input posted again skips the modality that stops the system's own.
bool BehindModalBox(QObject* receiver) {
  QWidget* box = QApplication::activeModalWidget();
  if (box == nullptr) return false;
  if (auto* widget = qobject_cast<QWidget*>(receiver)) {
    return widget->window() != box && !box->isAncestorOf(widget);
  }
  if (auto* window = qobject_cast<QWindow*>(receiver)) return window != box->windowHandle();
  return false;
}

// Installed on the application once, for good: it lets everything through
// while no step holds input (but for held input that a modal box shuts
// out).
class InputHold : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    StepState& state = State();
    if (state.holding == 0) {
      if (!state.reposted.empty() && IsUserInput(event->type()) && state.reposted.erase(event) &&
          BehindModalBox(watched)) {
        return true;  // as the box's modality drops the same input from the system
      }
      return QObject::eventFilter(watched, event);
    }
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        // A drag waits for its answer: it cannot be kept for later.
        static_cast<QDropEvent*>(event)->ignore();
        return true;
      case QEvent::ShortcutOverride:
        // Taken as the window's own key: no shortcut acts now, and the key
        // press that follows is held.
        event->accept();
        return true;
      case QEvent::Shortcut:
        return true;
      default:
        break;
    }
    if (!IsUserInput(event->type()) ||
        (!event->spontaneous() && state.reposted.erase(event) == 0)) {
      return QObject::eventFilter(watched, event);
    }
    state.held.push_back({watched, std::unique_ptr<QEvent>(event->clone())});
    return true;
  }
};

// The held input back into the event queue, in the order it came.
void ReleaseHeld() {
  std::vector<HeldEvent> held = std::exchange(State().held, {});
  for (HeldEvent& entry : held) {
    if (!entry.receiver) continue;
    State().reposted.insert(entry.event.get());
    QCoreApplication::postEvent(entry.receiver, entry.event.release());
  }
}

}  // namespace

BusyStep::BusyStep(QWidget* window) : window_(window) {
  StepState& state = State();
  if (state.filter == nullptr) {
    state.filter = new InputHold(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(state.filter);
  }
  outer_ = state.current;
  state.current = this;
  ++state.steps;
  holding_ = state.holding;
  state.holding = 1;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  sinceEvents_.start();
}

BusyStep::~BusyStep() {
  StepState& state = State();
  QGuiApplication::restoreOverrideCursor();
  state.current = outer_;
  state.holding = holding_;
  if (--state.steps > 0) {
    // Inside a point of the step around it where input runs.
    if (state.holding == 0 && !state.closeAsked) ReleaseHeld();
    return;
  }
  if (!state.closeAsked) {
    ReleaseHeld();
    return;
  }
  // Nothing that was meant for a window that goes runs after all.
  state.held.clear();
  state.reposted.clear();
  state.closeAsked = false;
  const QPointer<QWidget> closing = std::exchange(state.closing, nullptr);
  if (closing) closing->close();
}

bool BusyStep::KeepGoing() {
  StepState& state = State();
  if (!pumped_ || sinceEvents_.elapsed() >= state.interval) {
    pumped_ = true;
    QCoreApplication::processEvents();
    sinceEvents_.restart();
  }
  return !state.closeAsked;
}

bool BusyStep::Ended() const { return State().closeAsked; }

BusyStep* BusyStep::Current() { return State().current; }

void BusyStep::ProcessPendingEvents() {
  StepState& state = State();
  if (state.holding == 0 || state.closeAsked) {
    QCoreApplication::processEvents();
    return;
  }
  const int holding = std::exchange(state.holding, 0);
  ReleaseHeld();
  QCoreApplication::processEvents();
  state.holding = holding;
}

bool BusyStep::PutOffClose(QWidget* window) {
  StepState& state = State();
  if (state.steps == 0) return false;
  state.closeAsked = true;
  state.closing = window;
  return true;
}

void BusyStep::SetEventInterval(int milliseconds) { State().interval = milliseconds; }

BusyStep::BoxOpen::BoxOpen() : holding_(-1) {
  StepState& state = State();
  if (state.steps == 0) return;
  holding_ = std::exchange(state.holding, 0);
  state.held.clear();
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
}

BusyStep::BoxOpen::~BoxOpen() {
  if (holding_ < 0) return;
  QGuiApplication::restoreOverrideCursor();
  State().holding = holding_;
}

void NoticeInStep::ShowMissingPage(const Text& pageName, const Text& message) {
  BusyStep::BoxOpen open;
  notice_.ShowMissingPage(pageName, message);
}

}  // namespace hlc
