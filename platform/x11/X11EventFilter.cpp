/*
 * Registers itself with the application object and passes on only XCB events; without an
 * application nothing is installed, and without a callback Qt handles events as usual.
 */
#include "X11EventFilter.h"

#include <QCoreApplication>

X11EventFilter::X11EventFilter(Callback function) : callback(std::move(function)) {
    if (auto* app = QCoreApplication::instance()) {
        app->installNativeEventFilter(this);
    }
}

X11EventFilter::~X11EventFilter() {
    if (auto* app = QCoreApplication::instance()) {
        app->removeNativeEventFilter(this);
    }
}

bool X11EventFilter::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Qt names the type of `message` here; the cast below holds only for this one.
    if (eventType != "xcb_generic_event_t" || !message || !callback) {
        return false;
    }
    return callback(static_cast<xcb_generic_event_t*>(message));
}
