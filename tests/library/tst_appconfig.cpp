#include "AppConfig.h"
#include "CapturingLogger.h"
#include "TestEnvironment.h"

class TestAppConfig : public QObject {
    Q_OBJECT
private slots:
    void defaultDirectory() {
        TestEnvironment env;
        ScopedLogCapture capture;
        const auto first = AppConfig::applicationSupportDirectoryURL();
        QCOMPARE(first, std::optional<QString>(env.dataDirectory()));
        QVERIFY(QFileInfo(*first).isDir());
        QCOMPARE(AppConfig::applicationSupportDirectoryURL(), first);
        QVERIFY(capture->records().empty());
    }

    void overrideWithTilde() {
        TestEnvironment env;
        UserDefaults::standard().setValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "~/Data");
        ScopedLogCapture capture;
        const auto dir = AppConfig::applicationSupportDirectoryURL();
        QCOMPARE(dir, std::optional<QString>(env.path("Data/io.tarnwick.Tarnwick")));
        QVERIFY(QFileInfo(*dir).isDir());
        QCOMPARE(capture->messages("info"),
                 QStringList{"Custom application folder : " + env.path("Data")});
    }

    void overrideFromLaunchArguments() {
        TestEnvironment env;
        UserDefaults defaults(env.path("x.conf"),
                              {"tarnwick", "-CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "/elsewhere"});
        QCOMPARE(defaults.stringValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY"),
                 QString("/elsewhere"));
    }

    void uncreatableOverride() {
        TestEnvironment env;
        QFile blocker(env.path("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        UserDefaults::standard().setValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY",
                                          env.path("file/sub"));
        ScopedLogCapture capture;
        QVERIFY(!AppConfig::applicationSupportDirectoryURL().has_value());
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY(capture->errors().first().startsWith("applicationSupportDirectoryURL:"));
    }

    // Set outside the program, in the settings file: QSettings reads an unquoted comma as a list.
    static void writeOverrideLine(const TestEnvironment& env, const QString& value) {
        QDir().mkpath(env.path(".config"));
        QFile file(env.path(".config/io.tarnwick.Tarnwick.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nCUSTOM_APPLICATION_SUPPORT_DIRECTORY=" + value.toUtf8() + "\n");
        file.close();
        UserDefaults::resetStandard();
    }

    void overrideWithCommasIsReadAsText_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("folder");
        QTest::newRow("comma") << "%1/My,Data"
                               << "%1/My,Data";
        QTest::newRow("comma and blank") << "%1/Mine, yours"
                                         << "%1/Mine, yours";
        QTest::newRow("three parts") << "%1/a,b,c"
                                     << "%1/a,b,c";
        QTest::newRow("quoted") << "\"%1/q, r\""
                                << "%1/q, r";
    }
    void overrideWithCommasIsReadAsText() {
        QFETCH(QString, written);
        QFETCH(QString, folder);
        TestEnvironment env;
        writeOverrideLine(env, written.arg(env.path()));
        ScopedLogCapture capture;
        const auto dir = AppConfig::applicationSupportDirectoryURL();
        QCOMPARE(dir, std::optional<QString>(folder.arg(env.path()) + "/io.tarnwick.Tarnwick"));
        QVERIFY(QFileInfo(*dir).isDir());
        QVERIFY(capture->errors().isEmpty());
        QVERIFY(!QFileInfo::exists(env.dataDirectory()));
        QCOMPARE(AppConfig::dataDirectoryProblem(), std::nullopt);
    }

    void unusableOverrideGivesNoFolder_data() {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("problem");
        QTest::newRow("a rectangle") << "@Rect(0 0 10 10)"
                                     << "of the type QRect";
        QTest::newRow("empty") << ""
                               << "empty";
    }
    void unusableOverrideGivesNoFolder() {
        QFETCH(QString, written);
        QFETCH(QString, problem);
        TestEnvironment env;
        writeOverrideLine(env, written);
        ScopedLogCapture capture;
        QCOMPARE(AppConfig::applicationSupportDirectoryURL(), std::nullopt);
        // Said once, and never the default folder instead.
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().first().contains("CUSTOM_APPLICATION_SUPPORT_DIRECTORY is " +
                                                    problem),
                 qPrintable(capture->errors().first()));
        QVERIFY(!QFileInfo::exists(env.dataDirectory()));
        const auto reason = AppConfig::dataDirectoryProblem();
        QVERIFY(reason && reason->contains(problem));
    }

    void builtInScriptsFolder() {
        AppConfig::setResourcesDirectoryOverride("/nonexistent/place");
        QCOMPARE(AppConfig::builtInScriptsURL(),
                 std::optional<QString>("/nonexistent/place/BuiltIn Scripts"));
        AppConfig::setResourcesDirectoryOverride({});
        QVERIFY(AppConfig::builtInScriptsURL()->endsWith("/BuiltIn Scripts"));
    }
};

QTEST_GUILESS_MAIN(TestAppConfig)
#include "tst_appconfig.moc"
