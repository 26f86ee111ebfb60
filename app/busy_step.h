// A step that the window runs from its start to its end inside one handler
// on the UI thread (the link check, the listing of unreferenced files, the
// search) without freezing: the busy cursor shows, the window keeps
// painting, and a close request ends the step early and then closes it.
//
// How: between pages the engine calls KeepGoing, which lets the event loop
// run every few milliseconds. While a step runs, an application-wide event
// filter holds back user input (mouse, keys, wheel, touch, input method,
// context menu) and refuses drags, so no handler runs in the middle of a
// step; the held input is posted again, in its order, at the step's end or
// where the handler lets queued input run (ProcessPendingMessages). Input
// is held here rather than left in the system's queue with
// QEventLoop::ExcludeUserInputEvents because Qt counts the window system's
// close request as user input too (WM_DELETE_WINDOW on X, WM_CLOSE and the
// close event on Windows): it would wait there until the step had ended.
//
// Threads: UI thread only.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include "analysis/link_check.h"

namespace hlc {

class BusyStep : public RunPulse {
 public:
  /// Starts a step of `window`: the busy cursor, input held from now on.
  explicit BusyStep(QWidget* window);
  /// Restores the cursor; the held input goes back to the event queue. When
  /// the last step ends after a close request, the held input is dropped and
  /// the window closes.
  ~BusyStep() override;
  BusyStep(const BusyStep&) = delete;
  BusyStep& operator=(const BusyStep&) = delete;

  /// Lets the window's events run when the last time is long enough ago;
  /// false once the window has been asked to close.
  bool KeepGoing() override;
  /// Whether the window has been asked to close during the step.
  bool Ended() const;

  /// The innermost step under way, null when none is.
  static BusyStep* Current();

  /// Runs every pending event, the input held since the step began among
  /// them and first; outside a step, simply every pending event. After a
  /// close request only the window's own events run, no input.
  static void ProcessPendingEvents();

  /// For a close request that reaches the window: true when a step is under
  /// way, which then ends early and closes the window; the request itself
  /// is to be ignored.
  static bool PutOffClose(QWidget* window);

  /// The longest time, in milliseconds, that a step leaves the window's
  /// events waiting between two pages; 0 runs them after every page.
  static void SetEventInterval(int milliseconds);

  /// Shows a box in the middle of a step as a box outside one: input
  /// reaches it and the cursor is the usual arrow. Input held so far is
  /// dropped, as the box's modality drops what was queued for the window
  /// behind it.
  class BoxOpen {
   public:
    BoxOpen();
    ~BoxOpen();
    BoxOpen(const BoxOpen&) = delete;
    BoxOpen& operator=(const BoxOpen&) = delete;

   private:
    int holding_;
  };

 private:
  QPointer<QWidget> window_;
  BusyStep* outer_;
  int holding_;  // the hold's depth to give back at the end
  QElapsedTimer sinceEvents_;
  bool pumped_ = false;
};

/// The missing-page notice of a run inside a step: shown with BoxOpen.
class NoticeInStep : public MissingPageNotice {
 public:
  explicit NoticeInStep(MissingPageNotice& notice) : notice_(notice) {}
  void Beep() override { notice_.Beep(); }
  void ShowMissingPage(const Text& pageName, const Text& message) override;

 private:
  MissingPageNotice& notice_;
};

}  // namespace hlc
