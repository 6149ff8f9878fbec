#include "GlobalHotKeysAvailability.h"

#include "HotKeyManager.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace {

struct Noted {
    GlobalHotKeysAvailability::Facility facility = GlobalHotKeysAvailability::Facility::undecided;
    bool wayland = false;
    QString reason;
};

Noted& noted() {
    static Noted value;
    return value;
}

QString tr(const char* text) {
    return QCoreApplication::translate("GlobalHotKeys", text);
}

} // namespace

namespace GlobalHotKeysAvailability {

Facility choose(bool waylandSession, bool hasX11Connection,
                std::optional<std::uint32_t> portalShortcutsVersion) {
    if (waylandSession) {
        return portalShortcutsVersion && *portalShortcutsVersion >= 1 ? Facility::desktopPortal
                                                                      : Facility::none;
    }
    return hasX11Connection ? Facility::x11 : Facility::none;
}

bool waylandSessionFromEnvironment() {
    const QByteArray type = qgetenv("XDG_SESSION_TYPE").trimmed().toLower();
    if (type == "x11") {
        return false;
    }
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty()) {
        return true;
    }
    // A Wayland session's programs that were given only an X display (a nested X server, a
    // forwarded one) talk X11.
    return type == "wayland" && qgetenv("DISPLAY").isEmpty();
}

void noteFacility(Facility chosen, bool waylandSession, const QString& reason) {
    noted() = Noted{chosen, waylandSession, reason};
}

Facility facility() {
    return noted().facility;
}

bool isWaylandSession() {
    return noted().wayland;
}

QString commandToRun(const QString& scriptName) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    QString name = scriptName;
    if (!plain.match(name).hasMatch()) {
        name.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        name = QLatin1Char('\'') + name + QLatin1Char('\'');
    }
    return QStringLiteral("tarnwick run ") + name;
}

Availability forScript(const QString& scriptName) {
    // Makes the back-end (and so the choice) when nothing has asked for it yet.
    const bool works = HotKeyManager::isAvailable();
    const Noted& state = noted();
    if (works && state.facility == Facility::desktopPortal) {
        return {Kind::availableThroughDesktop,
                tr("Your desktop may show its own dialog to confirm or change this shortcut."),
                {}};
    }
    if (works) {
        return {Kind::available, {}, {}};
    }
    if (state.wayland) {
        return {Kind::needsDesktopShortcutSettings,
                tr("This desktop offers applications no global hot keys. To start this script "
                   "from anywhere, add a shortcut for this command in the desktop's keyboard "
                   "shortcut settings:"),
                commandToRun(scriptName)};
    }
    if (state.reason.isEmpty()) {
        return {Kind::unavailable, tr("Global hot keys are unavailable in this session."), {}};
    }
    return {Kind::unavailable,
            tr("Global hot keys are unavailable in this session: %1.").arg(state.reason),
            {}};
}

} // namespace GlobalHotKeysAvailability
