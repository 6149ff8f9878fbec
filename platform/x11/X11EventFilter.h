#pragma once

#include <QAbstractNativeEventFilter>
#include <functional>
#include <xcb/xcb.h>

// Hands every X event that the application reads to a callback (before Qt handles it); the
// callback answers true to stop the event there. Installed while the object lives.
class X11EventFilter : public QAbstractNativeEventFilter {
public:
    using Callback = std::function<bool(xcb_generic_event_t* event)>;

    explicit X11EventFilter(Callback callback);
    ~X11EventFilter() override;
    X11EventFilter(const X11EventFilter&) = delete;
    X11EventFilter& operator=(const X11EventFilter&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    Callback callback;
};
