// The installed program (TARNWICK_BINARY) started in a private home: its tray menu lists the
// built-in scripts read from its installed resources, and it quits cleanly.
#include "DesktopSession.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>
#include <csignal>

class tst_installed : public QObject {
    Q_OBJECT

private slots:
    void findsItsInstalledBuiltInScripts();
};

void tst_installed::findsItsInstalledBuiltInScripts() {
    // Without a display or a program to start there is nothing to drive, so the test is skipped
    // instead of failing.
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("TARNWICK_BINARY")) {
        QSKIP("run by install-check.sh with TARNWICK_BINARY on an X display");
    }
    const QStringList expected = qEnvironmentVariable("TARNWICK_EXPECTED_BUILT_INS")
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With an empty list the loop over the expected names would check nothing and the test would
    // pass, so a missing list fails here.
    QVERIFY(!expected.isEmpty());

    DesktopSession session;
    QVERIFY2(session.launch({QStringLiteral("-IncludeBuiltInScripts"), QStringLiteral("true")}),
             qPrintable(session.programOutput()));
    const auto icon = session.waitForWidget(DesktopSession::ofClass("QSystemTrayIconSys"), 8000);
    QVERIFY2(icon, "no tray icon");
    QVERIFY(DesktopSession::click(DesktopSession::rect(*icon)));
    const auto menu = session.waitForWidget(DesktopSession::named("statusMenu"), 5000);
    QVERIFY2(menu, "the tray menu did not open");
    const auto holder =
        DesktopSession::entry(*menu, "text", "actions", QStringLiteral("Built in scripts"));
    QVERIFY2(holder, "no built-in scripts in the tray menu");
    QVERIFY(DesktopSession::click(DesktopSession::rect(*holder)));
    const auto submenu = session.waitForWidget(DesktopSession::named("BuiltInScripts"), 5000);
    QVERIFY(submenu);
    QStringList shown;
    // Qt marks the shortcut letter of a menu text with an ampersand: "&Backup" is compared as
    // "Backup".
    for (const QJsonValue& v : submenu->value("actions").toArray()) {
        shown << v.toObject().value("text").toString().remove(QLatin1Char('&'));
    }
    // Further entries in the submenu are tolerated; the message lists what was shown.
    for (const QString& name : expected) {
        QVERIFY2(shown.contains(name),
                 qPrintable(name + QStringLiteral(" not in ") + shown.join(", ")));
    }
    // One Escape for the submenu, one for the menu it hangs from, before the program is told to
    // end.
    QVERIFY(DesktopSession::key(QStringLiteral("Escape")));
    QVERIFY(DesktopSession::key(QStringLiteral("Escape")));
    ::kill(pid_t(session.pid()), SIGTERM);
    const auto code = session.waitForExit(10000);
    // Checked before the dereference below, which needs a value.
    QVERIFY(code.has_value());
    QCOMPARE(*code, 0);
}

// The widgets belong to the launched program, so this process needs no GUI application of its own.
QTEST_GUILESS_MAIN(tst_installed)
#include "tst_installed.moc"
