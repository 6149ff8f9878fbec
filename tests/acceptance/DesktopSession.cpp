/*
 * Runs the program under test in a temporary home and operates it from outside. launch starts the
 * process with a redirected environment and connects to the probe's socket; tree then fetches the
 * widgets as JSON, the search helpers pick one out, and its rectangle goes to click. Queries need
 * a launched program and come back empty without one. The input helpers are static: they act on
 * the X display of the test's own environment, whichever window is there, and not on a particular
 * session.
 */
#include "DesktopSession.h"

#include "BuildConfig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>
#include <csignal>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

DesktopSession::DesktopSession() {
    for (const char* sub : {".local/share", ".config", ".cache", "runtime", "Documents"}) {
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    }
    // The XDG rules ask for a runtime folder that its owner alone can enter, mode 0700.
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    probeSocket = home.path() + QStringLiteral("/runtime/probe.socket");
}

DesktopSession::~DesktopSession() {
    // The program has to be gone before the temporary home it writes to is deleted.
    kill();
}

QString DesktopSession::dataDirectory() const {
    return home.path() + QStringLiteral("/.local/share/") +
           QString::fromUtf8(BuildConfig::bundleIdentifier);
}

QString DesktopSession::binary() {
    const QString configured = qEnvironmentVariable("TARNWICK_BINARY");
    return configured.isEmpty() ? QStringLiteral(TARNWICK_BUILT_BINARY) : configured;
}

// An earlier run is killed and its output forgotten, but the home is kept, so a second launch
// starts on the files the first one left. Success means the probe accepted a connection; after a
// failure at that step the process may still be running, until kill or the destructor ends it.
bool DesktopSession::launch(const QStringList& arguments) {
    kill();
    output.clear();
    process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Never the real user's files: every per-user folder points into the private home.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), home.path() + QStringLiteral("/Documents"));
    // Input arrives through the X server, so the program must be an X client even on a Wayland
    // desktop.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(TARNWICK_PROBE_PLUGIN_PATH));
    // WidgetProbePlugin::create checks for this name and reads the socket path from the variable
    // set next.
    env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("tarnwickprobe"));
    env.insert(QStringLiteral("TARNWICK_PROBE_SOCKET"), probeSocket);
    // Keeps the program from registering with the session manager of the desktop the tests run on.
    env.remove(QStringLiteral("SESSION_MANAGER"));
    process->setProcessEnvironment(env);
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(binary(), arguments);
    if (!process->waitForStarted(5000)) {
        return false;
    }
    return connectProbe(10000);
}

// The socket appears only once the program has loaded the probe, so early refusals are expected
// and retried after 50 ms. The time is checked between attempts, so the last one can overrun
// timeoutMs a little.
bool DesktopSession::connectProbe(int timeoutMs) {
    probe.abort();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && isRunning()) {
        probe.connectToServer(probeSocket);
        if (probe.waitForConnected(200)) {
            return true;
        }
        probe.abort();
        QThread::msleep(50);
    }
    return false;
}

bool DesktopSession::isRunning() const {
    return process && process->state() != QProcess::NotRunning;
}

// Callers that pass this to ::kill need a running program: 0 would address their own process
// group.
qint64 DesktopSession::pid() const {
    return process ? process->processId() : 0;
}

std::optional<int> DesktopSession::waitForExit(int timeoutMs) {
    if (!process) {
        return std::nullopt;
    }
    if (isRunning() && !process->waitForFinished(timeoutMs)) {
        return std::nullopt;
    }
    // A program ended by a crash or a signal answers -1, so a value here does not by itself mean
    // an orderly end. Nothing is answered only on a timeout or before the first launch.
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

// The process object is kept, so the exit status and remaining output can still be read
// afterwards.
void DesktopSession::kill() {
    probe.abort();
    if (isRunning()) {
        process->kill();
        process->waitForFinished(5000);
    }
}

QString DesktopSession::programOutput() {
    if (process) {
        // readAll hands out each byte once; collecting them in output lets every call return the
        // whole text since launch.
        output += process->readAll();
    }
    return QString::fromLocal8Bit(output);
}

QJsonObject DesktopSession::tree() {
    if (probe.state() != QLocalSocket::ConnectedState && !connectProbe(2000)) {
        return {};
    }
    probe.write("tree\n");
    probe.flush();
    QDeadlineTimer deadline(5000);
    // A large description arrives in several pieces, so reading waits for the newline that ends
    // the reply, not for the first data.
    while (!probe.canReadLine() && !deadline.hasExpired()) {
        if (!probe.waitForReadyRead(int(deadline.remainingTime()))) {
            break;
        }
    }
    if (!probe.canReadLine()) {
        // Dropping the connection discards a late reply, which would otherwise be taken as the
        // answer to the next request.
        probe.abort();
        return {};
    }
    return QJsonDocument::fromJson(probe.readLine()).object();
}

std::optional<QJsonObject> DesktopSession::findWidget(const Match& match) {
    for (const QJsonValue& v : widgets()) {
        if (match(v.toObject())) {
            return v.toObject();
        }
    }
    return std::nullopt;
}

std::optional<QJsonObject> DesktopSession::waitForWidget(const Match& match, int timeoutMs) {
    std::optional<QJsonObject> found;
    // The widget that ended the wait is returned as it was seen then, without asking the probe
    // again.
    waitUntil([&] { return (found = findWidget(match)).has_value(); }, timeoutMs);
    return found;
}

DesktopSession::Match DesktopSession::named(const QString& objectName) {
    return [objectName](const QJsonObject& w) {
        return w.value(QStringLiteral("name")).toString() == objectName;
    };
}

// The probe reports the whole chain of base classes, so "QMenu" also matches a widget of a class
// derived from it.
DesktopSession::Match DesktopSession::ofClass(const QString& className) {
    return [className](const QJsonObject& w) { return hasClass(w, className); };
}

bool DesktopSession::hasClass(const QJsonObject& widget, const QString& className) {
    return widget.value(QStringLiteral("class")).toArray().contains(QJsonValue(className));
}

// An object without a "rect" gives a QRect of width and height 0, which is not valid, so click
// refuses it.
QRect DesktopSession::rect(const QJsonObject& object) {
    const QJsonObject r = object.value(QStringLiteral("rect")).toObject();
    return QRect(r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                 r.value(QStringLiteral("w")).toInt(), r.value(QStringLiteral("h")).toInt());
}

std::optional<QJsonObject> DesktopSession::entry(const QJsonObject& widget, const QString& key,
                                                 const QString& list, const QString& value) {
    for (const QJsonValue& v : widget.value(list).toArray()) {
        QString text = v.toObject().value(key).toString();
        // Mnemonic marks are removed before comparing: "Save &as" followed by a tab and "Ctrl+S"
        // is found as "Save as".
        text.remove(QLatin1Char('&'));
        // A menu item's shortcut column (after a tab) is not part of what the user reads as its
        // name.
        text = text.section(QLatin1Char('\t'), 0, 0);
        if (text == value) {
            return v.toObject();
        }
    }
    return std::nullopt;
}

// True means xdotool has done its part within 10 s, not that the program has already handled the
// events; callers wait for the effect themselves. A tool that cannot be started gives false.
bool DesktopSession::xdotool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

bool DesktopSession::click(const QRect& area, int button) {
    if (!area.isValid()) {
        return false;
    }
    // For a rectangle at (10, 20) of size 100 x 30 this is (59, 34), as QRect's right and bottom
    // edges are 109 and 49.
    const QPoint c = area.center();
    // No --sync: it waits for a motion event, which never comes when the pointer is there already.
    if (!xdotool({QStringLiteral("mousemove"), QString::number(c.x()), QString::number(c.y())})) {
        return false;
    }
    // Gives the program a moment to notice the pointer before the button goes down.
    QThread::msleep(60);
    return xdotool({QStringLiteral("click"), QString::number(button)});
}

bool DesktopSession::type(const QString& text) {
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

bool DesktopSession::key(const QString& keys) {
    return xdotool({QStringLiteral("key"), keys});
}

bool DesktopSession::screenshot(const QString& file) {
    QProcess tool;
    tool.start(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
    return tool.waitForFinished(15000) && tool.exitCode() == 0 && QFile::exists(file);
}

std::optional<bool> DesktopSession::numLockOn() {
    // A connection of its own: the state the server keeps, not what some client believes.
    std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    // xcb_connect returns an object even when it fails, so the error has to be asked for; a null
    // check would miss it. The owners declared in this method are released in reverse order, the
    // connection last.
    if (xcb_connection_has_error(connection.get()) ||
        !xkb_x11_setup_xkb_extension(
            connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
            XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr)) {
        return std::nullopt;
    }
    const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
    std::unique_ptr<xkb_context, void (*)(xkb_context*)> context(
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), xkb_context_unref);
    if (device < 0 || !context) {
        return std::nullopt;
    }
    std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap(
        xkb_x11_keymap_new_from_device(context.get(), connection.get(), device,
                                       XKB_KEYMAP_COMPILE_NO_FLAGS),
        xkb_keymap_unref);
    if (!keymap) {
        return std::nullopt;
    }
    std::unique_ptr<xkb_state, void (*)(xkb_state*)> state(
        xkb_x11_state_new_from_device(keymap.get(), connection.get(), device), xkb_state_unref);
    if (!state) {
        return std::nullopt;
    }
    // Three outcomes: 1 for lit, 0 for dark and -1 when the keymap has no indicator of that name.
    const int active = xkb_state_led_name_is_active(state.get(), XKB_LED_NAME_NUM);
    if (active < 0) {
        return std::nullopt;
    }
    return active > 0;
}
