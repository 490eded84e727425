/*
 * Asks the X window manager to activate a window by sending a _NET_ACTIVE_WINDOW client message to
 * the root window over Qt's own X connection. Nothing is sent when the application is not on X or
 * the atom cannot be looked up.
 */
#include "window/qt/window_activation.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>

namespace pricelet {

namespace {
// _NET_ACTIVE_WINDOW's source indication: a request on the user's behalf (here a
// click on the tray icon), which window managers grant without focus-stealing
// checks.
constexpr std::uint32_t kSourceUser = 2;
}  // namespace

void RequestActivation(QWidget& window) {
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->connection() == nullptr) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const char name[] = "_NET_ACTIVE_WINDOW";
    // The reply is allocated by xcb; it is freed once its atom has been copied into the event.
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof(name) - 1, name), nullptr);
    if (atom == nullptr) {
        return;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(window.winId());
    event.type = atom->atom;
    event.data.data32[0] = kSourceUser;
    event.data.data32[1] = XCB_CURRENT_TIME;
    std::free(atom);
    // Window managers listen for such requests on the root window, so the message goes there with
    // the substructure masks rather than to the window itself.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

}  // namespace pricelet
