#include "platform/windowsystem.h"

#include "platform/logging.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace platform {

void paintNow(QWidget* widget, const QRegion& area)
{
    if (!widget || !widget->isVisible())
        return;
    if (area.isEmpty())
        widget->repaint();
    else
        widget->repaint(area);
    syncWithWindowSystem();
}

void syncWithWindowSystem()
{
    if (!QX11Info::isPlatformX11())
        return;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || xcb_connection_has_error(connection))
        return;
    // The server carries out one client's requests in order: once it has answered this one, it
    // has drawn every image sent before it. Polled rather than waited for, so that a server that
    // does not answer (grabbed by another client) holds the program up a bounded time only.
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    xcb_flush(connection);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        void* reply = nullptr;
        xcb_generic_error_t* error = nullptr;
        if (xcb_poll_for_reply(connection, cookie.sequence, &reply, &error)) {
            std::free(reply);
            std::free(error);
            return;
        }
        if (xcb_connection_has_error(connection))
            return;
        if (clock.elapsed() >= kWindowSystemSyncBoundMs) {
            qCWarning(platformLog) << "the window system did not answer within" << kWindowSystemSyncBoundMs
                                   << "ms; going on";
            // The answer, should it come, is read and dropped by the connection.
            xcb_discard_reply(connection, cookie.sequence);
            return;
        }
        QThread::usleep(100);
    }
}

} // namespace platform
