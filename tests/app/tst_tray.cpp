#include "TrayProcess.h"

#include <QtTest>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <xcb/xcb.h>

class TestTray : public QObject {
    Q_OBJECT
private slots:
    void clickOpensTheMenuAndAScriptRuns();
    void quitFromTheMenuSavesTheLibrary();
    void closingTheLastWindowKeepsTheApplication();
    void signalSavesTheLibrary_data();
    void signalSavesTheLibrary();
    void fifoInPlaceOfADataFileDoesNotHangTheStart_data();
    void fifoInPlaceOfADataFileDoesNotHangTheStart();
    void dataFolderOthersCanChangeIsShownNotUsed();
};

namespace {

XWindow openMenu(const XWindow& icon) {
    xdotool({"mousemove", QString::number(icon.x + icon.width / 2),
             QString::number(icon.y + icon.height / 2)});
    xdotool({"click", "1"});
    return waitForWindow(100);
}

// Asks a window to close, as a window manager's close button does (WM_DELETE_WINDOW).
void closeWindow(const QString& id) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(c));
    auto atom = [c](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return value;
    };
    xcb_client_message_event_t event = {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = id.toUInt(nullptr, 16);
    event.type = atom("WM_PROTOCOLS");
    event.data.data32[0] = atom("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    // A round trip: the server has handled the request before the connection goes (a request
    // still unread when the client hangs up is dropped with it, which made the close seem
    // ignored now and then under load).
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace

void TestTray::clickOpensTheMenuAndAScriptRuns() {
    TarnwickHome home;
    home.writeLibrary();
    QProcess app;
    home.start(app);
    const XWindow icon = waitForTrayIcon();
    QVERIFY2(icon.isValid(), "the tray icon did not appear");
    // With scripts in the library the application starts with its icon only (a short look
    // that proves no window comes up).
    QVERIFY(!waitForWindow(100, 300).isValid());

    const XWindow menu = openMenu(icon);
    QVERIFY2(menu.isValid(), "a left click did not open the menu");
    // The menu opens by the icon, under it.
    QVERIFY(menu.y >= icon.y + icon.height - 2);
    // The script is the last item: Up from nothing selects it.
    xdotool({"key", "Up", "Return"});
    QVERIFY(waitUntil([&] { return QFile::exists(home.marker()); }));

    // A right click opens the same menu.
    QVERIFY(waitUntil([] { return !waitForWindow(100, 0).isValid(); }));
    xdotool({"click", "3"});
    const XWindow again = waitForWindow(100);
    QVERIFY2(again.isValid(), "a right click did not open the menu");
    QCOMPARE(again.height, menu.height);
    xdotool({"key", "Escape"});

    app.terminate();
    QVERIFY(app.waitForFinished(20000));
    QVERIFY(waitForNoWindows());
}

void TestTray::quitFromTheMenuSavesTheLibrary() {
    QVERIFY(waitForNoWindows());
    TarnwickHome home;
    const QByteArray original = home.writeLibrary();
    QProcess app;
    home.start(app);
    const XWindow icon = waitForTrayIcon();
    QVERIFY(icon.isValid());
    QVERIFY(openMenu(icon).isValid());
    // Write marker, Open scripts window, Quit.
    xdotool({"key", "Up", "Up", "Up", "Return"});
    QVERIFY2(app.waitForFinished(20000), "Quit did not end the application");
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QByteArray saved = home.library();
    QVERIFY(saved != original);
    QVERIFY(saved.startsWith(
        "[{\"id\":\"6B1D4C3E-0000-4000-8000-000000000001\",\"name\":\"Write marker\""));
    QVERIFY(!QFile::exists(home.marker()));
    QVERIFY(waitForNoWindows());
}

void TestTray::closingTheLastWindowKeepsTheApplication() {
    QVERIFY(waitForNoWindows());
    TarnwickHome home;
    QProcess app;
    home.start(app); // an empty library: the main window opens with the icon
    QVERIFY(waitForTrayIcon().isValid());
    const XWindow window = waitForWindow(300);
    QVERIFY2(window.isValid(), "the main window did not open with an empty library");
    closeWindow(window.id);
    QVERIFY(waitUntil([&] { return !isViewable(window.id); }));
    // Still running (a short wait that proves it does not end), with its icon, and its menu
    // still opens.
    QVERIFY(!app.waitForFinished(300));
    const XWindow icon = waitForTrayIcon();
    QVERIFY(icon.isValid());
    QVERIFY(openMenu(icon).isValid());
    xdotool({"key", "Escape"});
    app.terminate();
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(waitForNoWindows());
}

void TestTray::signalSavesTheLibrary_data() {
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestTray::signalSavesTheLibrary() {
    QFETCH(int, signalNumber);
    QVERIFY(waitForNoWindows());
    TarnwickHome home;
    const QByteArray original = home.writeLibrary();
    QProcess app;
    home.start(app);
    QVERIFY(waitForTrayIcon().isValid());
    ::kill(pid_t(app.processId()), signalNumber);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);
    const QByteArray saved = home.library();
    QVERIFY(saved != original);
    QVERIFY(saved.contains("\"name\":\"Write marker\""));
    QVERIFY(waitForNoWindows());
}

// Opening a FIFO for reading waits for a writer: in any of our files' places it hung the start,
// and the program then ignored SIGTERM. It starts, shows its icon and ends on SIGTERM.
void TestTray::fifoInPlaceOfADataFileDoesNotHangTheStart_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("library") << "data/io.tarnwick.Tarnwick/Tarnwick.json";
    QTest::newRow("hot keys") << "data/io.tarnwick.Tarnwick/HotKeys.json";
    QTest::newRow("settings") << "config/io.tarnwick.Tarnwick.conf";
}

void TestTray::fifoInPlaceOfADataFileDoesNotHangTheStart() {
    QFETCH(QString, file);
    QVERIFY(waitForNoWindows());
    TarnwickHome home;
    home.writeLibrary();
    QFile::remove(home.path(file));
    QCOMPARE(::mkfifo(QFile::encodeName(home.path(file)).constData(), 0600), 0);
    QProcess app;
    home.start(app);
    QVERIFY(waitForTrayIcon().isValid());
    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(app.exitCode(), 0);
    QVERIFY(waitForNoWindows());
}

// A data folder that every user can write (made at umask 000): the scripts in it are not
// loaded, and the main window opens at start with a notice that says why.
void TestTray::dataFolderOthersCanChangeIsShownNotUsed() {
    QVERIFY(waitForNoWindows());
    TarnwickHome home;
    const QByteArray original = home.writeLibrary();
    QCOMPARE(::chmod(QFile::encodeName(home.dataDirectory()).constData(), 0777), 0);
    QProcess app;
    home.start(app);
    QVERIFY(waitForTrayIcon().isValid());
    // The notice stands in the main window's notice band (tst_unreadablefiles reads its text).
    const XWindow window = waitForWindow(300);
    QVERIFY(window.isValid());
    if (qEnvironmentVariableIsSet("TARNWICK_SCREENSHOT")) {
        QProcess::execute("import",
                          {"-window", "root", qEnvironmentVariable("TARNWICK_SCREENSHOT")});
    }
    ::kill(pid_t(app.processId()), SIGTERM);
    QVERIFY(app.waitForFinished(20000));
    QCOMPARE(home.library(), original); // nothing was written into the folder
    QVERIFY(waitForNoWindows());
}

QTEST_GUILESS_MAIN(TestTray)
#include "tst_tray.moc"
