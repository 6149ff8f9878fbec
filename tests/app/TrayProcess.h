#pragma once

// Runs the real tarnwick executable on the test's X display and finds its windows with the
// X tools (xwininfo, xdotool), as a user's desktop would see them.
#include "WaitUntil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

struct XWindow {
    QString id;
    int x = 0, y = 0, width = 0, height = 0;
    bool isValid() const { return !id.isEmpty(); }
};

inline QString runTool(const QString& program, const QStringList& arguments) {
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every window whose class is "tarnwick", with absolute geometry, from the whole tree.
inline QList<XWindow> tarnwickWindows() {
    QList<XWindow> windows;
    const QString tree = runTool("xwininfo", {"-root", "-tree"});
    static const QRegularExpression line(
        R"((0x[0-9a-f]+) .*\("tarnwick" "Tarnwick"\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+))");
    auto it = line.globalMatch(tree);
    while (it.hasNext()) {
        const auto m = it.next();
        windows.append({m.captured(1), m.captured(4).toInt(), m.captured(5).toInt(),
                        m.captured(2).toInt(), m.captured(3).toInt()});
    }
    return windows;
}

inline bool isViewable(const QString& id) {
    return runTool("xwininfo", {"-id", id}).contains("Map State: IsViewable");
}

// Whether the tray has taken the window in (it is no longer a child of the root window).
inline bool isEmbedded(const QString& id) {
    const QString tree = runTool("xwininfo", {"-id", id, "-tree"});
    const auto parent = QRegularExpression(R"(Parent window id: (0x[0-9a-f]+)(.*))").match(tree);
    return parent.hasMatch() && !parent.captured(2).contains("root window");
}

// The tray icon: a small window of ours inside the tray. Each look runs several X tools, which
// a loaded machine makes slow: the time-outs bound a failing test only.
inline XWindow waitForTrayIcon(int timeoutMs = 20000) {
    XWindow icon;
    waitUntil(
        [&] {
            for (const XWindow& w : tarnwickWindows()) {
                if (w.width <= 64 && w.height <= 64 && w.width > 4 && isViewable(w.id) &&
                    isEmbedded(w.id)) {
                    // Read the place again now that it is settled in the tray.
                    for (const XWindow& settled : tarnwickWindows()) {
                        if (settled.id == w.id) {
                            icon = settled;
                            return true;
                        }
                    }
                }
            }
            return false;
        },
        timeoutMs);
    return icon;
}

// A visible window of ours larger than the icon (the menu, or the scripts window).
inline XWindow waitForWindow(int minHeight, int timeoutMs = 20000, const QString& excluding = {}) {
    XWindow found;
    waitUntil(
        [&] {
            for (const QString& id :
                 runTool("xdotool", {"search", "--onlyvisible", "--class", "tarnwick"})
                     .split('\n', Qt::SkipEmptyParts)) {
                const QString info = runTool("xwininfo", {"-id", id});
                const auto h = QRegularExpression(R"(Height: (\d+))").match(info);
                const auto w = QRegularExpression(R"(Width: (\d+))").match(info);
                const auto x =
                    QRegularExpression(R"(Absolute upper-left X:\s+(-?\d+))").match(info);
                const auto y =
                    QRegularExpression(R"(Absolute upper-left Y:\s+(-?\d+))").match(info);
                const QString hex = "0x" + QString::number(id.toULongLong(), 16);
                if (h.hasMatch() && h.captured(1).toInt() >= minHeight && hex != excluding &&
                    info.contains("IsViewable")) {
                    found = {hex, x.captured(1).toInt(), y.captured(1).toInt(),
                             w.captured(1).toInt(), h.captured(1).toInt()};
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

// Waits until no window of ours is left (the last run's icon would mislead the next test).
inline bool waitForNoWindows(int timeoutMs = 20000) {
    return waitUntil([] { return tarnwickWindows().isEmpty(); }, timeoutMs);
}

inline void xdotool(const QStringList& arguments) {
    QCOMPARE(QProcess::execute("xdotool", arguments), 0);
}

// A private home with a library of one script that writes a marker file.
class TarnwickHome {
public:
    TarnwickHome() {
        QDir().mkpath(dataDirectory());
        QDir().mkpath(dir.path() + "/config");
        QDir().mkpath(dir.path() + "/run");
        QFile::setPermissions(dir.path() + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    QString dataDirectory() const { return dir.path() + "/data/io.tarnwick.Tarnwick"; }
    QString libraryFile() const { return dataDirectory() + "/Tarnwick.json"; }
    QString marker() const { return dir.path() + "/marker"; }

    // Pretty-printed on purpose: the application saves it compact, so a save shows.
    QByteArray writeLibrary() const {
        const QByteArray json =
            "[\n  {\"id\": \"6B1D4C3E-0000-4000-8000-000000000001\", \"name\": \"Write marker\", "
            "\"content\": \"#!/bin/sh\\necho ran > '" +
            marker().toUtf8() +
            "'\\n\", \"keepLog\": false, \"language\": \"bash\", \"bookmark\": null, "
            "\"category\": \"\"}\n]\n";
        QFile file(libraryFile());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(json);
        return json;
    }
    QByteArray library() const {
        QFile file(libraryFile());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    void start(QProcess& process, const QStringList& arguments = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", dir.path() + "/data");
        env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
        env.insert("XDG_STATE_HOME", dir.path() + "/state");
        env.insert("XDG_RUNTIME_DIR", dir.path() + "/run");
        env.insert("QT_QPA_PLATFORM", "xcb");
        // No session bus: an address that fails at once (without one, the bus library would
        // start a bus of its own for the X display, shared by every later start on it).
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path() + "/no-bus");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(TARNWICK_EXECUTABLE, arguments);
        QVERIFY(process.waitForStarted());
    }

private:
    QTemporaryDir dir;
};
