// Key press to quick launcher mapped: tarnwick with a library of 1,000 scripts and the launcher
// on Ctrl+F6; the key is pressed with xdotool and the launcher's window is seen mapped through
// the X server's MapNotify on the root window (no window manager, so the window is the root's
// child). The first opening builds the window; the later ones show it again. The time to start
// xdotool for a key that nothing takes is printed too: it is part of every figure.
//
// Without a display it runs itself under tests/support/with-xvfb.sh --dbus.
// Arguments: [openings (10)] [scripts in the library (1000)].
#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <poll.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

QByteArray library(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8();
        json += (i ? "," : "") + QByteArray("{\"id\":\"") + id + "\",\"name\":\"Script " +
                QByteArray::number(i) + "\",\"content\":\"#!/bin/sh\\necho " +
                QByteArray(900, 'x') +
                "\\n\",\"keepLog\":false,\"language\":\"bash\","
                "\"bookmark\":null,\"category\":\"Group " +
                QByteArray::number(i % 20) + "\"}";
    }
    return json + "]";
}

bool runTool(const QStringList& arguments) {
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

QString windowName(xcb_connection_t* c, xcb_window_t window) {
    auto cookie = xcb_get_property(c, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64);
    QString name;
    if (auto* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        name = QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(reply)),
                                   xcb_get_property_value_length(reply));
        free(reply);
    }
    return name;
}

// Waits for a MapNotify (or UnmapNotify) of the window named "Run script"; answers whether
// one came within the time.
bool waitFor(xcb_connection_t* c, uint8_t type, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    const int fd = xcb_get_file_descriptor(c);
    while (timer.elapsed() < timeoutMs) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            const uint8_t kind = event->response_type & ~0x80;
            xcb_window_t window = 0;
            if (kind == XCB_MAP_NOTIFY) {
                window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            } else if (kind == XCB_UNMAP_NOTIFY) {
                window = reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window;
            }
            free(event);
            if (kind == type && windowName(c, window).startsWith(QLatin1String("Run script"))) {
                return true;
            }
        }
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 5);
    }
    return false;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        const QString wrapper =
            QString::fromUtf8(BuildConfig::sourceDir) + "/tests/support/with-xvfb.sh";
        return QProcess::execute(
            wrapper, QStringList{"--dbus", "--", QCoreApplication::applicationFilePath()} +
                         app.arguments().mid(1));
    }
    const int openings = argc > 1 ? std::max(2, atoi(argv[1])) : 10;
    const int scripts = argc > 2 ? std::max(0, atoi(argv[2])) : 1000;

    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    QTemporaryDir home;
    QDir().mkpath(home.path() + "/data/io.tarnwick.Tarnwick");
    QDir().mkpath(home.path() + "/config");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile file(home.path() + "/data/io.tarnwick.Tarnwick/Tarnwick.json");
    if (!file.open(QIODevice::WriteOnly) || file.write(library(scripts)) < 0) {
        return 1;
    }
    file.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    QProcess tarnwick;
    tarnwick.setProcessEnvironment(env);
    tarnwick.setProcessChannelMode(QProcess::ForwardedChannels);
    tarnwick.start(QString::fromUtf8(TARNWICK_EXECUTABLE), {"-QuickLauncherHotKey", "262144:F6"});
    // Ready once the library is loaded and the hot key taken: wait until a press opens it.
    bool ready = false;
    for (int attempt = 0; attempt < 100 && !ready; ++attempt) {
        runTool({"key", "ctrl+F6"});
        ready = waitFor(c, XCB_MAP_NOTIFY, 100);
    }
    if (!ready) {
        std::fprintf(stderr, "the launcher never opened\n");
        return 1;
    }
    runTool({"key", "Escape"});
    waitFor(c, XCB_UNMAP_NOTIFY, 5000);

    std::vector<double> toolTimes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer timer;
        timer.start();
        runTool({"key", "ctrl+F7"});
        toolTimes.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::vector<double> times;
    for (int i = 0; i < openings; ++i) {
        QElapsedTimer timer;
        timer.start();
        QProcess::startDetached(QStringLiteral("xdotool"), {"key", "ctrl+F6"});
        if (!waitFor(c, XCB_MAP_NOTIFY, 5000)) {
            std::fprintf(stderr, "opening %d: no window mapped\n", i);
            return 1;
        }
        times.push_back(timer.nsecsElapsed() / 1e6);
        runTool({"key", "Escape"});
        if (!waitFor(c, XCB_UNMAP_NOTIFY, 5000)) {
            std::fprintf(stderr, "opening %d: Escape did not close it\n", i);
            return 1;
        }
    }
    std::printf("quick launcher, %d scripts: key press to window mapped, median %.1f ms, "
                "max %.1f ms over %d openings (xdotool start included: median %.1f ms)\n",
                scripts, median(times), *std::max_element(times.begin(), times.end()), openings,
                median(toolTimes));
    tarnwick.terminate();
    tarnwick.waitForFinished(10000);
    xcb_disconnect(c);
    return 0;
}
