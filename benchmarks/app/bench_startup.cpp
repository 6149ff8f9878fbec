// Start-up time to "status item shown": tarnwick with a library of 1,000 scripts against a
// minimal Qt program that only shows a tray icon, both measured in the same run on one X display
// with trayer as the tray. "Shown" is the moment the program's icon window is embedded and mapped
// in the tray, seen by polling the X server.
//
// Without a display it runs itself under tests/support/with-xvfb.sh --tray --dbus: both programs
// then find a session bus, as they do on a desktop (tarnwick claims its bus name before its
// start-up sequence; Qt's tray icon looks for a StatusNotifierItem host there).
//
// Arguments: [runs (10)] [scripts in the library (1000)] [--wm: with a window manager (openbox),
// which may reparent the tray's panel].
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
#include <numeric>
#include <vector>
#include <xcb/xcb.h>

namespace {

struct XConnection {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    ~XConnection() { xcb_disconnect(c); }
    xcb_window_t root() const { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }
};

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w) {
    std::vector<xcb_window_t> out;
    if (auto* reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr)) {
        const xcb_window_t* kids = xcb_query_tree_children(reply);
        out.assign(kids, kids + xcb_query_tree_children_length(reply));
        free(reply);
    }
    return out;
}

QByteArray windowClass(xcb_connection_t* c, xcb_window_t w) {
    QByteArray result;
    auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64);
    if (auto* reply = xcb_get_property_reply(c, cookie, nullptr)) {
        result = QByteArray(static_cast<const char*>(xcb_get_property_value(reply)),
                            xcb_get_property_value_length(reply));
        free(reply);
    }
    return result;
}

bool viewable(xcb_connection_t* c, xcb_window_t w) {
    bool result = false;
    if (auto* reply =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr)) {
        result = reply->map_state == XCB_MAP_STATE_VIEWABLE;
        free(reply);
    }
    return result;
}

// Mapped windows inside one of trayer's panels: the icons embedded there.
int iconsInside(xcb_connection_t* c, xcb_window_t panel) {
    int count = 0;
    std::vector<xcb_window_t> stack = children(c, panel);
    while (!stack.empty()) {
        const xcb_window_t w = stack.back();
        stack.pop_back();
        if (!windowClass(c, w).contains("trayer") && viewable(c, w)) {
            ++count;
        }
        for (xcb_window_t k : children(c, w)) {
            stack.push_back(k);
        }
    }
    return count;
}

// Trayer's panels, looked for in the whole tree of windows: a window manager may have reparented
// a panel into a frame of its own. `deepest` receives the depth of the deepest panel below the
// root (1: a child of the root).
std::vector<xcb_window_t> trayPanels(const XConnection& x, int* deepest = nullptr) {
    std::vector<xcb_window_t> panels;
    std::vector<std::pair<xcb_window_t, int>> stack;
    for (xcb_window_t top : children(x.c, x.root())) {
        stack.emplace_back(top, 1);
    }
    while (!stack.empty()) {
        const auto [w, depth] = stack.back();
        stack.pop_back();
        if (windowClass(x.c, w).contains("trayer")) {
            panels.push_back(w);
            if (deepest) {
                *deepest = std::max(*deepest, depth);
            }
            continue; // what lies inside is the panel's
        }
        for (xcb_window_t k : children(x.c, w)) {
            stack.emplace_back(k, depth + 1);
        }
    }
    return panels;
}

// Mapped windows inside trayer's panels: the embedded tray icons.
int embeddedIcons(const XConnection& x) {
    int count = 0;
    for (xcb_window_t panel : trayPanels(x)) {
        count += iconsInside(x.c, panel);
    }
    return count;
}

QByteArray library(int count) {
    QByteArray json = "[";
    for (int i = 0; i < count; ++i) {
        if (i) {
            json += ",";
        }
        json +=
            "{\"id\":\"" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toUtf8() +
            "\",\"name\":\"Script " + QByteArray::number(i) + "\",\"content\":\"#!/bin/sh\\necho " +
            QByteArray::number(i) +
            "\\n\",\"keepLog\":false,\"language\":\"bash\",\"bookmark\":null," + "\"category\":\"" +
            (i % 3 ? QByteArray("Group ") + QByteArray::number(i % 17) : QByteArray()) + "\"}";
    }
    return json + "]";
}

// Milliseconds from starting the program to its icon being embedded; -1 on time-out.
double measure(const XConnection& x, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& env) {
    const int before = embeddedIcons(x);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    double shown = -1;
    while (timer.elapsed() < 15000) {
        if (embeddedIcons(x) > before) {
            shown = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
        QThread::usleep(500);
    }
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
    // The icon must be gone before the next run starts.
    QElapsedTimer gone;
    gone.start();
    while (embeddedIcons(x) > before && gone.elapsed() < 5000) {
        QThread::msleep(5);
    }
    return shown;
}

struct Stats {
    double median, min, mean;
};

Stats stats(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const double mean = std::accumulate(v.begin(), v.end(), 0.0) / double(v.size());
    const double median =
        v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return {median, v.front(), mean};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        const QString wrapper =
            QString::fromUtf8(BuildConfig::sourceDir) + "/tests/support/with-xvfb.sh";
        QStringList options{"--tray", "--dbus"};
        if (app.arguments().contains(QStringLiteral("--wm"))) {
            options.prepend(QStringLiteral("--wm"));
        }
        return QProcess::execute(
            wrapper, options + QStringList{"--", QCoreApplication::applicationFilePath()} +
                         app.arguments().mid(1));
    }
    QStringList numbers = app.arguments().mid(1);
    numbers.removeAll(QStringLiteral("--wm"));
    const int runs = numbers.size() > 0 ? std::max(1, numbers[0].toInt()) : 10;
    const int scripts = numbers.size() > 1 ? std::max(0, numbers[1].toInt()) : 1000;
    const QString tarnwick = QString::fromUtf8(TARNWICK_EXECUTABLE);
    const QString minimal = dir + "/bench_tray_minimal";

    XConnection x;
    if (xcb_connection_has_error(x.c)) {
        std::fprintf(stderr, "cannot connect to the X display\n");
        return 1;
    }
    QTemporaryDir home;
    QDir().mkpath(home.path() + "/data/io.tarnwick.Tarnwick");
    QDir().mkpath(home.path() + "/config");
    QDir().mkpath(home.path() + "/run");
    QFile::setPermissions(home.path() + "/run",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString libraryFile = home.path() + "/data/io.tarnwick.Tarnwick/Tarnwick.json";
    const QByteArray json = library(scripts);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("QT_QPA_PLATFORM", "xcb");

    // One warm-up run of each (shared libraries into the page cache), then alternate.
    std::vector<double> app1, base;
    for (int i = -1; i < runs; ++i) {
        QFile f(libraryFile);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(json);
        f.close();
        const double a = measure(x, tarnwick, {}, env);
        const double b = measure(x, minimal, {}, env);
        if (a < 0 || b < 0) {
            std::fprintf(
                stderr,
                "a program's icon did not appear (tarnwick %.1f, minimal %.1f); is Tarnwick "
                "already running on this session bus?\n",
                a, b);
            return 1;
        }
        if (i >= 0) {
            app1.push_back(a);
            base.push_back(b);
        }
    }
    const Stats t = stats(app1);
    const Stats m = stats(base);
    int depth = 0;
    const std::size_t panels = trayPanels(x, &depth).size();
    std::printf("start-up to status item shown, %d runs each, library of %d scripts (%lld bytes)\n",
                runs, scripts, static_cast<long long>(json.size()));
    std::printf("  tray: %zu panel(s) of trayer, %s\n", panels,
                depth > 1 ? "reparented by the window manager" : "children of the root window");
    std::printf("  tarnwick          median %7.1f ms  min %7.1f ms  mean %7.1f ms\n", t.median,
                t.min, t.mean);
    std::printf("  minimal tray app  median %7.1f ms  min %7.1f ms  mean %7.1f ms\n", m.median,
                m.min, m.mean);
    std::printf("  ratio (median)    %.2f  (target at most 1.50)\n", t.median / m.median);
    return 0;
}
