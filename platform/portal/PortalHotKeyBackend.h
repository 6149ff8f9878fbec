#pragma once

#include "HotKeyBackend.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

// Global hot keys through the desktop portal's GlobalShortcuts interface (Wayland sessions).
// The desktop owns the key grab: this back-end asks it for one shortcut per registered hot key
// (id: the caller's identifier, a script id; description: a readable name; preferred trigger:
// the combination) and turns its Activated and Deactivated signals into presses and releases of
// the registration's (signature, number) id.
//
// A portal session can be bound only once, so every change of the registrations (coalesced
// within one turn of the event loop) opens a new session and binds the whole set; the old
// session is closed. The set goes in CreateSession's options as well as in BindShortcuts (the
// KDE back-end registers only the former), every session has the same token (the KDE back-end
// names its kglobalaccel component after it, where the user's keys for the shortcuts are kept
// across restarts), and after a bind the session's shortcuts are read back (ListShortcuts),
// so that what is reported is what the desktop lists. An Activated while the shortcut is down
// is a repeat, unless it comes a second or more after the previous one: desktops that
// activate a shortcut without a key (invoked from their settings or over the bus) send no
// Deactivated, and the next real press must not be taken for a repeat. A session that the portal
// closes is opened anew (with a growing delay when that keeps happening). The desktop may show its
// own dialog to confirm or change a trigger; a changed trigger is logged, not treated as a failure.
// A refused bind is one error record, and the registrations stay listed (inert) so that the next
// change tries again.
class PortalHotKeyBackend : public QObject, public HotKeyBackend {
    Q_OBJECT
public:
    static constexpr const char* serviceName = "org.freedesktop.portal.Desktop";
    static constexpr const char* objectPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* interfaceName = "org.freedesktop.portal.GlobalShortcuts";
    // The token of every session (the KDE back-end's kglobalaccel component is named after it).
    static constexpr const char* sessionToken = "tarnwick";
    // An Activated this long after the previous one of a shortcut that is down is a new press.
    static constexpr std::uint64_t repeatWindowMicroseconds = 1000000;

    // What the desktop shows for one registration.
    struct ShortcutInfo {
        QString identifier;  // the caller's identifier (a script id)
        QString description; // readable text (a script's name)
        QString keyText;     // the key text the hot key was recorded with
    };
    // Describes a registration when it is bound; an empty identifier falls back to the number.
    using Describer = std::function<ShortcutInfo(HotKeyID hotKeyID)>;

    // One shortcut as the desktop reports it after a bind.
    struct BoundShortcut {
        QString shortcutId;
        HotKeyID hotKeyID;
        QString preferredTrigger;
        QString triggerDescription; // the desktop's text, empty until it answers
        // The desktop lists the shortcut (in its answer to the bind, its list of the session's
        // shortcuts or a change), and it has a trigger there: some desktops leave new
        // shortcuts without one until the user gives it in their own settings.
        bool listed = false;
        bool assigned = false;
    };

    // The GlobalShortcuts version that the portal on this bus offers (its "version"
    // property); absent when there is no portal or it lacks the interface.
    static std::optional<std::uint32_t> portalVersion(const QDBusConnection& bus,
                                                      int timeoutMilliseconds = 3000);

    explicit PortalHotKeyBackend(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalHotKeyBackend() override;
    PortalHotKeyBackend(const PortalHotKeyBackend&) = delete;
    PortalHotKeyBackend& operator=(const PortalHotKeyBackend&) = delete;

    void setDescriber(Describer describer);

    bool isAvailable() const override;
    QString unavailableReason() const override;
    std::optional<AppError> installEventHandler(EventHandler handler) override;
    void removeEventHandler() override;
    std::variant<Handle, AppError> registerHotKey(std::uint16_t keyCode, std::uint32_t modifierMask,
                                                  HotKeyID hotKeyID) override;
    void unregisterHotKey(Handle handle) override;
    DesktopShortcut desktopShortcut(HotKeyID hotKeyID) const override;

    // The current session's object path, empty while there is none.
    QString sessionHandle() const { return session; }
    // The shortcuts of the last successful bind of the current session.
    const std::vector<BoundShortcut>& boundShortcuts() const { return bound; }
    // True while a session is being opened or bound (or a change waits to be bound).
    bool isBusy() const;
    // The desktop refused the last bind (or the session it needed).
    bool lastBindRefused() const { return refused; }

    // Closes the session and leaves the bus (at the application's end); the back-end is then
    // unavailable.
    void shutDown();

signals:
    // A bind finished: accepted (possibly with changed triggers) or refused.
    void shortcutsBound(bool accepted);
    // The portal closed the current session.
    void sessionClosed();
    // The desktop changed the trigger of a bound shortcut (the user did, in its settings).
    void shortcutsChanged();

private slots:
    void onRequestResponse(const QDBusMessage& message);
    void onSessionClosed(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);
    void onDeactivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);

private:
    enum class Step { none, creatingSession, binding, listing };
    struct Registration {
        HotKeyID hotKeyID;
        std::uint16_t keyCode = 0;
        std::uint32_t modifierMask = 0;
    };

    QString senderPathElement() const;
    QString newToken();
    void scheduleRebind(int delayMilliseconds = 0);
    void rebind();
    void closeSession();
    void createSession();
    QVariant shortcutsToBind();
    void bindShortcuts();
    void listShortcuts();
    void applyListed(const QVariant& shortcuts, bool complete);
    void bindFinished();
    void watchRequest(const QString& requestPath);
    void unwatchRequest();
    void requestFailed(const QString& what, const QString& reason);
    void releaseHeldKeys();
    void deliver(EventKind kind, const HotKeyID& hotKeyID, std::uint64_t timestamp);
    const BoundShortcut* findBound(const QString& shortcutId) const;

    QDBusConnection bus;
    bool connected = false;
    EventHandler handler;
    Describer describer;
    std::map<Handle, Registration> registrations;
    Handle nextHandle = 1;

    Step step = Step::none;
    QString session;
    QString pendingSession; // the handle asked for while creating
    QString requestPath;
    std::vector<BoundShortcut> bound;
    std::vector<BoundShortcut> binding; // sent, waiting for the answer
    // Shortcut ids that are down, with the time of their last Activated (microseconds on
    // `monotonic`).
    std::map<QString, std::uint64_t> held;
    QElapsedTimer monotonic;
    bool changedWhileBusy = false;
    bool refused = false;
    QTimer rebindTimer;
    int consecutiveCloses = 0;
    QElapsedTimer sessionStarted;
    std::unique_ptr<QDBusServiceWatcher> serviceWatcher;
};
