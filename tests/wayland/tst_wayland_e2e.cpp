// The whole program in a headless Wayland session (run under support/with-sway.sh --portal):
// its first window for an empty library, keys typed into it, pinning that the compositor does
// not offer, its tray icon at swaybar's watcher and its menu driven over dbusmenu, a run's log
// growing in the window, the command line reaching the running instance, a hot key pressed for
// real through the desktop portal, and Quit with windows open. What the compositor sees is read
// with swaymsg, what the window shows with the widget probe (loaded into the program, it only
// reads), pictures are taken with grim and keys typed with wtype.

#include "WaitUntil.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

namespace {

constexpr const char* scriptId = "6B1D4C3E-0A9F-4C1B-9E27-3D5A8F0C2B71";
constexpr const char* counterId = "0F3E2D1C-5B4A-4978-8695-A4B3C2D1E0F9";
constexpr const char* appId = "io.tarnwick.Tarnwick";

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

// One window of the compositor's tree.
struct SwayWindow {
    qint64 conId = 0;
    QString appId;
    QString title;
    QRect rect; // its content, in the output's pixels
};

QList<SwayWindow> swayWindows() {
    QProcess swaymsg;
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
    swaymsg.waitForFinished(5000);
    QList<SwayWindow> windows;
    std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
        if (node.contains(QStringLiteral("app_id")) && !node.value("app_id").isNull()) {
            const QJsonObject r = node.value("rect").toObject();
            windows.append({node.value("id").toInteger(), node.value("app_id").toString(),
                            node.value("name").toString(),
                            QRect(r.value("x").toInt(), r.value("y").toInt(),
                                  r.value("width").toInt(), r.value("height").toInt())});
        }
        for (const auto& key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
            for (const auto& child : node.value(key).toArray()) {
                walk(child.toObject());
            }
        }
    };
    walk(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object());
    return windows;
}

std::optional<SwayWindow> windowTitled(const QString& title) {
    for (const auto& window : swayWindows()) {
        if (window.appId == QLatin1String(appId) && window.title == title) {
            return window;
        }
    }
    return std::nullopt;
}

bool hasWindow(const QString& title) {
    return windowTitled(title).has_value();
}

// Keys to the focused window.
bool wtype(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("wtype"), arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

bool focusWindow(const QString& title) {
    return QProcess::execute(QStringLiteral("swaymsg"),
                             {QStringLiteral("[app_id=\"%1\" title=\"^%2$\"] focus")
                                  .arg(QLatin1String(appId), title)}) == 0;
}

// How many different colours the picture has inside the area (sampled every fourth pixel): an
// unpainted or blank window has one or two.
int coloursIn(const QImage& picture, const QRect& area) {
    std::set<QRgb> colours;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 4) {
        for (int x = inside.left(); x <= inside.right(); x += 4) {
            colours.insert(picture.pixel(x, y));
        }
    }
    return int(colours.size());
}

bool isLogViewer(const QJsonObject& w) {
    return w.value("name").toString() == QLatin1String("codeEditorView") &&
           w.value("path").toString().contains(QLatin1String("LogViewerView"));
}

} // namespace

class TestWaylandEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    QProcess tarnwick;
    QProcessEnvironment environment;
    QLocalSocket probe;
    QString itemService;
    QString itemPath;
    QString menuPath;

    QString dataFolder() const { return home.filePath(".local/share/io.tarnwick.Tarnwick"); }
    QString probeSocket() const { return home.filePath(QStringLiteral("probe.socket")); }
    QString markerFile() const { return home.filePath(QStringLiteral("marker")); }
    int runs() const {
        QFile file(markerFile());
        return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
    }
    QJsonArray libraryRecords() const {
        QFile file(dataFolder() + "/Tarnwick.json");
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).array()
                                              : QJsonArray();
    }

    bool launch() {
        QFile::remove(probeSocket());
        tarnwick.start(QStringLiteral(TARNWICK_BINARY), QStringList());
        if (!tarnwick.waitForStarted(10000)) {
            return false;
        }
        return waitUntil(
            [this] {
                probe.abort();
                probe.connectToServer(probeSocket());
                return probe.waitForConnected(200);
            },
            20000);
    }
    // The probe's description of the program's visible widgets, with the focus.
    QJsonObject tree() {
        if (probe.state() != QLocalSocket::ConnectedState) {
            return {};
        }
        probe.write("tree\n");
        probe.flush();
        QDeadlineTimer deadline(5000);
        while (!probe.canReadLine() && probe.waitForReadyRead(int(deadline.remainingTime()))) {
        }
        return probe.canReadLine() ? QJsonDocument::fromJson(probe.readLine()).object()
                                   : QJsonObject();
    }
    std::optional<QJsonObject> widget(const std::function<bool(const QJsonObject&)>& match) {
        for (const auto& value : tree().value("widgets").toArray()) {
            if (match(value.toObject())) {
                return value.toObject();
            }
        }
        return std::nullopt;
    }
    std::optional<QJsonObject> named(const QString& name) {
        return widget([&](const QJsonObject& w) { return w.value("name").toString() == name; });
    }
    // Types the keys until the focus is where `where` says (at most `times` presses).
    bool moveFocus(const QStringList& keys, const std::function<bool(const QJsonObject&)>& where,
                   int times = 40) {
        for (int press = 0; press < times; ++press) {
            if (where(tree())) {
                return true;
            }
            if (!wtype(keys)) {
                return false;
            }
        }
        return where(tree());
    }

    bool findTrayItem() {
        QStringList items;
        if (!waitUntil(
                [&] {
                    items = busProperty("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                        "org.kde.StatusNotifierWatcher",
                                        "RegisteredStatusNotifierItems")
                                .toStringList();
                    return items.size() == 1 && !items.front().startsWith(itemService + '/');
                },
                10000)) {
            qWarning() << "registered items:" << items;
            return false;
        }
        const int slash = items.front().indexOf(QLatin1Char('/'));
        itemService = items.front().left(slash);
        itemPath = slash < 0 ? QStringLiteral("/StatusNotifierItem") : items.front().mid(slash);
        menuPath = busProperty(itemService, itemPath, "org.kde.StatusNotifierItem", "Menu")
                       .value<QDBusObjectPath>()
                       .path();
        return !menuPath.isEmpty();
    }
    std::optional<MenuItem> menu() {
        call(itemService, menuPath, "com.canonical.dbusmenu", "AboutToShow", {0});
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
        const auto root = menu();
        const MenuItem* item = root ? root->find(text) : nullptr;
        if (!item) {
            return false;
        }
        const QDBusMessage reply =
            call(itemService, menuPath, "com.canonical.dbusmenu", "Event",
                 {item->id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
        return reply.type() == QDBusMessage::ReplyMessage;
    }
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
    // A picture of the whole output, kept beside the X11 test's when asked for.
    QImage photograph(const QString& name) {
        const QString picture = home.filePath(name + ".png");
        if (QProcess::execute("grim", {picture}) != 0) {
            return {};
        }
        if (const QString keep = qEnvironmentVariable("TARNWICK_E2E_SCREENSHOTS");
            !keep.isEmpty()) {
            QDir().mkpath(keep);
            QFile::remove(keep + "/" + name + ".png");
            QFile::copy(picture, keep + "/" + name + ".png");
        }
        return QImage(picture);
    }

private slots:
    void initTestCase() {
        QVERIFY2(!qgetenv("WAYLAND_DISPLAY").isEmpty() &&
                     !qgetenv("TARNWICK_SHORTCUT_DISPLAY").isEmpty(),
                 "run under tests/support/with-sway.sh --portal");
        QVERIFY(home.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", home.path());
        environment.insert("XDG_DATA_HOME", home.filePath(".local/share"));
        environment.insert("XDG_CONFIG_HOME", home.filePath(".config"));
        environment.insert("XDG_CACHE_HOME", home.filePath(".cache"));
        environment.insert("QT_QPA_PLATFORM", "wayland");
        QProcessEnvironment program = environment;
        program.insert("QT_PLUGIN_PATH", QStringLiteral(TARNWICK_PROBE_PLUGIN_PATH));
        program.insert("QT_QPA_GENERIC_PLUGINS", "tarnwickprobe");
        program.insert("TARNWICK_PROBE_SOCKET", probeSocket());
        tarnwick.setProcessEnvironment(program);
        tarnwick.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The first start: no library at all.
        QVERIFY(launch());
    }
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

    // With an empty library the main window shows by itself, painted.
    void firstStartShowsTheWindow() {
        QVERIFY(waitUntil([] { return hasWindow("Tarnwick"); }, 10000));
        const auto label = named("noSelectionLabel");
        QVERIFY(label);
        const auto list = named("sourceListView");
        QVERIFY(list);
        for (const auto& row : list->value("rows").toArray()) {
            // Only the sections' headers: no script, no run.
            QCOMPARE(row.toObject().value("depth").toInt(), 0);
        }
        QVERIFY(findTrayItem());
        const QImage picture = photograph("wayland-first-start");
        QVERIFY(!picture.isNull());
        const auto window = windowTitled("Tarnwick");
        QVERIFY(window);
        QVERIFY2(coloursIn(picture, window->rect) > 10,
                 "the window in the compositor's picture is blank");
    }

    // Keys typed in the compositor reach the window. The compositor decides what stays above:
    // the pin (reached with Tab) says so in the window, and the window is not unmapped for
    // nothing.
    void pinningSaysWhyItCannot() {
        const auto before = windowTitled("Tarnwick");
        QVERIFY(before);
        const auto onPin = [](const QJsonObject& tree) {
            return tree.value("focusText").toString() ==
                   QLatin1String("Keep the window above the others");
        };
        // Its tool tip tells before it is pressed.
        const auto toolbar = named("main");
        QVERIFY(toolbar);
        QString toolTip;
        for (const auto& action : toolbar->value("actions").toArray()) {
            if (action.toObject().value("name").toString() == QLatin1String("pinWindow")) {
                toolTip = action.toObject().value("toolTip").toString();
            }
        }
        QVERIFY2(toolTip.contains(QLatin1String("Wayland")), qPrintable(toolTip));
        // Before any script is open: the script editor takes Tab as text.
        QVERIFY(focusWindow("Tarnwick"));
        QVERIFY2(moveFocus({"-k", "Tab"}, onPin), "Tab does not reach the pin");
        QVERIFY(wtype({"-k", "space"}));
        const auto noticeSays = [this](const QString& words) {
            const auto notice = named("noticeText");
            return notice && notice->value("text").toString().contains(words);
        };
        QVERIFY(waitUntil([&] { return noticeSays("Wayland"); }, 10000));
        QVERIFY(noticeSays("above the others"));
        QVERIFY(!photograph("wayland-pin-notice").isNull());
        const auto after = windowTitled("Tarnwick");
        QVERIFY(after);
        QCOMPARE(after->conId, before->conId);
        // Unpinned again: the notice goes.
        QVERIFY(wtype({"-k", "space"}));
        QVERIFY(waitUntil([this] { return !named("noticeText"); }, 10000));
    }

    // Ctrl+N makes a new script.
    void keyboardMakesANewScript() {
        QVERIFY(focusWindow("Tarnwick"));
        QVERIFY(wtype({"-M", "ctrl", "n", "-m", "ctrl"}));
        QVERIFY(waitUntil(
            [this] {
                const auto name = named("nameTextField");
                return name && name->value("text").toString() == QLatin1String("New Script");
            },
            10000));
        QVERIFY(waitUntil([this] { return libraryRecords().size() == 1; }, 10000));
    }

    // Quit from the tray menu with the main window open ends the program, which saves the
    // library; the next start has scripts, a slow one among them, and a hot key.
    void restartWithALibrary() {
        QVERIFY(clickMenu("Quit"));
        QVERIFY(tarnwick.waitForFinished(60000));
        QCOMPARE(tarnwick.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tarnwick.exitCode(), 0);
        QCOMPARE(libraryRecords().size(), 1);

        QFile library(dataFolder() + "/Tarnwick.json");
        QVERIFY(library.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QJsonObject marker{{"id", scriptId},
                                 {"name", "Marker"},
                                 {"content", "#!/bin/sh\necho ran >> \"$HOME/marker\"\necho ran\n"},
                                 {"keepLog", true},
                                 {"language", "bash"},
                                 {"bookmark", QJsonValue::Null},
                                 {"category", "Chores"}};
        // 150 lines over 30 s: far longer than the test looks at it.
        const QJsonObject counter{
            {"id", counterId},
            {"name", "Counter"},
            {"content", "#!/bin/sh\nfor i in $(seq 1 150); do echo line $i; sleep 0.2; done\n"},
            {"keepLog", true},
            {"language", "bash"},
            {"bookmark", QJsonValue::Null},
            {"category", "Chores"}};
        library.write(QJsonDocument(QJsonArray{marker, counter}).toJson(QJsonDocument::Compact));
        library.close();
        QFile hotKeys(dataFolder() + "/HotKeys.json");
        QVERIFY(hotKeys.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Command and Shift with T.
        hotKeys.write(QJsonDocument(QJsonArray{QJsonObject{
                                        {"id", scriptId}, {"key", "t"}, {"modifiers", 1179648}}})
                          .toJson(QJsonDocument::Compact));
        hotKeys.close();
        QVERIFY(launch());
        QVERIFY(findTrayItem());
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

    // A slow run started from the tray menu, chosen in the window's sidebar with the keyboard:
    // its log grows in the log viewer while it runs.
    void runLogShowsLive() {
        QVERIFY(clickMenu("Counter"));
        QCOMPARE(cli({"show"}), 0);
        QVERIFY(waitUntil([] { return hasWindow("Tarnwick"); }, 10000));
        QVERIFY(focusWindow("Tarnwick"));
        QVERIFY2(moveFocus({"-k", "Tab"},
                           [](const QJsonObject& tree) {
                               return tree.value("focus").toString() ==
                                      QLatin1String("sourceListView");
                           }),
                 "Tab does not reach the sidebar");
        // Down the list until the selected row is the run (under "Running Scripts").
        const auto runSelected = [this] {
            const auto list = named("sourceListView");
            QString section;
            for (const auto& value : list ? list->value("rows").toArray() : QJsonArray()) {
                const QJsonObject row = value.toObject();
                if (row.value("depth").toInt() == 0) {
                    section = row.value("text").toString();
                } else if (row.value("selected").toBool()) {
                    return section == QLatin1String("Running Scripts") &&
                           row.value("text").toString().contains(QLatin1String("Counter"));
                }
            }
            return false;
        };
        QVERIFY(wtype({"-k", "Home"}));
        QVERIFY2(moveFocus(
                     {"-k", "Down"}, [&](const QJsonObject&) { return runSelected(); }, 30),
                 "the run is not in the sidebar");
        std::optional<QJsonObject> log;
        QVERIFY2(waitUntil(
                     [&] {
                         log = widget(isLogViewer);
                         return log &&
                                log->value("text").toString().startsWith(QLatin1String("line 1\n"));
                     },
                     10000),
                 "the log viewer does not show the run");
        const int firstLines = int(log->value("text").toString().count('\n'));
        QString later;
        QVERIFY2(waitUntil(
                     [&] {
                         const auto now = widget(isLogViewer);
                         later = now ? now->value("text").toString() : QString();
                         return later.count('\n') >= firstLines + 3;
                     },
                     10000),
                 qPrintable(QStringLiteral("the log stayed at %1 lines, then %2")
                                .arg(firstLines)
                                .arg(later.count('\n'))));
        // Still running: the lines came while it ran, not at its end.
        QVERIFY(!later.contains(QLatin1String("line 150")));
        QVERIFY(later.startsWith(QLatin1String("line 1\nline 2\nline 3\n")));
        QVERIFY(!photograph("wayland-live-log").isNull());
    }

    // The script's hot-key field tells what the desktop binds it to, and follows when the user
    // gives the shortcut another key in the desktop's settings (done here with kglobalaccel's
    // call for another program's shortcut, as those settings make).
    void hotKeyFieldFollowsTheDesktop() {
        const auto scriptSelected = [this] {
            const auto list = named("sourceListView");
            QString section;
            for (const auto& value : list ? list->value("rows").toArray() : QJsonArray()) {
                const QJsonObject row = value.toObject();
                if (row.value("depth").toInt() == 0) {
                    section = row.value("text").toString();
                } else if (row.value("selected").toBool()) {
                    return section == QLatin1String("Scripts") &&
                           row.value("text").toString() == QLatin1String("Marker");
                }
            }
            return false;
        };
        QVERIFY(focusWindow("Tarnwick"));
        QVERIFY(named("sourceListView"));
        QVERIFY2(moveFocus(
                     {"-k", "Down"}, [&](const QJsonObject&) { return scriptSelected(); }, 30),
                 "the script is not in the sidebar");
        const auto noticeSays = [this](const QString& words) {
            const auto notice = named("hotKeyNoticeLabel");
            return notice && notice->value("text").toString().contains(words);
        };
        QVERIFY2(waitUntil([&] { return noticeSays("Meta+Shift+T"); }, 10000),
                 qPrintable(
                     named("hotKeyNoticeLabel").value_or(QJsonObject()).value("text").toString()));
        QString component;
        const QDBusMessage components =
            call("org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "allComponents");
        for (const auto& path :
             qdbus_cast<QList<QDBusObjectPath>>(components.arguments().value(0))) {
            if (path.path().contains(QLatin1String("tarnwick"))) {
                component = path.path();
            }
        }
        QVERIFY2(!component.isEmpty(), "no kglobalaccel component for the program's shortcuts");
        const QString componentName = busProperty("org.kde.kglobalaccel", component,
                                                  "org.kde.kglobalaccel.Component", "uniqueName")
                                          .toString();
        QVERIFY(!componentName.isEmpty());
        // Qt 5 key codes: Meta and Shift with Y.
        const int metaShiftY = 0x10000000 | 0x02000000 | 0x59;
        const QDBusMessage set = call(
            "org.kde.kglobalaccel", "/kglobalaccel", "org.kde.KGlobalAccel", "setForeignShortcut",
            {QStringList{componentName, scriptId, componentName, "Marker"},
             QVariant::fromValue(QList<int>{metaShiftY})});
        QVERIFY2(set.type() == QDBusMessage::ReplyMessage, qPrintable(set.errorMessage()));
        QVERIFY2(waitUntil([&] { return noticeSays("Meta+Shift+Y"); }, 10000),
                 qPrintable(
                     named("hotKeyNoticeLabel").value_or(QJsonObject()).value("text").toString()));
        // The picture in the user guide.
        const QImage picture = photograph("wayland-hot-key");
        const auto window = windowTitled("Tarnwick");
        QVERIFY(window);
        QVERIFY(coloursIn(picture, window->rect) > 10);
    }

    void settingsWindowOpens() {
        QVERIFY(clickMenu("Settings…"));
        QVERIFY(waitUntil(
            [] {
                for (const auto& window : swayWindows()) {
                    if (window.appId == QLatin1String(appId) && window.title != "Tarnwick") {
                        return true;
                    }
                }
                return false;
            },
            10000));
        QVERIFY(hasWindow("Tarnwick"));
        // Both windows, side by side: the picture in the user guide.
        const QImage picture = photograph("wayland-session");
        QVERIFY(!picture.isNull());
        for (const auto& window : swayWindows()) {
            QVERIFY2(coloursIn(picture, window.rect) > 10, qPrintable(window.title));
        }
    }

    // Quit from the tray menu with the main window (showing a running script's log) and the
    // settings window open ends the program with success.
    void quitsWithWindowsOpen() {
        QVERIFY(clickMenu("Quit"));
        QVERIFY2(tarnwick.waitForFinished(60000), "Tarnwick did not end after Quit");
        QCOMPARE(tarnwick.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tarnwick.exitCode(), 0);
        QVERIFY(waitUntil([] { return swayWindows().isEmpty(); }, 10000));
    }
};

// The test shows no window of its own, so a QCoreApplication is enough and the test process needs
// no display connection through Qt.
QTEST_GUILESS_MAIN(TestWaylandEndToEnd)
#include "tst_wayland_e2e.moc"
