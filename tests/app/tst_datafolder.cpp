// The real program with a data-folder override in its settings file: a path with commas is the
// folder used; a value that is no path stops the start with a message, and no other folder is
// touched.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

class Home {
public:
    Home() {
        QDir().mkpath(dir.path() + "/config");
        QDir().mkpath(dir.path() + "/data");
        QDir().mkpath(dir.path() + "/run");
        QFile::setPermissions(dir.path() + "/run",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    QString defaultDataDirectory() const { return path("data/io.tarnwick.Tarnwick"); }
    void writeOverride(const QString& value) const {
        QFile file(path("config/io.tarnwick.Tarnwick.conf"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nCUSTOM_APPLICATION_SUPPORT_DIRECTORY=" + value.toUtf8() + "\n");
    }
    void start(QProcess& process) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", path("data"));
        env.insert("XDG_CONFIG_HOME", path("config"));
        env.insert("XDG_RUNTIME_DIR", path("run"));
        // No display is needed for this, and no message box waits for a click.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        process.setProcessEnvironment(env);
        process.start(TARNWICK_EXECUTABLE, {});
        QVERIFY(process.waitForStarted());
    }

private:
    QTemporaryDir dir;
};

} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void pathWithCommasIsTheFolderUsed() {
        Home home;
        const QString folder = home.path("Scripts, mine/io.tarnwick.Tarnwick");
        home.writeOverride(home.path("Scripts, mine"));
        QProcess app;
        home.start(app);
        // The store reads its library there at start-up, which creates the folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(folder).isDir(), 10000);
        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitCode(), 0);
        QFile library(folder + "/Tarnwick.json");
        QVERIFY(library.open(QIODevice::ReadOnly));
        QCOMPARE(library.readAll(), QByteArray("[]"));
        QVERIFY(!QFileInfo::exists(home.defaultDataDirectory()));
    }

    // The program's own writes of the settings (the window's frame at quit, a preference) leave
    // the override's line as it was written: QSettings wrote "a,b" back as "a, b", and the next
    // start used a new, empty folder.
    void pathWithACommaSurvivesAQuitAndARestart() {
        Home home;
        const QString base = home.path("Scripts,mine");
        const QString folder = base + "/io.tarnwick.Tarnwick";
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            QFile library(folder + "/Tarnwick.json");
            QVERIFY(library.open(QIODevice::WriteOnly));
            library.write("[{\"id\":\"A0000000-0000-4000-8000-000000000001\",\"name\":\"Mine\","
                          "\"content\":\"\",\"keepLog\":false,\"language\":\"bash\","
                          "\"category\":\"\"}]");
        }
        const QString settingsFile = home.path("config/io.tarnwick.Tarnwick.conf");
        {
            QFile file(settingsFile);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[General]\nCUSTOM_APPLICATION_SUPPORT_DIRECTORY=" + base.toUtf8() +
                       "\nMainWindowFrame=0 0 10 10\n");
        }
        const QByteArray line = "CUSTOM_APPLICATION_SUPPORT_DIRECTORY=" + base.toUtf8() + "\n";
        for (int start = 0; start < 2; ++start) {
            QProcess app;
            home.start(app);
            // Without a tray the window opens; its frame is written to the settings at quit.
            QTest::qWait(1500);
            ::kill(pid_t(app.processId()), SIGTERM);
            QVERIFY(app.waitForFinished(10000));
            QCOMPARE(app.exitCode(), 0);
            QFile settings(settingsFile);
            QVERIFY(settings.open(QIODevice::ReadOnly));
            const QByteArray written = settings.readAll();
            QVERIFY2(written.contains(line), written.constData());
            QVERIFY(!QFileInfo::exists(home.path("Scripts, mine")));
            QFile library(folder + "/Tarnwick.json");
            QVERIFY(library.open(QIODevice::ReadOnly));
            QVERIFY(library.readAll().contains("\"Mine\""));
        }
    }

    void unusableValueStopsTheStart() {
        Home home;
        home.writeOverride("@Rect(0 0 10 10)");
        QProcess app;
        home.start(app);
        QVERIFY(app.waitForFinished(10000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 78);
        const QString error = QString::fromLocal8Bit(app.readAllStandardError());
        QVERIFY2(error.contains("Tarnwick cannot start: the setting "
                                "CUSTOM_APPLICATION_SUPPORT_DIRECTORY is of the type QRect"),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(home.defaultDataDirectory()));
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_datafolder.moc"
