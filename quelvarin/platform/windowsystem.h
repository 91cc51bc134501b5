#pragma once
// Painting that is on the screen when the call returns. A widget's update() only schedules its
// paint, behind whatever the GUI thread has queued meanwhile, and a paint reaches the screen only
// once the window system has taken it. Where an instrument measures the screen right after the
// call (a run's patch, the pattern window freed of the wait line), both are done before it returns.

#include <QRegion>

class QWidget;

namespace platform {

// GUI thread. Paints `area` of `widget` (all of it when empty) now, children included, and hands
// it to the window system: flushed, and, where the platform allows it (X11), a round trip with
// the window system, so that it has drawn the image before anything the caller does next. A
// hidden widget, or one the window system does not show yet, is painted when it is shown.
void paintNow(QWidget* widget, const QRegion& area = QRegion());

// GUI thread. Waits until the window system has carried out every request the program sent it
// (X11: a round trip on the program's connection), for at most kWindowSystemSyncBoundMs; nothing
// on a platform without one (offscreen, Wayland).
void syncWithWindowSystem();
inline constexpr int kWindowSystemSyncBoundMs = 1000;

} // namespace platform
