#include "UserDefaults.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestUserDefaults : public QObject {
    Q_OBJECT
private slots:
    void lookupOrderAndTypes() {
        QTemporaryDir dir;
        UserDefaults defaults(
            dir.filePath("t.conf"),
            {"prog", "-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "~/Data", "-Flag", "YES"});
        defaults.registerDefaults(
            {{"UseSyntaxtHighlighting", true}, {"RestrictSyntaxHighlight", false}});
        QVERIFY(defaults.boolValue("UseSyntaxtHighlighting"));
        QVERIFY(!defaults.boolValue("RestrictSyntaxHighlight"));
        QVERIFY(!defaults.boolValue("Unknown"));
        QCOMPARE(defaults.stringValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY"), QString("~/Data"));
        QVERIFY(defaults.boolValue("Flag"));
        defaults.setValue("UseSyntaxtHighlighting", false);
        QVERIFY(!defaults.boolValue("UseSyntaxtHighlighting"));
        defaults.removeValue("UseSyntaxtHighlighting");
        QVERIFY(defaults.boolValue("UseSyntaxtHighlighting")); // back to the registered default
    }

    void persistsAndReportsChangesOncePerKey() {
        QTemporaryDir dir;
        const QString file = dir.filePath("t.conf");
        {
            UserDefaults defaults(file);
            QSignalSpy spy(&defaults, &UserDefaults::changed);
            defaults.setValue("MainWindowIsPinned", true);
            defaults.setValue("SyntaxtHighlightThemeName", "xcode");
            QCOMPARE(spy.size(), 2);
            QCOMPARE(spy.at(0).at(0).toString(), QString("MainWindowIsPinned"));
            defaults.setValue("MainWindowIsPinned", true); // same value: no change
            QCOMPARE(spy.size(), 2);
            QTest::qWait(200); // our own writes do not come back through the watcher
            QCOMPARE(spy.size(), 2);
        }
        UserDefaults again(file);
        QVERIFY(again.boolValue("MainWindowIsPinned"));
        QCOMPARE(again.stringValue("SyntaxtHighlightThemeName"), QString("xcode"));
    }

    void noticesAnotherProcessWriting() {
        QTemporaryDir dir;
        const QString file = dir.filePath("t.conf");
        UserDefaults mine(file);
        mine.setValue("IncludeBuiltInScripts", false);
        QSignalSpy spy(&mine, &UserDefaults::changed);
        {
            UserDefaults other(file); // stands for a second process
            other.setValue("IncludeBuiltInScripts", true);
        }
        QTRY_COMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QString("IncludeBuiltInScripts"));
        QVERIFY(mine.boolValue("IncludeBuiltInScripts"));
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_userdefaults.moc"
