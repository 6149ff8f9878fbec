// A desktop portal of our own for the tests: org.freedesktop.portal.GlobalShortcuts with its
// Request and Session objects, as the interface documentation describes them, on the session
// bus under org.freedesktop.portal.Desktop. It records every call and is steered through
// io.tarnwick.test.PortalDouble on the same object (activate a shortcut, close a session,
// refuse a bind, change a trigger, leave a shortcut without a trigger as some desktops do until
// the user gives one in their settings, give it one later). "--version N" sets the interface's
// version; 0 leaves the interface out (a portal without global shortcuts).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>
#include <map>
#include <set>

namespace DoubleWire {

// One entry of the a(sa{sv}) lists that the portal calls carry. The id is chosen by the
// application; properties hold description and preferred_trigger on the way in, and description
// and trigger_description on the way out.
struct Shortcut {
    QString id;
    QVariantMap properties;
};

// Writes the pair as a D-Bus structure (sa{sv}). QtDBus also derives the type's signature from
// this operator when the type is registered, so the order and types of the fields are part of the
// wire format, and bindShortcuts compares against that signature.
QDBusArgument& operator<<(QDBusArgument& argument, const Shortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Must read the fields in the order the other operator writes them, since a QDBusArgument is a
// cursor that moves on with each read.
const QDBusArgument& operator>>(const QDBusArgument& argument, Shortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

} // namespace DoubleWire

// Has to stand outside the namespaces and before the first QVariant::fromValue of the type. Qt
// then covers QList<DoubleWire::Shortcut> without a declaration of its own.
Q_DECLARE_METATYPE(DoubleWire::Shortcut)

namespace {

// Object path of the portal itself; request and session paths are built below it.
const QString root = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");
const QString controlInterface = QStringLiteral("io.tarnwick.test.PortalDouble");

// Turns a unique bus name into something allowed as an object path element, as the portal's path
// scheme asks: ":1.42" becomes "1_42".
QString senderElement(QString sender) {
    if (sender.startsWith(QLatin1Char(':'))) {
        sender.remove(0, 1);
    }
    return sender.replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Tokens come from the caller and end up in an object path, where only letters, digits and
// underscores are permitted. An empty token does not match, so a missing option is treated like a
// malformed one.
bool validElement(const QString& token) {
    static const QRegularExpression element(QStringLiteral("^[A-Za-z0-9_]+$"));
    return element.match(token).hasMatch();
}

// A dictionary received as an argument arrives as a still marshalled QDBusArgument, which toMap()
// would not unpack. Values that are neither give an empty map, so callers can look up options
// without checking first.
QVariantMap mapOf(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    }
    return value.toMap();
}

class PortalDouble : public QDBusVirtualObject {
public:
    explicit PortalDouble(std::uint32_t version) : version(version) {}

    // Only the root describes itself. With version 0 a placeholder takes the place of the
    // shortcuts interface, so introspection agrees with handleMessage, which then refuses its
    // methods too.
    QString introspect(const QString& path) const override {
        if (path != root) {
            return {};
        }
        return QStringLiteral("<interface name=\"%1\"/><interface name=\"%2\"/>")
            .arg(version > 0 ? shortcutsInterface : QStringLiteral("org.freedesktop.portal.Empty"),
                 controlInterface);
    }

    // Takes the calls for the root and for the paths below it. Each branch sends its own reply or
    // error and returns true, which tells QtDBus that the message is dealt with; returning false
    // would have QtDBus answer as well.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (message.path() == root &&
            interface == QLatin1String("org.freedesktop.DBus.Properties")) {
            return properties(message, connection);
        }
        // With version 0, or with a member not listed here, the call drops through to the
        // UnknownMethod error at the end, as it would on a portal lacking the method.
        if (message.path() == root && interface == shortcutsInterface && version > 0) {
            if (member == QLatin1String("CreateSession")) {
                return createSession(message, connection);
            }
            if (member == QLatin1String("BindShortcuts")) {
                return bindShortcuts(message, connection);
            }
            if (member == QLatin1String("ListShortcuts")) {
                return listShortcuts(message, connection);
            }
        }
        if (message.path() == root && interface == controlInterface) {
            return control(message, connection);
        }
        // Session and request objects exist only as paths, so Close is matched by interface on
        // whatever path it was sent to.
        if (interface == sessionInterface && member == QLatin1String("Close")) {
            // Recorded before the erase, because "known" tells whether the session was still open
            // when the call came in. Closing a path that is not in the map still gets a normal
            // reply and shows up with known = false.
            record(message, {{QStringLiteral("member"), QStringLiteral("Session.Close")},
                             {QStringLiteral("path"), message.path()},
                             {QStringLiteral("known"), sessions.count(message.path()) > 0}});
            sessions.erase(message.path());
            connection.send(message.createReply());
            return true;
        }
        if (interface == requestInterface && member == QLatin1String("Close")) {
            record(message, {{QStringLiteral("member"), QStringLiteral("Request.Close")},
                             {QStringLiteral("path"), message.path()}});
            connection.send(message.createReply());
            return true;
        }
        connection.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
            QStringLiteral("no such method: ") + interface + QLatin1Char('.') + member));
        return true;
    }

private:
    // State of one open session, kept under its object path. owner is the unique bus name that
    // created it and the only one that may bind; shortcuts is the list as answered, which
    // ListShortcuts returns.
    struct Session {
        QString owner;
        bool bound = false;
        QList<DoubleWire::Shortcut> shortcuts;
    };

    // Appends to the log in order of arrival, adding the caller's unique bus name. Property reads
    // and control calls do not pass through here, so a test's own steering leaves no trace in the
    // log.
    void record(const QDBusMessage& message, QJsonObject entry) {
        entry.insert(QStringLiteral("sender"), message.service());
        calls.append(entry);
    }

    // The portal answers a request after a short while, as a desktop's dialog would.
    void respond(const QDBusConnection& connection, const QString& requestPath, std::uint32_t code,
                 const QVariantMap& results) {
        // The lambda runs after the handler has returned, so it holds copies of the connection,
        // path and results rather than references. The delay also puts the Response signal after
        // the method reply that hands out the request path.
        QDBusConnection bus = connection;
        QTimer::singleShot(20, [bus, requestPath, code, results]() mutable {
            QDBusMessage signal = QDBusMessage::createSignal(requestPath, requestInterface,
                                                             QStringLiteral("Response"));
            // Response carries the code first, 0 for success, then the results dictionary.
            signal << code << results;
            bus.send(signal);
        });
    }

    // Gives the path on which the Response will be sent. A client that picks its handle_token can
    // work the path out beforehand and subscribe before calling: sender ":1.42" with token "abc"
    // gives /org/freedesktop/portal/desktop/request/1_42/abc. Without a usable token the last
    // element is t1, t2 and so on. Each such call uses up a number, so call it once per message.
    QString requestPathFor(const QDBusMessage& message, const QVariantMap& options) {
        QString token = options.value(QStringLiteral("handle_token")).toString();
        if (!validElement(token)) {
            token = QStringLiteral("t%1").arg(++generated);
        }
        return root + QStringLiteral("/request/") + senderElement(message.service()) +
               QLatin1Char('/') + token;
    }

    // Answers one property, the interface's version. Other reads, GetAll and Set, and with version
    // 0 the version as well, get an error, which is how a client learns that global shortcuts are
    // not there.
    bool properties(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto args = message.arguments();
        if (message.member() == QLatin1String("Get") && args.size() == 2 &&
            args.at(0).toString() == shortcutsInterface && version > 0 &&
            args.at(1).toString() == QLatin1String("version")) {
            // Get returns a variant, hence the QDBusVariant around the value; the number inside
            // stays an unsigned 32-bit integer.
            connection.send(message.createReply(
                QVariant::fromValue(QDBusVariant(QVariant::fromValue(version)))));
            return true;
        }
        connection.send(
            message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                     QStringLiteral("no such interface or property")));
        return true;
    }

    bool createSession(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto args = message.arguments();
        const QVariantMap options = args.isEmpty() ? QVariantMap() : mapOf(args.at(0));
        const QString handleToken = options.value(QStringLiteral("handle_token")).toString();
        const QString sessionToken =
            options.value(QStringLiteral("session_handle_token")).toString();
        const QString requestPath = requestPathFor(message, options);
        // Shortcuts passed along in the options are only noted in the log. They are not stored in
        // the session, which starts empty until BindShortcuts.
        QList<DoubleWire::Shortcut> offered;
        if (const QVariant value = options.value(QStringLiteral("shortcuts"));
            value.canConvert<QDBusArgument>()) {
            value.value<QDBusArgument>() >> offered;
        }
        QJsonArray offeredIds;
        for (const auto& shortcut : offered) {
            offeredIds.append(QJsonObject{
                {QStringLiteral("id"), shortcut.id},
                {QStringLiteral("preferred_trigger"),
                 shortcut.properties.value(QStringLiteral("preferred_trigger")).toString()}});
        }
        // The counter is shared with requestPathFor, which has already run: with both tokens
        // missing, the first call gets request t1 and session s2.
        const QString sessionPath =
            root + QStringLiteral("/session/") + senderElement(message.service()) +
            QLatin1Char('/') +
            (validElement(sessionToken) ? sessionToken : QStringLiteral("s%1").arg(++generated));
        // Logs the tokens as sent next to the paths actually used, so a test can tell a token that
        // was taken from one that was replaced.
        record(message, {{QStringLiteral("member"), QStringLiteral("CreateSession")},
                         {QStringLiteral("handle_token"), handleToken},
                         {QStringLiteral("session_handle_token"), sessionToken},
                         {QStringLiteral("request"), requestPath},
                         {QStringLiteral("session"), sessionPath},
                         {QStringLiteral("shortcuts"), offeredIds}});
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
        // A refused session is answered in the Response, not as an error of the call, and nothing
        // is stored. The session path in the log then names no open session.
        if (sessionAnswer != 0) {
            respond(connection, requestPath, sessionAnswer, {});
            return true;
        }
        // Stored before the Response goes out, so a client may bind as soon as it hears of the
        // session.
        sessions[sessionPath] = Session{message.service(), false, {}};
        respond(connection, requestPath, 0,
                {{QStringLiteral("session_handle"),
                  QVariant::fromValue(QDBusObjectPath(sessionPath))}});
        return true;
    }

    // Checks the call in stages: wrong argument types, unknown or foreign session, second bind.
    // These fail at once with a D-Bus error and no Response follows. Past them the call returns a
    // request path, and the outcome set by SetBindAnswer comes as a Response.
    bool bindShortcuts(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto args = message.arguments();
        // The code below takes the arguments apart without further checks and relies on this test.
        // A call with the wrong signature is turned away before it reaches the log; the error text
        // names the signature received.
        if (args.size() != 4 || message.signature() != QLatin1String("oa(sa{sv})sa{sv}")) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                QStringLiteral("BindShortcuts takes (oa(sa{sv})sa{sv}), not (") +
                    message.signature() + QLatin1Char(')')));
            return true;
        }
        const QString sessionPath = args.at(0).value<QDBusObjectPath>().path();
        QList<DoubleWire::Shortcut> shortcuts;
        args.at(1).value<QDBusArgument>() >> shortcuts;
        const QVariantMap options = mapOf(args.at(3));
        QJsonArray recorded;
        for (const auto& shortcut : shortcuts) {
            recorded.append(QJsonObject{
                {QStringLiteral("id"), shortcut.id},
                {QStringLiteral("description"),
                 shortcut.properties.value(QStringLiteral("description")).toString()},
                {QStringLiteral("preferred_trigger"),
                 shortcut.properties.value(QStringLiteral("preferred_trigger")).toString()}});
        }
        const QString requestPath = requestPathFor(message, options);
        // Logged ahead of the session checks, so binds that are rejected below can be seen by the
        // tests too.
        record(message, {{QStringLiteral("member"), QStringLiteral("BindShortcuts")},
                         {QStringLiteral("session"), sessionPath},
                         {QStringLiteral("handle_token"),
                          options.value(QStringLiteral("handle_token")).toString()},
                         {QStringLiteral("request"), requestPath},
                         {QStringLiteral("shortcuts"), recorded}});
        const auto found = sessions.find(sessionPath);
        // A session belongs to the connection that created it; another connection gets the same
        // error as for a path that does not exist.
        if (found == sessions.end() || found->second.owner != message.service()) {
            connection.send(message.createErrorReply(
                QStringLiteral("org.freedesktop.portal.Error.InvalidArgument"),
                QStringLiteral("Invalid session")));
            return true;
        }
        // The documentation allows one bind per session.
        if (found->second.bound) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.Failed"),
                                         QStringLiteral("Shortcuts already bound")));
            return true;
        }
        // Set before the configured answer is looked at, so a refused bind uses up the session as
        // well: a second try on it gets the "already bound" error, and the client needs a new
        // session.
        found->second.bound = true;
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
        if (bindAnswer != 0) {
            respond(connection, requestPath, bindAnswer, {});
            return true;
        }
        QList<DoubleWire::Shortcut> answered;
        for (const auto& shortcut : shortcuts) {
            // An unassigned shortcut is listed without a trigger.
            const QString trigger =
                unassigned.count(shortcut.id) > 0 ? QString()
                : triggers.count(shortcut.id) > 0
                    ? triggers[shortcut.id]
                    : shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
            answered.append(
                DoubleWire::Shortcut{shortcut.id,
                                     {{QStringLiteral("description"),
                                       shortcut.properties.value(QStringLiteral("description"))},
                                      {QStringLiteral("trigger_description"), trigger}}});
        }
        found->second.shortcuts = answered;
        // From here on Activate, Deactivate, CloseSession and AssignTrigger act on this session.
        // Only a successful bind sets it, so with several sessions the one bound last is meant.
        current = sessionPath;
        respond(connection, requestPath, 0,
                {{QStringLiteral("shortcuts"), QVariant::fromValue(answered)}});
        return true;
    }

    bool listShortcuts(const QDBusMessage& message, const QDBusConnection& connection) {
        const auto args = message.arguments();
        // value() yields an empty variant for a missing argument, so a short call ends up with an
        // empty path, is not found, and is answered with code 2.
        const QString sessionPath = args.value(0).value<QDBusObjectPath>().path();
        const QString requestPath = requestPathFor(message, mapOf(args.value(1)));
        record(message, {{QStringLiteral("member"), QStringLiteral("ListShortcuts")},
                         {QStringLiteral("session"), sessionPath}});
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(requestPath))));
        const auto found = sessions.find(sessionPath);
        // An unknown session is reported through the Response with code 2 and no results. A
        // session that is open but not yet bound succeeds with an empty list.
        respond(connection, requestPath, found == sessions.end() ? 2 : 0,
                found == sessions.end()
                    ? QVariantMap()
                    : QVariantMap{{QStringLiteral("shortcuts"),
                                   QVariant::fromValue(found->second.shortcuts)}});
        return true;
    }

    // Sends Activated or Deactivated for the given session and id without looking either up. Tests
    // can therefore name a foreign session or an id that was not bound and check that the client
    // ignores it.
    void emitActivation(const QDBusConnection& connection, const QString& name,
                        const QString& sessionPath, const QString& id) {
        QDBusMessage signal = QDBusMessage::createSignal(root, shortcutsInterface, name);
        // Milliseconds scaled by 1000: 1700000000000 becomes 1700000000000000. The unsigned 64-bit
        // type matters because it decides the signature of the signal, and a client's slot is
        // matched against that.
        const auto now = static_cast<qulonglong>(QDateTime::currentMSecsSinceEpoch()) * 1000;
        signal << QVariant::fromValue(QDBusObjectPath(sessionPath)) << id
               << QVariant::fromValue(now) << QVariantMap();
        QDBusConnection(connection).send(signal);
    }

    // The test side's interface. Signals caused by a command are sent before its reply, so once
    // the caller has the reply, the signal is already on its way. Members are matched together
    // with their argument count where they take arguments; a wrong count ends in UnknownMethod.
    bool control(const QDBusMessage& message, const QDBusConnection& connection) {
        const QString member = message.member();
        const auto args = message.arguments();
        QDBusMessage reply = message.createReply();
        if (member == QLatin1String("Calls")) {
            // The whole log as one compact JSON array in a string, which spares the tests a D-Bus
            // type for it. Reading does not empty it; ClearCalls does.
            reply << QString::fromUtf8(QJsonDocument(calls).toJson(QJsonDocument::Compact));
        } else if (member == QLatin1String("ClearCalls")) {
            calls = QJsonArray();
        } else if (member == QLatin1String("CurrentSession")) {
            reply << current;
        } else if ((member == QLatin1String("Activate") || member == QLatin1String("Deactivate")) &&
                   args.size() == 1) {
            emitActivation(connection,
                           member == QLatin1String("Activate") ? QStringLiteral("Activated")
                                                               : QStringLiteral("Deactivated"),
                           current, args.at(0).toString());
        } else if ((member == QLatin1String("ActivateIn") ||
                    member == QLatin1String("DeactivateIn")) &&
                   args.size() == 2) {
            emitActivation(connection,
                           member == QLatin1String("ActivateIn") ? QStringLiteral("Activated")
                                                                 : QStringLiteral("Deactivated"),
                           args.at(0).toString(), args.at(1).toString());
        } else if (member == QLatin1String("CloseSession")) {
            if (!current.isEmpty()) {
                sessions.erase(current);
                QDBusMessage closed =
                    QDBusMessage::createSignal(current, sessionInterface, QStringLiteral("Closed"));
                closed << QVariantMap();
                QDBusConnection(connection).send(closed);
                current.clear();
            }
        } else if (member == QLatin1String("SetBindAnswer") && args.size() == 1) {
            // Stays in force for later binds until it is set again; 0 brings back success.
            // SetSessionAnswer works the same way for CreateSession.
            bindAnswer = args.at(0).toUInt();
        } else if (member == QLatin1String("SetSessionAnswer") && args.size() == 1) {
            sessionAnswer = args.at(0).toUInt();
        } else if (member == QLatin1String("SetTrigger") && args.size() == 2) {
            triggers[args.at(0).toString()] = args.at(1).toString();
        } else if (member == QLatin1String("SetUnassigned") && args.size() == 1) {
            // There is no command to take an id out again, so it stays unassigned in binds for the
            // life of the process.
            unassigned.insert(args.at(0).toString());
        } else if (member == QLatin1String("AssignTrigger") && args.size() == 2) {
            // The user gives the shortcut a trigger in the desktop's settings.
            const auto found = sessions.find(current);
            // Needs a bound session. Without one no signal is sent, yet the caller still gets an
            // ordinary reply.
            if (found != sessions.end()) {
                const DoubleWire::Shortcut assigned{
                    args.at(0).toString(),
                    {{QStringLiteral("trigger_description"), args.at(1).toString()}}};
                found->second.shortcuts.append(assigned);
                QDBusMessage changed = QDBusMessage::createSignal(
                    root, shortcutsInterface, QStringLiteral("ShortcutsChanged"));
                // The signal lists just the shortcut that was given a trigger, and its properties
                // hold only trigger_description.
                changed << QVariant::fromValue(QDBusObjectPath(current))
                        << QVariant::fromValue(QList<DoubleWire::Shortcut>{assigned});
                QDBusConnection(connection).send(changed);
            }
        } else if (member == QLatin1String("OpenSessions")) {
            reply << static_cast<uint>(sessions.size());
        } else {
            // Replaces the prepared reply, so that the single send below serves success and
            // failure alike.
            reply = message.createErrorReply(
                QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), member);
        }
        QDBusConnection(connection).send(reply);
        return true;
    }

    // Interface version from the command line; 0 hides the shortcuts interface in introspect,
    // handleMessage and properties.
    std::uint32_t version;
    // Response codes for the next binds and session requests; anything but 0 makes them fail.
    std::uint32_t bindAnswer = 0;
    std::uint32_t sessionAnswer = 0;
    // Triggers by shortcut id, used at bind time in place of the preferred ones.
    std::map<QString, QString> triggers;
    std::set<QString> unassigned;
    // Open sessions by object path. An entry goes when the client calls Close or a test calls
    // CloseSession.
    std::map<QString, Session> sessions;
    // Path of the session bound last; empty before the first successful bind and after
    // CloseSession.
    QString current;
    QJsonArray calls;
    // Source of the numbers in made-up tokens. Requests and sessions share it, so no number is
    // handed out twice.
    int generated = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Both types must be known to QtDBus before the first message that carries them, or the lists
    // could not be marshalled.
    qDBusRegisterMetaType<DoubleWire::Shortcut>();
    qDBusRegisterMetaType<QList<DoubleWire::Shortcut>>();
    std::uint32_t version = 1;
    const QStringList arguments = app.arguments();
    const auto at = arguments.indexOf(QStringLiteral("--version"));
    // Without a value after "--version" the default of 1 stays. A value that is not a number is
    // read as 0 and so leaves the interface out.
    if (at >= 0 && at + 1 < arguments.size()) {
        version = arguments.at(at + 1).toUInt();
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    PortalDouble portal(version);
    // SubPath sends calls for the request and session paths below the root to the same object. The
    // object is registered before the name is requested, so a client that waits for the name finds
    // the portal ready.
    if (!bus.registerVirtualObject(root, &portal, QDBusConnection::SubPath)) {
        qCritical("cannot register the portal object");
        return 1;
    }
    // Fails when the name already has an owner, such as a real portal on the same bus. The tests
    // would then be talking to that one, so the process ends with an error.
    if (!bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"))) {
        qCritical("cannot own org.freedesktop.portal.Desktop: %s",
                  qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}
