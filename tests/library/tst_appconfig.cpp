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
