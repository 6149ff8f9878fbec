/*
 * Binds hot keys as global shortcuts through the desktop portal and turns its signals into press
 * and release events. Registering or unregistering only edits `registrations` and starts a timer;
 * rebind() then replaces the session in a round of three requests: create, bind, list. `step`
 * names the request in progress. Each request has a method reply, which gives the request's path,
 * and a Response signal, which gives the result and moves the round on. Changes during a round set
 * changedWhileBusy and lead to another one. `binding` holds the set being asked for, `bound` the
 * one in force.
 */
#include "PortalHotKeyBackend.h"

#include "AppLogger.h"
#include "PortalTrigger.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>
#include <utility>

namespace PortalWire {

// One element of a(sa{sv}): a shortcut id and its vardict.
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// The wire format has no field names, so id and properties must be written in the same order in
// which the operator below reads them.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace PortalWire

// Lets a QVariant hold the type; it has to stand outside the namespaces and before the first use
// in a QVariant.
Q_DECLARE_METATYPE(PortalWire::Shortcut)

namespace {

constexpr const char* requestInterface = "org.freedesktop.portal.Request";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";
// A session that lived this long before the portal closed it counts as a fresh start.
constexpr qint64 stableSessionMilliseconds = 30000;
constexpr int longestRetryMilliseconds = 60000;

void registerWireTypes() {
    // The initializer of the static runs once per process, however many back-ends are made. It
    // must have run before a list of shortcuts is sent or read, so the constructor calls this
    // first.
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalWire::Shortcut>();
        qDBusRegisterMetaType<QList<PortalWire::Shortcut>>();
        return true;
    }();
    (void)registered;
}

// The shortcuts of a result vardict or a signal argument (a(sa{sv}), demarshalled late).
QList<PortalWire::Shortcut> shortcutsOf(const QVariant& value) {
    // Stays empty for a value of neither form, including the invalid QVariant of a missing
    // "shortcuts" entry. applyListed() then finds none of the bound shortcuts in it.
    QList<PortalWire::Shortcut> shortcuts;
    if (value.canConvert<QDBusArgument>()) {
        value.value<QDBusArgument>() >> shortcuts;
    } else if (value.canConvert<QList<PortalWire::Shortcut>>()) {
        shortcuts = value.value<QList<PortalWire::Shortcut>>();
    }
    return shortcuts;
}

QVariantMap mapOf(const QVariant& value) {
    // A map nested in a message may still be a raw QDBusArgument, which toMap() would not unpack.
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

QString pathOf(const QVariant& value) {
    // Handles are accepted as an object path or as a string; both end up as plain text, so that
    // they can be compared with `session`.
    if (value.canConvert<QDBusObjectPath>() && value.userType() == qMetaTypeId<QDBusObjectPath>()) {
        return value.value<QDBusObjectPath>().path();
    }
    return value.toString();
}

QString responseText(std::uint32_t code) {
    // The callers ask only for codes other than 0, since 0 means success.
    switch (code) {
    case 1:
        return QStringLiteral("cancelled by the user");
    case 2:
        return QStringLiteral("ended by the desktop");
    default:
        return QStringLiteral("answer %1").arg(code);
    }
}

AppError backendError(const QString& description, const QString& reason) {
    AppError error;
    error.description = description;
    error.failureReason = reason;
    error.code = HotKeyBackend::unavailableErr;
    error.domain = QStringLiteral("PortalHotKeyBackend");
    return error;
}

} // namespace

// Reads the portal's version property with a blocking call, so the caller can be held up for
// timeoutMilliseconds. A missing bus, an error reply, a timeout and a value that is not a number
// all give nullopt.
std::optional<std::uint32_t> PortalHotKeyBackend::portalVersion(const QDBusConnection& bus,
                                                                int timeoutMilliseconds) {
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    call << QString::fromLatin1(interfaceName) << QStringLiteral("version");
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        AppLogger::info(QStringLiteral("no desktop portal shortcuts: ") + reply.errorMessage());
        return std::nullopt;
    }
    bool ok = false;
    // The Properties interface wraps the value in a variant of its own, which has to be opened
    // before the number can be read.
    const std::uint32_t version =
        reply.arguments().front().value<QDBusVariant>().variant().toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return version;
}

// `connected` is read from the member `bus`, as the parameter has been moved from by then, so
// `bus` must be declared before it. It is not updated when the connection drops later; only
// shutDown() changes it.
PortalHotKeyBackend::PortalHotKeyBackend(QDBusConnection connection)
    : bus(std::move(connection)), connected(bus.isConnected()) {
    registerWireTypes();
    rebindTimer.setSingleShot(true);
    monotonic.start();
    // The session is closed at aboutToQuit, while the application object and the bus connection
    // still exist.
    if (auto* application = QCoreApplication::instance()) {
        connect(application, &QCoreApplication::aboutToQuit, this, &PortalHotKeyBackend::shutDown);
    }
    connect(&rebindTimer, &QTimer::timeout, this, &PortalHotKeyBackend::rebind);
    if (!connected) {
        return;
    }
    const QString service = QString::fromLatin1(serviceName);
    const QString path = QString::fromLatin1(objectPath);
    const QString interface = QString::fromLatin1(interfaceName);
    bus.connect(service, path, interface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusMessage)));
    bus.connect(service, path, interface, QStringLiteral("Deactivated"), this,
                SLOT(onDeactivated(QDBusMessage)));
    bus.connect(service, path, interface, QStringLiteral("ShortcutsChanged"), this,
                SLOT(onShortcutsChanged(QDBusMessage)));
    // A portal that goes away takes its sessions along; one that comes (back) gets them anew.
    serviceWatcher = std::make_unique<QDBusServiceWatcher>(
        service, bus, QDBusServiceWatcher::WatchForOwnerChange);
    connect(serviceWatcher.get(), &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // The session died with the portal, so it is forgotten without a Close call. Resetting
        // `step` makes late replies of the broken round count for nothing. The held keys are
        // released before `bound` is cleared, because their hot key ids are looked up there.
        unwatchRequest();
        session.clear();
        step = Step::none;
        releaseHeldKeys();
        bound.clear();
        binding.clear();
    });
    connect(serviceWatcher.get(), &QDBusServiceWatcher::serviceRegistered, this,
            [this] { scheduleRebind(); });
}

PortalHotKeyBackend::~PortalHotKeyBackend() {
    // After the application object is gone the bus may be too (a back-end kept in a static).
    if (QCoreApplication::instance()) {
        shutDown();
    }
}

// Can run twice, at the application's end and again from the destructor: the second run stops at
// the check of `connected`.
void PortalHotKeyBackend::shutDown() {
    // Dropped first, so that closing the session below, which releases held keys, no longer calls
    // into an owner that may be going away.
    handler = nullptr;
    rebindTimer.stop();
    if (!connected) {
        return;
    }
    unwatchRequest();
    closeSession();
    serviceWatcher.reset();
    connected = false;
}

void PortalHotKeyBackend::setDescriber(Describer newDescriber) {
    describer = std::move(newDescriber);
}

bool PortalHotKeyBackend::isAvailable() const {
    return connected;
}

QString PortalHotKeyBackend::unavailableReason() const {
    return connected ? QString()
                     : QStringLiteral("there is no session bus to reach the desktop portal");
}

bool PortalHotKeyBackend::isBusy() const {
    // A change noted during a round counts as busy too, because the present answers are about to
    // be replaced.
    return step != Step::none || rebindTimer.isActive() || changedWhileBusy;
}

HotKeyBackend::DesktopShortcut PortalHotKeyBackend::desktopShortcut(HotKeyID hotKeyID) const {
    // The order of the checks matters. During a round the earlier answers no longer hold, and
    // after a refusal `bound` is empty, so a search first would hide the refusal behind the
    // default answer.
    if (isBusy()) {
        return {};
    }
    if (refused) {
        return {DesktopAnswer::refused, {}};
    }
    const auto found = std::find_if(bound.begin(), bound.end(),
                                    [&](const BoundShortcut& s) { return s.hotKeyID == hotKeyID; });
    if (found == bound.end()) {
        return {};
    }
    if (!found->listed) {
        return {DesktopAnswer::notListed, {}};
    }
    if (!found->assigned) {
        return {DesktopAnswer::awaitingTrigger, {}};
    }
    return {DesktopAnswer::assigned, found->triggerDescription};
}

std::optional<AppError> PortalHotKeyBackend::installEventHandler(EventHandler newHandler) {
    if (!connected) {
        return backendError(QStringLiteral("Global hot keys are unavailable"), unavailableReason());
    }
    handler = std::move(newHandler);
    return std::nullopt;
}

void PortalHotKeyBackend::removeEventHandler() {
    handler = nullptr;
}

std::variant<HotKeyBackend::Handle, AppError>
PortalHotKeyBackend::registerHotKey(std::uint16_t keyCode, std::uint32_t modifierMask,
                                    HotKeyID hotKeyID) {
    if (!connected) {
        return backendError(QStringLiteral("Global hot keys are unavailable"), unavailableReason());
    }
    // A key without a trigger name is turned down here, before it gets a handle and a place in the
    // next round.
    if (PortalTrigger::fromKey(keyCode, modifierMask).isEmpty()) {
        return backendError(QStringLiteral("The key cannot be a desktop shortcut"),
                            QStringLiteral("key code %1 has no key name").arg(keyCode));
    }
    // The handle is given out before the desktop has been asked. Whether the shortcut really works
    // shows later, through shortcutsBound() and desktopShortcut().
    const Handle handle = nextHandle++;
    registrations[handle] = Registration{hotKeyID, keyCode, modifierMask};
    scheduleRebind();
    return handle;
}

void PortalHotKeyBackend::unregisterHotKey(Handle handle) {
    // An unknown handle, or one already unregistered, removes nothing and so does not cost a new
    // session.
    if (registrations.erase(handle) > 0) {
        scheduleRebind();
    }
}

// Gives the bus name in the form the portal uses inside object paths: ":1.42" becomes "1_42".
QString PortalHotKeyBackend::senderPathElement() const {
    QString sender = bus.baseService();
    if (sender.startsWith(QLatin1Char(':'))) {
        sender.remove(0, 1);
    }
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

QString PortalHotKeyBackend::newToken() {
    // 64 random bits as 16 hexadecimal digits padded with zeros, so 255 gives
    // "tarnwick_00000000000000ff". A new token for each request gives it a path of its own, and a
    // late answer to an older request does not match requestPath.
    return QStringLiteral("tarnwick_%1")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

void PortalHotKeyBackend::scheduleRebind(int delayMilliseconds) {
    // After shutDown() (the application's end, when process-wide owners let go of their hot
    // keys) there is nothing to tell the desktop.
    if (!connected || !QCoreApplication::instance()) {
        return;
    }
    if (step != Step::none) {
        // The delay is dropped here; the end of the round, whether good or bad, schedules the next
        // one.
        changedWhileBusy = true;
        return;
    }
    // Starting a running timer starts it over, so a burst of registrations leads to one rebind,
    // counted from the last of them.
    rebindTimer.start(delayMilliseconds);
}

void PortalHotKeyBackend::rebind() {
    // The timer can fire during a round: closeSession() below may release a held key, and a
    // handler that then registers a hot key starts the timer while `step` is still none, just
    // before createSession() begins.
    if (step != Step::none) {
        changedWhileBusy = true;
        return;
    }
    changedWhileBusy = false;
    // A session can be bound once only: a changed set needs a new one.
    closeSession();
    // Without registrations the round ends with the old session closed; no signal is emitted.
    if (registrations.empty() || !connected) {
        return;
    }
    createSession();
}

void PortalHotKeyBackend::closeSession() {
    if (session.isEmpty()) {
        return;
    }
    // Unsubscribed before Close is sent, so that the end of a session we close ourselves is not
    // taken for the desktop's doing, which would start the retry in onSessionClosed().
    bus.disconnect(QString::fromLatin1(serviceName), session, QString::fromLatin1(sessionInterface),
                   QStringLiteral("Closed"), this, SLOT(onSessionClosed(QDBusMessage)));
    const QDBusMessage close = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), session, QString::fromLatin1(sessionInterface),
        QStringLiteral("Close"));
    bus.asyncCall(close);
    session.clear();
    // Must come before `bound` is cleared, since the releases find their hot key ids there.
    releaseHeldKeys();
    bound.clear();
}

void PortalHotKeyBackend::watchRequest(const QString& path) {
    // One request is watched at a time; the previous subscription has to go before requestPath is
    // overwritten, as the path is needed to undo it.
    unwatchRequest();
    requestPath = path;
    bus.connect(QString::fromLatin1(serviceName), requestPath,
                QString::fromLatin1(requestInterface), QStringLiteral("Response"), this,
                SLOT(onRequestResponse(QDBusMessage)));
}

void PortalHotKeyBackend::unwatchRequest() {
    if (requestPath.isEmpty()) {
        return;
    }
    bus.disconnect(QString::fromLatin1(serviceName), requestPath,
                   QString::fromLatin1(requestInterface), QStringLiteral("Response"), this,
                   SLOT(onRequestResponse(QDBusMessage)));
    requestPath.clear();
}

void PortalHotKeyBackend::createSession() {
    const QString token = newToken();
    // The session token is the same in each round, unlike the request token, so the predicted
    // session path stays the same while the bus name does.
    const QString sessionToken = QString::fromLatin1(PortalHotKeyBackend::sessionToken);
    const QString sender = senderPathElement();
    // Subscribed before the call, so that a quick answer is not missed.
    watchRequest(QString::fromLatin1(objectPath) + QStringLiteral("/request/") + sender +
                 QLatin1Char('/') + token);
    // Kept as a fallback for a Response that carries no session handle.
    pendingSession = QString::fromLatin1(objectPath) + QStringLiteral("/session/") + sender +
                     QLatin1Char('/') + sessionToken;
    step = Step::creatingSession;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QStringLiteral("CreateSession"));
    // The shortcuts are passed here and built afresh in bindShortcuts(), so a hot key registered
    // in between is already part of the bind.
    call << QVariantMap{{QStringLiteral("handle_token"), token},
                        {QStringLiteral("session_handle_token"), sessionToken},
                        {QStringLiteral("shortcuts"), shortcutsToBind()}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *w;
        // The Response signal may overtake this reply. The round has then moved on to binding, and
        // following the path below would replace the watch of the new request by that of a
        // finished one.
        if (step != Step::creatingSession) {
            return;
        }
        if (reply.isError()) {
            requestFailed(QStringLiteral("CreateSession"), reply.error().message());
            return;
        }
        // The portal may choose another path than the predicted one; the watch then moves there.
        if (reply.value().path() != requestPath) {
            watchRequest(reply.value().path());
        }
    });
}

QVariant PortalHotKeyBackend::shortcutsToBind() {
    // Besides returning the list for the portal, this fills `binding` with one entry for each
    // shortcut in it, which becomes `bound` once the portal accepts the bind.
    binding.clear();
    QList<PortalWire::Shortcut> shortcuts;
    std::vector<Registration> ordered;
    for (const auto& [handle, registration] : registrations) {
        ordered.push_back(registration);
    }
    // Registration order, so that the first binding of an identifier keeps the plain id.
    std::sort(ordered.begin(), ordered.end(), [](const Registration& a, const Registration& b) {
        // `registrations` is ordered by handle; sorting by hot key id makes the choice of shortcut
        // ids below depend on those ids alone.
        return a.hotKeyID.id < b.hotKeyID.id;
    });
    std::set<QString> usedIds;
    for (const auto& registration : ordered) {
        // The describer is optional. Without one, or when it leaves fields empty, a hot key with
        // id 5 is sent as "hotkey-5" with the description "Tarnwick hot key 5".
        ShortcutInfo info = describer ? describer(registration.hotKeyID) : ShortcutInfo{};
        QString shortcutId = info.identifier.isEmpty()
                                 ? QStringLiteral("hotkey-%1").arg(registration.hotKeyID.id)
                                 : info.identifier;
        // Two bindings of one script (a hand-edited file) need two shortcut ids.
        if (usedIds.count(shortcutId) > 0) {
            // Hot keys 3 and 7 that share the identifier "abc" are sent as "abc" and "abc#7".
            shortcutId += QStringLiteral("#%1").arg(registration.hotKeyID.id);
        }
        usedIds.insert(shortcutId);
        if (info.description.isEmpty()) {
            info.description = QStringLiteral("Tarnwick hot key %1").arg(registration.hotKeyID.id);
        }
        // Only a preference: the desktop may assign another trigger or none, which applyListed()
        // reads back.
        const QString trigger =
            PortalTrigger::fromKey(registration.keyCode, registration.modifierMask, info.keyText);
        shortcuts.append(PortalWire::Shortcut{
            shortcutId, QVariantMap{{QStringLiteral("description"), info.description},
                                    {QStringLiteral("preferred_trigger"), trigger}}});
        binding.push_back(BoundShortcut{shortcutId, registration.hotKeyID, trigger, {}});
    }
    return QVariant::fromValue(shortcuts);
}

void PortalHotKeyBackend::bindShortcuts() {
    const QVariant shortcuts = shortcutsToBind();
    const QString token = newToken();
    watchRequest(QString::fromLatin1(objectPath) + QStringLiteral("/request/") +
                 senderPathElement() + QLatin1Char('/') + token);
    // Set before the call goes out, since the reply and the Response are judged by it.
    step = Step::binding;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QStringLiteral("BindShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session)) << shortcuts << QString()
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const QString boundSession = session;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, boundSession](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                // The reply no longer matters when its Response came first and moved the round on,
                // or when the session has been closed or replaced since the call.
                if (step != Step::binding || session != boundSession) {
                    return;
                }
                if (reply.isError()) {
                    requestFailed(QStringLiteral("BindShortcuts"), reply.error().message());
                    return;
                }
                if (reply.value().path() != requestPath) {
                    watchRequest(reply.value().path());
                }
            });
}

void PortalHotKeyBackend::requestFailed(const QString& what, const QString& reason) {
    AppLogger::error(QStringLiteral("unable to register hot key: the desktop refused the global "
                                    "shortcuts (") +
                     what + QStringLiteral(": ") + reason + QLatin1Char(')'));
    // Read before `step` is reset: shortcutsBound(false) is emitted for a failed bind, while a
    // failed CreateSession shows in the log and in desktopShortcut().
    const bool wasBinding = step == Step::binding;
    // Stays set until a later bind succeeds; until then desktopShortcut() answers "refused"
    // whenever no round is running or due.
    refused = true;
    unwatchRequest();
    step = Step::none;
    binding.clear();
    // A session whose bind was refused cannot be bound again.
    closeSession();
    if (wasBinding) {
        emit shortcutsBound(false);
    }
    // A refusal is not retried by itself, so a user who cancelled is not asked again at once; only
    // a change noted during the round starts another.
    if (changedWhileBusy) {
        scheduleRebind();
    }
}

void PortalHotKeyBackend::onRequestResponse(const QDBusMessage& message) {
    if (message.path() != requestPath || message.arguments().size() < 2) {
        return;
    }
    // Done before the result is handled, because the next request sets up its own watch, which a
    // later call would remove.
    unwatchRequest();
    const std::uint32_t code = message.arguments().at(0).toUInt();
    const QVariantMap results = mapOf(message.arguments().at(1));
    if (step == Step::creatingSession) {
        if (code != 0) {
            requestFailed(QStringLiteral("CreateSession"), responseText(code));
            return;
        }
        const QString handle = results.contains(QStringLiteral("session_handle"))
                                   ? pathOf(results.value(QStringLiteral("session_handle")))
                                   : pendingSession;
        if (handle.isEmpty()) {
            requestFailed(QStringLiteral("CreateSession"), QStringLiteral("no session handle"));
            return;
        }
        session = handle;
        // Subscribed before the bind, so that a session closed while the bind is still waiting for
        // its answer is noticed.
        bus.connect(QString::fromLatin1(serviceName), session,
                    QString::fromLatin1(sessionInterface), QStringLiteral("Closed"), this,
                    SLOT(onSessionClosed(QDBusMessage)));
        bindShortcuts();
        return;
    }
    if (step == Step::listing) {
        // A failed listing is not a failed bind: the state taken from the bind's own answer stays,
        // and the round ends as a success.
        if (code == 0) {
            applyListed(results.value(QStringLiteral("shortcuts")), true);
        } else {
            AppLogger::info(QStringLiteral("the desktop did not list the session's shortcuts (") +
                            responseText(code) + QLatin1Char(')'));
        }
        bindFinished();
        return;
    }
    // An answer that arrives when no round is running has nothing left to change.
    if (step != Step::binding) {
        return;
    }
    if (code != 0) {
        requestFailed(QStringLiteral("BindShortcuts"), responseText(code));
        return;
    }
    bound = std::move(binding);
    // A moved-from vector is not guaranteed to be empty, so it is cleared explicitly.
    binding.clear();
    // Works on `bound`, which therefore has to be filled first.
    applyListed(results.value(QStringLiteral("shortcuts")), true);
    refused = false;
    // onSessionClosed() measures from here whether the session lived long enough to count as
    // stable.
    sessionStarted.start();
    listShortcuts();
}

// Asks the bound session which shortcuts it holds. A successful answer replaces the state that the
// bind's answer gave, and only after this request does the round end and shortcutsBound(true) go
// out.
void PortalHotKeyBackend::listShortcuts() {
    const QString token = newToken();
    watchRequest(QString::fromLatin1(objectPath) + QStringLiteral("/request/") +
                 senderPathElement() + QLatin1Char('/') + token);
    step = Step::listing;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromLatin1(serviceName), QString::fromLatin1(objectPath),
        QString::fromLatin1(interfaceName), QStringLiteral("ListShortcuts"));
    call << QVariant::fromValue(QDBusObjectPath(session))
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const QString listedSession = session;
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, listedSession](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (step != Step::listing || session != listedSession) {
                    return;
                }
                if (reply.isError()) {
                    // The bind stands; only the read-back is missing.
                    AppLogger::info(QStringLiteral("the desktop did not list the session's "
                                                   "shortcuts: ") +
                                    reply.error().message());
                    // The round ends here without a Response, so its subscription must not stay
                    // behind.
                    unwatchRequest();
                    bindFinished();
                    return;
                }
                if (reply.value().path() != requestPath) {
                    watchRequest(reply.value().path());
                }
            });
}

void PortalHotKeyBackend::bindFinished() {
    // Reset before the signal, so that a receiver that calls desktopShortcut() gets the real
    // answer rather than the busy default, unless another round is already owed.
    step = Step::none;
    for (const auto& shortcut : bound) {
        AppLogger::info(
            QStringLiteral("shortcut ") + shortcut.shortcutId + QStringLiteral(" asked for ") +
            shortcut.preferredTrigger +
            (!shortcut.listed ? QStringLiteral(", the desktop does not list it")
             : shortcut.assigned
                 ? QStringLiteral(", the desktop triggers it by ") + shortcut.triggerDescription
                 : QStringLiteral(", the desktop lists it without a trigger")));
    }
    emit shortcutsBound(true);
    if (changedWhileBusy) {
        scheduleRebind();
    }
}

// Copies what the portal reports into `bound`. With `complete`, a shortcut missing from the list
// loses its state; otherwise it keeps it. If "a" and "b" are bound and only "a" is reported, "b"
// becomes unlisted after a full listing but stays as it was after a change signal.
void PortalHotKeyBackend::applyListed(const QVariant& value, bool complete) {
    const auto listed = shortcutsOf(value);
    for (auto& shortcut : bound) {
        const auto found =
            std::find_if(listed.begin(), listed.end(), [&](const PortalWire::Shortcut& s) {
                return s.id == shortcut.shortcutId;
            });
        if (found == listed.end()) {
            if (complete) {
                shortcut.listed = false;
                shortcut.assigned = false;
                shortcut.triggerDescription.clear();
            }
            continue;
        }
        shortcut.listed = true;
        shortcut.triggerDescription =
            found->properties.value(QStringLiteral("trigger_description")).toString();
        // A listed shortcut with a missing or empty description has no trigger yet, which
        // desktopShortcut() reports as awaitingTrigger.
        shortcut.assigned = !shortcut.triggerDescription.isEmpty();
    }
}

void PortalHotKeyBackend::onSessionClosed(const QDBusMessage& message) {
    // Ignores a signal for a session that has already been given up.
    if (session.isEmpty() || message.path() != session) {
        return;
    }
    bus.disconnect(QString::fromLatin1(serviceName), session, QString::fromLatin1(sessionInterface),
                   QStringLiteral("Closed"), this, SLOT(onSessionClosed(QDBusMessage)));
    session.clear();
    releaseHeldKeys();
    bound.clear();
    // The session can end in the middle of a round; the open request is then abandoned, so that
    // scheduleRebind() below starts the timer instead of only noting a change.
    if (step != Step::none) {
        unwatchRequest();
        step = Step::none;
        binding.clear();
    }
    // The timer is valid only after a first successful bind. A session that lasted at least 30
    // seconds resets the count, so one close after a long run is answered quickly.
    if (sessionStarted.isValid() && sessionStarted.elapsed() >= stableSessionMilliseconds) {
        consecutiveCloses = 0;
    }
    // A portal that keeps closing sessions is asked less and less often.
    const int delay = std::min(longestRetryMilliseconds, 250 << std::min(consecutiveCloses, 8));
    // Counted after the delay was computed, so the waits run 250, 500, 1000 ms and so on up to
    // 32000 ms for the eighth close. The ninth would give 64000 and is cut to 60000, as are those
    // after it.
    ++consecutiveCloses;
    AppLogger::info(QStringLiteral("the desktop closed the global shortcuts session; binding the "
                                   "hot keys again in %1 ms")
                        .arg(delay));
    emit sessionClosed();
    // The retry builds the whole set from `registrations`, so a noted change needs no round of its
    // own. If a receiver of the signal above has just started the timer, the call below starts it
    // over with the longer delay.
    changedWhileBusy = false;
    scheduleRebind(delay);
}

// The result points into `bound` and is dangling once that is changed or cleared, so it must not
// be used across a call of the handler.
const PortalHotKeyBackend::BoundShortcut*
PortalHotKeyBackend::findBound(const QString& shortcutId) const {
    const auto found = std::find_if(bound.begin(), bound.end(), [&](const BoundShortcut& s) {
        return s.shortcutId == shortcutId;
    });
    return found == bound.end() ? nullptr : &*found;
}

void PortalHotKeyBackend::onActivated(const QDBusMessage& message) {
    const auto args = message.arguments();
    // Short messages and shortcuts of other sessions are ignored.
    if (args.size() < 3 || session.isEmpty() || pathOf(args.at(0)) != session) {
        return;
    }
    const QString shortcutId = args.at(1).toString();
    const BoundShortcut* shortcut = findBound(shortcutId);
    if (!shortcut) {
        return;
    }
    const std::uint64_t timestamp = args.at(2).toULongLong();
    // Our own clock: back-ends differ in the unit of their time stamps.
    const auto now = static_cast<std::uint64_t>(monotonic.nsecsElapsed() / 1000);
    const auto down = held.find(shortcutId);
    if (down != held.end()) {
        // A second activation while the key is held is a repeat; one long after the last is a
        // new press after an activation that was never deactivated.
        const std::uint64_t previous = std::exchange(down->second, now);
        // The stored time was just moved on to this activation, so the window runs from the last
        // repeat, not from the first press. A key held for long stays one press as long as each
        // gap is shorter than the window.
        if (now < previous + repeatWindowMicroseconds) {
            return;
        }
        // The missing release is supplied before the new press, so that the handler sees presses
        // and releases in pairs. The id is copied because the handler may change `bound`.
        held.erase(down);
        const HotKeyID hotKeyID = shortcut->hotKeyID;
        deliver(EventKind::hotKeyReleased, hotKeyID, timestamp);
        shortcut = findBound(shortcutId); // the handler may have changed the registrations
        if (!shortcut) {
            return;
        }
    }
    // Recorded before the handler runs, so that a repeat or release that arrives while it is still
    // running finds the key held.
    held[shortcutId] = now;
    // A press that got through shows that the session works, so the next close is retried after
    // the shortest wait.
    consecutiveCloses = 0;
    deliver(EventKind::hotKeyPressed, shortcut->hotKeyID, timestamp);
}

void PortalHotKeyBackend::onDeactivated(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() < 3 || session.isEmpty() || pathOf(args.at(0)) != session) {
        return;
    }
    const QString shortcutId = args.at(1).toString();
    const BoundShortcut* shortcut = findBound(shortcutId);
    // A release counts only after a recorded press. A second Deactivated, or one after
    // releaseHeldKeys(), therefore delivers nothing.
    if (!shortcut || held.erase(shortcutId) == 0) {
        return;
    }
    deliver(EventKind::hotKeyReleased, shortcut->hotKeyID, args.at(2).toULongLong());
}

void PortalHotKeyBackend::onShortcutsChanged(const QDBusMessage& message) {
    const auto args = message.arguments();
    if (args.size() < 2 || session.isEmpty() || pathOf(args.at(0)) != session) {
        return;
    }
    // The signal is treated as possibly partial, so shortcuts it does not mention keep their
    // state.
    applyListed(args.at(1), false);
    for (const auto& changed : shortcutsOf(args.at(1))) {
        AppLogger::info(QStringLiteral("the desktop now triggers shortcut ") + changed.id +
                        QStringLiteral(" by ") +
                        changed.properties.value(QStringLiteral("trigger_description")).toString());
    }
    emit shortcutsChanged();
}

// Ends each press still open when a session goes away, as no Deactivated will follow. `bound` must
// still hold the session's shortcuts when this is called.
void PortalHotKeyBackend::releaseHeldKeys() {
    // Taken out of the member first, so that a handler that causes another call of this method
    // finds nothing left to release twice.
    const auto keys = std::move(held);
    held.clear();
    for (const auto& [shortcutId, time] : keys) {
        if (const BoundShortcut* shortcut = findBound(shortcutId)) {
            // No signal of the portal stands behind this release, so its time is 0.
            deliver(EventKind::hotKeyReleased, shortcut->hotKeyID, 0);
        }
    }
}

// Builds the event and calls the handler, or does nothing without one. A time of 5000000 becomes
// 5000; the cast keeps the low 32 bits, so the milliseconds wrap after about 49.7 days.
void PortalHotKeyBackend::deliver(EventKind kind, const HotKeyID& hotKeyID,
                                  std::uint64_t timestamp) {
    if (!handler) {
        return;
    }
    // The portal's time stamp is in microseconds; the event carries milliseconds.
    const Event event{kind, hotKeyID, static_cast<std::uint32_t>(timestamp / 1000)};
    // The handler may remove or replace itself while it runs; the copy keeps the function alive
    // until it returns. The event lives on this stack frame, so the handler must not keep its
    // pointer.
    const EventHandler call = handler;
    call(&event);
}
