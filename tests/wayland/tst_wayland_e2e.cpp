// The whole program in a headless Wayland session (run under support/with-sway.sh --portal):
// its window in the compositor, its tray icon at swaybar's watcher and its menu driven over
// dbusmenu, the command line reaching the running instance, and a hot key pressed for real
// through the desktop portal. What the compositor sees is read with swaymsg, pictures are taken
// with grim.

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Ties the script in the library file to its entry in the hot key file; both are written by
// initTestCase with this id.
constexpr const char* scriptId = "6B1D4C3E-0A9F-4C1B-9E27-3D5A8F0C2B71";

// One dbusmenu item, (ia{sv}av) with its children.
struct MenuItem {
    int id = 0;
    QVariantMap properties;
    QList<MenuItem> children;
    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    // Looks at the item itself, then depth first through its children. Underscores, which mark
    // access keys in dbusmenu labels, are dropped, so "_Quit" is found as "Quit" and
    // "Marker\tShift+Super+T" as "Marker". The result points into this tree and is valid only as
    // long as the root is.
    const MenuItem* find(const QString& text) const {
        // A script's item shows its hot key after a tab.
        if (label().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('_')) == text) {
            return this;
        }
        for (const auto& child : children) {
            if (const MenuItem* found = child.find(text)) {
                return found;
            }
        }
        return nullptr;
    }
};

// The reads must follow the order of the signature: the id, the properties, then the children.
// Each child comes wrapped in a variant that holds a further QDBusArgument, so the operator calls
// itself until an item has an empty array.
const QDBusArgument& operator>>(const QDBusArgument& argument, MenuItem& item) {
    argument.beginStructure();
    argument >> item.id >> item.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuItem childItem;
        child.variant().value<QDBusArgument>() >> childItem;
        item.children.append(childItem);
    }
    argument.endArray();
    argument.endStructure();
    return argument;
}

QDBusMessage call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    // Blocks for at most 5 seconds. A timeout or a missing service comes back as an error message
    // and not as an exception, so the callers look at the reply's type or read its arguments with
    // a fallback.
    return QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

QVariant busProperty(const QString& service, const QString& path, const QString& interface,
                     const QString& name) {
    const QDBusMessage reply =
        call(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
             QStringLiteral("Get"), {interface, name});
    // value(0) on an empty list gives an invalid QVariant, so a failed call ends as an empty
    // value. That lets trayIconRegisters simply ask again until the watcher answers.
    return reply.arguments().value(0).value<QDBusVariant>().variant();
}

// Every window of the compositor's tree: app_id and title.
QList<QPair<QString, QString>> swayWindows() {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    swaymsg.waitForFinished(5000);
    QList<QPair<QString, QString>> windows;
    // A std::function, because the lambda has to call itself by name to go down through outputs,
    // workspaces and containers.
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        // Containers have no app_id, and X11 windows have a null one, so only native Wayland
        // windows are collected.
        if (node.contains(QStringLiteral("app_id")) && !node.value("app_id").isNull()) {
            windows.append({node.value("app_id").toString(), node.value("name").toString()});
        }
        // Sway lists floating windows apart from the tiled ones, so both lists are followed at
        // each level.
        for (const auto& key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
            for (const auto& child : node.value(key).toArray()) {
                walk(child.toObject());
            }
        }
    };
    walk(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
    return windows;
}

bool hasWindow(const QString& title) {
    for (const auto& [appId, name] : swayWindows()) {
        if (appId == QLatin1String("io.tarnwick.Tarnwick") && name == title) {
            return true;
        }
    }
    return false;
}

} // namespace

// The slots run in the order they are declared and build on each other: the bus names found by
// trayIconRegisters serve all later menu calls, and the number of runs grows from test to test. A
// new test that runs the script shifts the counts expected after it.
class TestWaylandEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QProcess tarnwick;
    QProcessEnvironment environment;
    QString itemService;
    QString itemPath;
    QString menuPath;

    QString markerFile() const { return home.filePath(QStringLiteral("marker")); }
    // The script appends one line to the marker file per run, so the lines are the runs. Before
    // the first run there is no file, which counts as 0.
    int runs() const {
        QFile file(markerFile());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }

    std::optional<MenuItem> menu() {
        // Announces that the menu is about to open, so that the program can bring it up to date
        // before the layout is read.
        call(itemService, menuPath, "com.canonical.dbusmenu", "AboutToShow", {0});
        // Asks from the root item, 0, to any depth, -1, and with an empty list for all properties.
        // The reply holds a revision number and then the layout, hence the check for two arguments
        // and the read at index 1.
        const QDBusMessage reply = call(itemService, menuPath, "com.canonical.dbusmenu",
                                        "GetLayout", {0, -1, QStringList()});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
            return std::nullopt;
        }
        MenuItem root;
        reply.arguments().at(1).value<QDBusArgument>() >> root;
        return root;
    }
    bool clickMenu(const QString& text) {
        // The menu is read afresh for each click, so the id is a current one. The root stays in a
        // local variable because item points into it.
        const auto root = menu();
        const MenuItem* item = root ? root->find(text) : nullptr;
        if (!item) {
            return false;
        }
        // The types must match the method's signature: QDBusVariant makes the data a variant on
        // the bus, and 0u makes the timestamp unsigned. A reply only says that the event was
        // taken, not that the script has finished, so callers wait for the effect themselves.
        const QDBusMessage reply =
            call(itemService, menuPath, "com.canonical.dbusmenu", "Event",
                 {item->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    // Starts a second process with the same environment as the running program, so both see the
    // same home. Returns -1 if it cannot start or is not done in 20 seconds, and fills output only
    // when it finished.
    int cli(const QStringList& arguments, QByteArray* output = nullptr) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TARNWICK_BINARY), arguments);
        if (!process.waitForFinished(20000)) {
            process.kill();
            return -1;
        }
        if (output) {
            *output = process.readAllStandardOutput();
        }
        return process.exitCode();
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qgetenv("WAYLAND_DISPLAY").isEmpty() &&
                     !qgetenv("TARNWICK_SHORTCUT_DISPLAY").isEmpty(),
                 "run under tests/support/with-sway.sh --portal");
        QVERIFY(home.isValid());
        const QString data = home.filePath(".local/share/io.tarnwick.Tarnwick");
        QVERIFY(QDir().mkpath(data));
        QFile library(data + "/Tarnwick.json");
        QVERIFY(library.open(QIODevice::WriteOnly));
        // The first echo goes to the marker file that runs() counts, as HOME is set to the
        // temporary folder below. The second goes to standard output, where
        // commandLineReachesTheInstance looks for it.
        const QJsonObject script{{"id", scriptId},
                                 {"name", "Marker"},
                                 {"content", "#!/bin/sh\necho ran >> \"$HOME/marker\"\necho ran\n"},
                                 {"keepLog", true},
                                 {"language", "bash"},
                                 {"bookmark", QJsonValue::Null},
                                 {"category", "Chores"}};
        library.write(QJsonDocument(QJsonArray{script}).toJson(QJsonDocument::Compact));
        library.close();
        QFile hotKeys(data + "/HotKeys.json");
        QVERIFY(hotKeys.open(QIODevice::WriteOnly));
        // Command and Shift with T.
        hotKeys.write(QJsonDocument(QJsonArray{QJsonObject{
                                        {"id", scriptId}, {"key", "t"}, {"modifiers", 1179648}}})
                          .toJson(QJsonDocument::Compact));
        // Both files are closed, and so written out, before the program starts and can read them.
        hotKeys.close();

        // Starts from the session's own environment, which carries the Wayland display and the bus
        // address, and then moves home, data, configuration and cache into the temporary folder.
        // The user's own files are left alone, and data matches the folder the library was written
        // to.
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        environment.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        // Asks for the Wayland plugin by name, so Qt does not choose X11 instead and the windows
        // carry an app_id.
        environment.insert("QT_QPA_PLATFORM", "wayland");
        tarnwick.setProcessEnvironment(environment);
        tarnwick.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tarnwick.start(QStringLiteral(TARNWICK_BINARY), QStringList());
        QVERIFY(tarnwick.waitForStarted(10000));
    }
    // Also runs after a failed test. The program is first asked to end and is killed only after 10
    // seconds; if quitsFromTheTrayMenu succeeded, it is no longer running and nothing happens
    // here.
    void cleanupTestCase() {
        // The program ends before the compositor does.
        if (tarnwick.state() != QProcess::NotRunning) {
            tarnwick.terminate();
            if (!tarnwick.waitForFinished(10000)) {
                tarnwick.kill();
                tarnwick.waitForFinished(5000);
            }
        }
    }

    void trayIconRegisters() {
        // Assigned inside the polled expression below, so the list that ended the wait is the one
        // used afterwards.
        QStringList items;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(items = busProperty("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                  "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")
                          .toStringList())
                 .isEmpty(),
            10000);
        QCOMPARE(items.size(), 1);
        // An entry can be a service with a path or a service alone. ":1.42/StatusNotifierItem" is
        // split before the slash; without one, indexOf gives -1, left(-1) returns the whole string
        // and the usual path is filled in.
        const int slash = items.front().indexOf(QLatin1Char('/'));
        itemService = items.front().left(slash);
        itemPath = slash < 0 ? QStringLiteral("/StatusNotifierItem") : items.front().mid(slash);
        menuPath = busProperty(itemService, itemPath, "org.kde.StatusNotifierItem", "Menu")
                       .value<QDBusObjectPath>()
                       .path();
        QVERIFY(!menuPath.isEmpty());
    }

    void trayMenuListsAndRunsTheScript() {
        QTRY_VERIFY_WITH_TIMEOUT(menu() && menu()->find("Marker"), 10000);
        QVERIFY(menu()->find("Settings…"));
        // Compares the whole label, hot key included: the key and modifiers written to
        // HotKeys.json must come out as Shift+Super+T after the tab.
        QCOMPARE(menu()->find("Marker")->label(), QStringLiteral("Marker\tShift+Super+T"));
        QVERIFY(clickMenu("Marker"));
        QTRY_COMPARE_WITH_TIMEOUT(runs(), 1, 10000);
    }

    void commandLineReachesTheInstance() {
        QByteArray output;
        // With --wait the command returns once the script has ended, so the count is compared at
        // once, without polling. It is 2 because the tray menu has already run the script once.
        QCOMPARE(cli({"run", "Marker", "--wait"}, &output), 0);
        QCOMPARE(output, QByteArray("ran\n"));
        QCOMPARE(runs(), 2);
    }

    // A real key press through xdg-desktop-portal-kde and kglobalaccel starts the script, once.
    void hotKeyThroughThePortal() {
        QProcess xdotool;
        QProcessEnvironment keys = QProcessEnvironment::systemEnvironment();
        // xdotool speaks X11, so it gets the display of the shortcut session and not the Wayland
        // one the program uses.
        keys.insert("DISPLAY", QString::fromLocal8Bit(qgetenv("TARNWICK_SHORTCUT_DISPLAY")));
        xdotool.setProcessEnvironment(keys);
        // The binding is made at start-up, and a press before the desktop has it is lost: the
        // key is pressed until a run starts. From then on each press starts exactly one run.
        const auto press = [&] {
            xdotool.start("xdotool", {"key", "super+shift+t"});
            return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
        };
        // Starts from the 2 runs of the earlier tests and stops as soon as one more is seen.
        // Twenty attempts with half a second each allow at least 10 seconds for the binding.
        for (int attempt = 0; attempt < 20 && runs() == 2; ++attempt) {
            QVERIFY(press());
            QTest::qWait(500);
        }
        QVERIFY(runs() > 2);
        QTest::qWait(500); // a late run of an earlier attempt would show here
        // The baseline is read only after things have settled, as several early presses may have
        // counted. If it is 3, the next two presses must bring 4 and then 5, each awaited before
        // the next.
        const int before = runs();
        QVERIFY(press());
        QTRY_COMPARE_WITH_TIMEOUT(runs(), before + 1, 10000);
        QVERIFY(press());
        QTRY_COMPARE_WITH_TIMEOUT(runs(), before + 2, 10000);
    }

    void windowsAppearInTheCompositor() {
        QCOMPARE(cli({"show"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(hasWindow("Tarnwick"), 10000);
        QVERIFY(clickMenu("Settings…"));
        QTRY_VERIFY_WITH_TIMEOUT(
            [] {
                // Accepts any other title, because the settings window takes its title from the
                // pane it shows.
                for (const auto& [appId, name] : swayWindows()) {
                    if (appId == QLatin1String("io.tarnwick.Tarnwick") && name != "Tarnwick") {
                        return true;
                    }
                }
                return false;
            }(),
            10000);
        // The temporary folder goes away with the test, so the picture is copied out below if a
        // folder for it is named.
        const QString picture = home.filePath("session.png");
        QCOMPARE(QProcess::execute("grim", {picture}), 0);
        QVERIFY(QFileInfo(picture).size() > 1000);
        if (const QString keep = qEnvironmentVariable("TARNWICK_E2E_SCREENSHOTS");
            !keep.isEmpty()) {
            QFile::copy(picture, keep + "/wayland-session.png");
        }
        // The compositor closes the windows (as their close buttons would); the program stays.
        QCOMPARE(QProcess::execute("swaymsg", {"[app_id=\"io.tarnwick.Tarnwick\"] kill"}), 0);
        QTRY_VERIFY_WITH_TIMEOUT(swayWindows().isEmpty(), 10000);
        // Closing the last window must not end the program: it lives on in the tray, and the next
        // test needs its menu to quit.
        QCOMPARE(tarnwick.state(), QProcess::Running);
    }

    // Must stay the last test, since the others need the running program. Both a normal end within
    // 10 seconds and exit code 0 are required.
    void quitsFromTheTrayMenu() {
        QVERIFY(clickMenu("Quit"));
        QVERIFY(tarnwick.waitForFinished(10000));
        QCOMPARE(tarnwick.exitCode(), 0);
    }
};

// The test shows no window of its own, so a QCoreApplication is enough and the test process needs
// no display connection through Qt.
QTEST_GUILESS_MAIN(TestWaylandEndToEnd)
#include "tst_wayland_e2e.moc"
