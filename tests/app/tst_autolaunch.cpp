/*
 * Checks that autostart is switched on by writing a desktop entry into the user's autostart
 * folder, switched off by removing it, and reported from what that file says. Tests that touch the
 * disk create an AppTestEnvironment first, because the AutoLaunch paths resolve inside its folder;
 * they then call AutoLaunch and inspect the files. The quoting test looks only at the generated
 * text. The executable override and the umask belong to the whole process, so both are put back
 * after use.
 */
#include "AppTestEnvironment.h"
#include "AutoLaunch.h"
#include "CapturingLogger.h"

#include <QProcess>
#include <QtTest>
#include <sys/stat.h>

class TestAutoLaunch : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and data row, even when a check has failed, so the path set
    // in entryContent() cannot reach a later test.
    void cleanup() { AutoLaunch::setExecutablePathOverride({}); }
    void roundTrip();
    void entryContent();
    void stateFollowsTheFile_data();
    void stateFollowsTheFile();
    void execQuoting_data();
    void execQuoting();
    void switchingOffWhenAbsentChangesNothing();
    void failureIsLogged();
    void privateWhateverTheUmask_data();
    void privateWhateverTheUmask();
};

// The folders created for the entry are 0700 and the entry 0600 (it names a program that runs at
// every login); an old temporary of the entry's atomic write goes, a young one stays.
void TestAutoLaunch::privateWhateverTheUmask_data() {
    QTest::addColumn<int>("mask");
    // A folder created with the common mode 0777 would stay 0777 under this mask and become 0755
    // under 022. Both rows expect 0700, so the result must not depend on the mask.
    QTest::newRow("umask 000") << 0;
    QTest::newRow("umask 022") << 022;
}

void TestAutoLaunch::privateWhateverTheUmask() {
    QFETCH(int, mask);
    AppTestEnvironment env;
    // Gives 0 when stat() fails, so a missing file fails the comparison.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    const auto leftover = [&](const QString& name, int ageSeconds) {
        QFile file(env.path(".config/autostart/" + name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                 QFileDevice::FileModificationTime));
    };
    // A failing QCOMPARE returns from the function at once, so the process-wide mask is restored
    // before the first check.
    const mode_t previous = ::umask(mode_t(mask));
    AutoLaunch::setAutoLaunch(true);
    ::umask(previous);
    QCOMPARE(modeOf(AutoLaunch::desktopFilePath()), mode_t(0600));
    QCOMPARE(modeOf(env.path(".config/autostart")), mode_t(0700));

    leftover(".io.tarnwick.Tarnwick.desktop.k2j4h5", 3600);
    leftover(".io.tarnwick.Tarnwick.desktop.a9", 5);
    // One leftover is now an hour old, the other five seconds. This second write has to delete the
    // first and spare the second, which could belong to a write still under way.
    AutoLaunch::setAutoLaunch(true);
    // Names starting with a dot are listed only with QDir::Hidden, and they sort before the entry
    // itself.
    QStringList left = QDir(env.path(".config/autostart")).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QCOMPARE(left,
             (QStringList{".io.tarnwick.Tarnwick.desktop.a9", "io.tarnwick.Tarnwick.desktop"}));
}

void TestAutoLaunch::roundTrip() {
    AppTestEnvironment env;
    const QString file = env.path(".config/autostart/io.tarnwick.Tarnwick.desktop");
    QCOMPARE(AutoLaunch::desktopFilePath(), file);
    QVERIFY(!AutoLaunch::isEnabled());
    AutoLaunch::setAutoLaunch(true);
    QVERIFY(QFileInfo::exists(file));
    QVERIFY(AutoLaunch::isEnabled());
    AutoLaunch::setAutoLaunch(true); // twice: still one entry
    QCOMPARE(QDir(env.path(".config/autostart")).entryList(QDir::Files).size(), 1);
    AutoLaunch::setAutoLaunch(false);
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(!AutoLaunch::isEnabled());
}

void TestAutoLaunch::entryContent() {
    AppTestEnvironment env;
    // A fixed path lets the Exec line be compared as a literal, wherever the test binary lies.
    AutoLaunch::setExecutablePathOverride("/usr/bin/tarnwick");
    AutoLaunch::setAutoLaunch(true);
    QFile file(AutoLaunch::desktopFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QCOMPARE(lines.first(), QString("[Desktop Entry]"));
    for (const char* expected : {"Type=Application", "Name=Tarnwick", "Exec=/usr/bin/tarnwick",
                                 "X-GNOME-Autostart-enabled=true", "X-KDE-autostart-after=panel",
                                 "X-LXQt-Need-Tray=true"}) {
        QVERIFY2(lines.contains(expected), expected);
    }
    // The length of the delay is left open: a run of digits passes, but the key must appear on
    // exactly one such line.
    QVERIFY(lines.filter(QRegularExpression("^X-GNOME-Autostart-Delay=\\d+$")).size() == 1);
    // A desktop tool accepts it when there is one.
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (!validator.isEmpty()) {
        QProcess p;
        p.start(validator, {AutoLaunch::desktopFilePath()});
        QVERIFY(p.waitForFinished());
        QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
    }
}

void TestAutoLaunch::stateFollowsTheFile_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("plain entry") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\n")
                                 << true;
    QTest::newRow("hidden") << QByteArray("[Desktop Entry]\nExec=x\nHidden=true\n") << false;
    QTest::newRow("switched off in GNOME")
        << QByteArray("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=false\n") << false;
    QTest::newRow("hidden false") << QByteArray("[Desktop Entry]\nExec=x\nHidden=false\n") << true;
    QTest::newRow("key of another group does not count")
        << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n") << true;
    QTest::newRow("spaces around the value")
        << QByteArray("[Desktop Entry]\nHidden = true\n") << false;
}

void TestAutoLaunch::stateFollowsTheFile() {
    QFETCH(QByteArray, content);
    QFETCH(bool, enabled);
    AppTestEnvironment env;
    QDir().mkpath(AutoLaunch::autostartDirectory());
    QFile file(AutoLaunch::desktopFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    QCOMPARE(AutoLaunch::isEnabled(), enabled);
    // Switching on again rewrites a disabled entry into an enabled one.
    AutoLaunch::setAutoLaunch(true);
    QVERIFY(AutoLaunch::isEnabled());
}

void TestAutoLaunch::execQuoting_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("exec");
    QTest::newRow("plain") << "/opt/t/tarnwick"
                           << "Exec=/opt/t/tarnwick";
    QTest::newRow("space") << "/home/a b/tarnwick"
                           << "Exec=\"/home/a b/tarnwick\"";
    // Two layers of escaping meet here. Quoting an Exec argument puts one backslash before $ and
    // before the double quote; escaping the value as a desktop entry string then doubles each
    // backslash. The line in the file therefore reads Exec="/x/\\$HOME\\"q/t", and the literal
    // below doubles its backslashes once more for C++.
    QTest::newRow("dollar and quote") << "/x/$HOME\"q/t"
                                      << "Exec=\"/x/\\\\$HOME\\\\\"q/t\"";
    // A single % would start a field code such as %f, so it is doubled; it does not call for
    // quotes.
    QTest::newRow("percent") << "/x/100%/t"
                             << "Exec=/x/100%%/t";
}

void TestAutoLaunch::execQuoting() {
    QFETCH(QString, path);
    QFETCH(QString, exec);
    const QStringList lines = AutoLaunch::desktopEntry(path).split('\n');
    QVERIFY2(lines.contains(exec), qPrintable(lines.filter("Exec=").join(",")));
}

void TestAutoLaunch::switchingOffWhenAbsentChangesNothing() {
    AppTestEnvironment env;
    ScopedLogCapture capture;
    // Another program's entry is never touched.
    QDir().mkpath(AutoLaunch::autostartDirectory());
    QFile other(AutoLaunch::autostartDirectory() + "/other.desktop");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.write("[Desktop Entry]\nExec=other\n");
    other.close();
    // There is no entry of our own to remove, and that must not count as an error.
    AutoLaunch::setAutoLaunch(false);
    QVERIFY(capture->errors().isEmpty());
    QVERIFY(other.exists());
}

void TestAutoLaunch::failureIsLogged() {
    AppTestEnvironment env;
    ScopedLogCapture capture;
    // The autostart folder's place is taken by a file.
    QFile blocker(env.path(".config/autostart"));
    // A plain file in the folder's place makes creating the folder fail even for root, which
    // removed write permission would not.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutoLaunch::setAutoLaunch(true);
    QVERIFY(!AutoLaunch::isEnabled());
    QCOMPARE(capture->errors().size(), 1);
    // The prefix is compared literally, number included, so a change to the logged text has to be
    // repeated here.
    QVERIFY(capture->errors().first().startsWith("setAutoLaunch(_:):31 error : "));
}

QTEST_GUILESS_MAIN(TestAutoLaunch)
#include "tst_autolaunch.moc"
