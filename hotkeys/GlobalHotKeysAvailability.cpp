/*
 * Works out which global hot-key facility a session has and turns that into advice for a script.
 * choose() picks the facility from facts about the session, and noteFacility() keeps the outcome
 * in one record for the whole process. forScript() combines that record with HotKeyManager's state
 * and, when the desktop portal is in use, with the desktop's last answer about that script's
 * shortcut.
 */
#include "GlobalHotKeysAvailability.h"

#include "HotKeyManager.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace {

// The defaults stand until noteFacility() is called: undecided, not Wayland, no reason.
struct Noted {
    GlobalHotKeysAvailability::Facility facility = GlobalHotKeysAvailability::Facility::undecided;
    bool wayland = false;
    QString reason;
};

// Handed out by reference, so noteFacility() assigns through it. There is no lock around it.
Noted& noted() {
    static Noted value;
    return value;
}

// Free functions have no class to supply a translation context, so these texts are looked up under
// "GlobalHotKeys".
QString tr(const char* text) {
    return QCoreApplication::translate("GlobalHotKeys", text);
}

// The hot-key id of the script's registration, if it has one.
std::optional<HotKeyBackend::HotKeyID> registrationOf(const QString& scriptId) {
    const auto& hotKeys = HotKeyManager::registeredHotKeys();
    const auto found =
        std::find_if(hotKeys.begin(), hotKeys.end(), [&](const HotKeyManager::HotKeyData& data) {
            return data.identifier == scriptId;
        });
    // An empty id counts as unregistered even if a registration had an empty identifier.
    if (scriptId.isEmpty() || found == hotKeys.end()) {
        return std::nullopt;
    }
    return HotKeyBackend::HotKeyID{HotKeyManager::signature(), found->hotKeyId};
}

// What the desktop made of the script's shortcut at its last answer; nothing while it has not
// answered (or the script has no registered hot key).
std::optional<GlobalHotKeysAvailability::Availability> desktopAnswer(const QString& scriptName,
                                                                     const QString& scriptId) {
    using GlobalHotKeysAvailability::Kind;
    using Answer = HotKeyBackend::DesktopAnswer;
    const auto registration = registrationOf(scriptId);
    if (!registration) {
        return std::nullopt;
    }
    const auto shortcut = HotKeyManager::backend().desktopShortcut(*registration);
    switch (shortcut.answer) {
    case Answer::none:
        return std::nullopt;
    // The refusal is worded for the shortcuts as a whole, so no command is offered; the next case
    // concerns this one shortcut and gives a command to bind by hand.
    case Answer::refused:
        return GlobalHotKeysAvailability::Availability{
            Kind::notTakenByDesktop,
            tr("Your desktop did not take Tarnwick's shortcuts. They are offered again when a "
               "hot key is recorded."),
            {}};
    case Answer::notListed:
        return GlobalHotKeysAvailability::Availability{
            Kind::notTakenByDesktop,
            tr("Your desktop did not register this shortcut. Record the hot key again, or add a "
               "shortcut for this command in the desktop's keyboard shortcut settings:"),
            GlobalHotKeysAvailability::commandToRun(scriptName)};
    case Answer::awaitingTrigger:
        return GlobalHotKeysAvailability::Availability{
            Kind::awaitingDesktopTrigger,
            tr("Your desktop has not given this shortcut a key yet. Give it one in the desktop's "
               "keyboard shortcut settings, where it is listed as \u201C%1\u201D.")
                .arg(scriptName),
            {}};
    case Answer::assigned:
        break;
    }
    // Assigned, but without a description there is no key to name, so forScript() falls back to
    // its general text.
    if (shortcut.triggerDescription.isEmpty()) {
        return std::nullopt;
    }
    return GlobalHotKeysAvailability::Availability{
        Kind::availableThroughDesktop,
        tr("Your desktop starts this script with %1. It may show its own dialog to confirm "
           "or change the shortcut.")
            .arg(shortcut.triggerDescription),
        {}};
}

} // namespace

namespace GlobalHotKeysAvailability {

Facility choose(bool waylandSession, bool hasX11Connection,
                std::optional<std::uint32_t> portalShortcutsVersion) {
    // A Wayland session never falls back to X11, even with an X connection, because a key grab
    // made through XWayland misses keys typed into native Wayland windows. So (true, true, absent)
    // gives none, (true, true, 1) the portal and (false, true, 1) X11.
    if (waylandSession) {
        return portalShortcutsVersion && *portalShortcutsVersion >= 1 ? Facility::desktopPortal
                                                                      : Facility::none;
    }
    return hasX11Connection ? Facility::x11 : Facility::none;
}

bool waylandSessionFromEnvironment() {
    const QByteArray type = qgetenv("XDG_SESSION_TYPE").trimmed().toLower();
    // An explicit "x11" wins even when WAYLAND_DISPLAY is set, so this test must come first.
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
    // Replaces the whole record, so a reason from an earlier choice does not linger.
    noted() = Noted{chosen, waylandSession, reason};
}

Facility facility() {
    return noted().facility;
}

bool isWaylandSession() {
    return noted().wayland;
}

QString commandToRun(const QString& scriptName) {
    // Names made only of these characters go into the command unquoted. An empty name does not
    // match and becomes ''.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=@%+,-]+$"));
    QString name = scriptName;
    if (!plain.match(name).hasMatch()) {
        // Inner quotes are escaped before the outer ones are added, or those would be escaped too.
        // The name it's on becomes 'it'\''s on', which a POSIX shell reads back as one argument.
        name.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        name = QLatin1Char('\'') + name + QLatin1Char('\'');
    }
    return QStringLiteral("tarnwick run ") + name;
}

Availability forScript(const QString& scriptName, const QString& scriptId) {
    // Makes the back-end (and so the choice) when nothing has asked for it yet.
    const bool works = HotKeyManager::isAvailable();
    const Noted& state = noted();
    if (works && state.facility == Facility::desktopPortal) {
        // No answer yet is not a failure: the general portal text below is used instead.
        if (auto answer = desktopAnswer(scriptName, scriptId)) {
            return *answer;
        }
        return {Kind::availableThroughDesktop,
                tr("Your desktop may show its own dialog to confirm or change this shortcut, or "
                   "ask you to give it a key in its keyboard shortcut settings."),
                {}};
    }
    if (works) {
        return {Kind::available, {}, {}};
    }
    // Tested before the reason, so on Wayland the user gets a command to bind by hand rather than
    // the noted reason.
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
