// One writer of a data folder: two instances started against the same data folder, each on a
// session bus of its own (so that neither sees the other's bus name), as after another login of
// the same user or an instance that lost its name. The second must end with status 1 and a
// message, without changing any file; the command line, which only reads, still works. On the
// test's own bus: the folder is let go before the bus name.
#include "TarnwickProcess.h"

#include <QDirIterator>
#include <QFileInfo>
#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Every file under the folders with its contents, so that any write shows.
QMap<QString, QByteArray> snapshot(const QStringList& folders) {
    QMap<QString, QByteArray> files;
    for (const QString& folder : folders) {
        QDirIterator it(folder,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            QByteArray value = QByteArray::number(info.lastModified().toMSecsSinceEpoch());
            QFile file(path);
            if (info.isFile() && file.open(QIODevice::ReadOnly)) {
                value += ":" + file.readAll();
            }
            files.insert(path, value);
        }
    }
    return files;
}

// The process that holds an exclusive flock on the file, as the kernel lists it; 0 for none.
qint64 flockHolder(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    const QByteArray device = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') +
                              ":" +
                              QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') +
                              ":" + QByteArray::number(quint64(info.st_ino));
    QFile locks("/proc/locks");
    if (!locks.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // "1: FLOCK ADVISORY WRITE 4170 08:01:131077 0 EOF"
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(3) == "WRITE" &&
            fields.at(5) == device) {
            return fields.at(4).toLongLong();
        }
    }
    return 0;
}

bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        if (condition()) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return condition();
}

// waitForFinished() answers false for a process that has ended already.
bool ends(QProcess& process, int timeoutMs = 30000) {
    return process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
}

// An instance on a session bus of its own.
void startOnOwnBus(const TarnwickHome& home, QProcess& process) {
    QProcessEnvironment env = home.environment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DBUS_SESSION_BUS_ADDRESS");
    process.setProcessEnvironment(env);
    process.start("dbus-run-session", {"--", TARNWICK_EXECUTABLE});
    QVERIFY(process.waitForStarted());
}

} // namespace

class TestOneWriter : public QObject {
    Q_OBJECT

private slots:
    void secondInstanceOnAnotherBusWritesNothing() {
        TarnwickHome home;
        home.writeLibrary(
            "[\n" +
            record("A0000000-0000-4000-8000-000000000001", "Succeed", "#!/bin/sh\necho out\n") +
            "\n]\n");
        const QString lockFile = home.dataDirectory() + "/Tarnwick.lock";
        QProcess first;
        startOnOwnBus(home, first);
        QVERIFY2(waitFor([&] { return flockHolder(lockFile) != 0; }),
                 "the first instance never took the data folder");
        const qint64 holder = flockHolder(lockFile);
        const QStringList folders = {home.path("data"), home.path("config")};
        const auto before = snapshot(folders);

        QProcess second;
        startOnOwnBus(home, second);
        QVERIFY(ends(second));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        const QString message = QString::fromUtf8(second.readAllStandardError());
        QVERIFY2(message.contains("Another Tarnwick holds the data folder " + home.dataDirectory()),
                 qPrintable(message));
        QCOMPARE(snapshot(folders), before);
        QCOMPARE(flockHolder(lockFile), holder);
        QCOMPARE(first.state(), QProcess::Running);

        // The command line only reads: it lists the library without an instance on its bus.
        QProcessEnvironment env = home.environment();
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path("no-bus"));
        const CommandResult list = home.command({"list"}, env);
        QCOMPARE(list.exitCode, 0);
        QVERIFY2(list.out.contains("Succeed"), list.out + list.err);
        QCOMPARE(snapshot(folders), before);

        // The lock goes with its holder: the next instance takes the folder.
        QCOMPARE(::kill(pid_t(holder), SIGTERM), 0);
        QVERIFY(ends(first));
        QCOMPARE(flockHolder(lockFile), 0);
        QProcess third;
        startOnOwnBus(home, third);
        QVERIFY(waitFor([&] { return flockHolder(lockFile) != 0; }));
        QVERIFY(flockHolder(lockFile) != holder);
        QCOMPARE(::kill(pid_t(flockHolder(lockFile)), SIGTERM), 0);
        QVERIFY(ends(third));
        QCOMPARE(third.exitCode(), 0);
    }

    // On the way out the folder is let go before the bus name, so that an instance started as
    // soon as the name is free (a quick restart) finds the folder free too.
    void theFolderIsFreeOnceTheNameIs() {
        TarnwickHome home;
        home.writeLibrary("[]\n");
        const QString lockFile = home.dataDirectory() + "/Tarnwick.lock";
        QProcess first;
        home.startInstance(first);
        QVERIFY(waitForInstance(true, 30000));
        // The name is claimed first, the folder right after.
        QVERIFY(waitFor([&] { return flockHolder(lockFile) == first.processId(); }));
        first.terminate();
        QVERIFY(waitForInstance(false));
        QCOMPARE(flockHolder(lockFile), 0);
        QProcess next;
        home.startInstance(next);
        QVERIFY(waitForInstance(true, 30000));
        QVERIFY(waitFor([&] { return flockHolder(lockFile) == next.processId(); }));
        QCOMPARE(next.state(), QProcess::Running);
        stopInstance(next);
        QVERIFY(ends(first));
        QCOMPARE(first.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestOneWriter)
#include "tst_onewriter.moc"
