/*
 * Checks reading and replacing whole files on a real file system: which permission bits result,
 * what happens to links, and which targets are refused. Each test works in a temporary folder of
 * its own. Writing answers an optional error, so a negated call means success; reading answers
 * optional contents and fills in an error through a pointer. Some tests change the umask, which
 * belongs to the whole process and has to be put back for those that follow.
 */
#include "FileIO.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Answers the permission bits with the set-id and sticky bits. A failed stat gives 0, which cannot
// equal the 0600 the caller expects, so a missing file fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestFileIO : public QObject {
    Q_OBJECT
private slots:
    void writeCreatesAndReplaces() {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.json");
        QVERIFY(!FileIO::writeFileAtomically(path, "one"));
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("one"));
        QVERIFY(!FileIO::writeFileAtomically(path, "two"));
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("two"));
        // No temporary file is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // A user's file (a linked script) keeps the bits the user gave it.
    void userFileKeepsPermissionBits() {
        QTemporaryDir dir;
        const QString path = dir.filePath("run.sh");
        QVERIFY(!FileIO::writeFileAtomically(path, "#!/bin/sh\n", FileIO::Permissions::userFile));
        // 0750 is neither the 0600 of private files nor what a new file would normally get, so
        // finding it after the second write shows that the bits were carried over.
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0750), 0);
        QVERIFY(!FileIO::writeFileAtomically(path, "#!/bin/sh\necho hi\n",
                                             FileIO::Permissions::userFile));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0750));
    }

    void writesThroughSymbolicLinks() {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath("real"));
        const QString target = dir.filePath("real/script.sh");
        const QString link = dir.filePath("link.sh");
        QVERIFY(!FileIO::writeFileAtomically(target, "old"));
        // A relative target is resolved from the link's own folder, not from the current directory
        // of the process.
        QCOMPARE(::symlink("real/script.sh", QFile::encodeName(link).constData()), 0);
        QVERIFY(!FileIO::writeFileAtomically(link, "new"));
        // Renaming a new file over the link's path would put a plain file in place of the link and
        // leave the old contents in the target.
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(*FileIO::readWholeFile(target), QByteArray("new"));
    }

    void readOnlyTargetIsRefused() {
        // Permission bits do not stop root, so the refusal could not be seen.
        if (::geteuid() == 0) {
            QSKIP("root writes read-only files");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("ro.json");
        QVERIFY(!FileIO::writeFileAtomically(path, "mine"));
        ::chmod(QFile::encodeName(path).constData(), 0444);
        // Renaming over a file needs write permission on the folder, not on the file, so the mode
        // of the target has to be looked at separately.
        QVERIFY(FileIO::writeFileAtomically(path, "overwritten").has_value());
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("mine"));
    }

    void newUserFileFollowsUmask() {
        QTemporaryDir dir;
        const mode_t previous = ::umask(027);
        QVERIFY(
            !FileIO::writeFileAtomically(dir.filePath("new"), "x", FileIO::Permissions::userFile));
        ::umask(previous);
        struct stat st {};
        ::stat(QFile::encodeName(dir.filePath("new")).constData(), &st);
        // A new file starts from 0666 and loses the bits of the umask 027: the group's write bit
        // and all bits for others, which leaves 0640.
        QCOMPARE(st.st_mode & 0777, mode_t(0640));
    }

    void failuresLeaveTargetAndAnswerError() {
        QTemporaryDir dir;
        auto error = FileIO::writeFileAtomically(dir.filePath("missing/x.json"), "x");
        QVERIFY(error.has_value());
        // The first failure is a folder that does not exist: writing does not create it, and the
        // error has to give a reason.
        QVERIFY(!error->failureReason.isEmpty());
        AppError readError;
        QVERIFY(!FileIO::readWholeFile(dir.filePath("nothing"), &readError));
        QVERIFY(readError.description.contains("nothing"));
        QVERIFY(FileIO::writeFileAtomically(dir.path(), "x").has_value()); // a folder
    }

    // Files of ours are the user's alone, whatever the umask and whatever mode an older version
    // gave the file it replaces; the temporary file is never more open than that either.
    void privateFilesAre0600_data() {
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("existingMode"); // -1: no file yet
        QTest::newRow("umask 000, new") << 0 << -1;
        QTest::newRow("umask 022, new") << 022 << -1;
        // This mask also takes a bit from the owner: creating with 0600 under 0277 gives 0400. The
        // mode therefore has to be set explicitly, not just requested at creation.
        QTest::newRow("umask 277, new") << 0277 << -1;
        QTest::newRow("umask 000, replacing 0666") << 0 << 0666;
        QTest::newRow("umask 022, replacing 0644") << 022 << 0644;
    }
    void privateFilesAre0600() {
        QFETCH(int, mask);
        QFETCH(int, existingMode);
        QTemporaryDir dir;
        const QString path = dir.filePath("HotKeys.json");
        if (existingMode >= 0) {
            QVERIFY(!FileIO::writeFileAtomically(path, "old"));
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)), 0);
        }
        const mode_t previous = ::umask(mode_t(mask));
        // The result is kept and checked after the umask is back, so a failed check cannot leave
        // the changed mask to later tests.
        const auto error = FileIO::writeFileAtomically(path, "new");
        ::umask(previous);
        QVERIFY(!error);
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("new"));
    }

    // A FIFO with no writer, a device, a socket or a folder in a file's place is refused at once
    // (opening a FIFO for reading would wait for a writer forever).
    void readRefusesWhatIsNotARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("described");
        QTest::newRow("FIFO") << "fifo"
                              << "a FIFO";
        QTest::newRow("socket") << "socket"
                                << "a socket";
        QTest::newRow("character device") << "device"
                                          << "a character device";
        QTest::newRow("folder") << "folder"
                                << "a folder";
    }
    void readRefusesWhatIsNotARegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, described);
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnwick.json");
        const QByteArray name = QFile::encodeName(path);
        int socketFd = -1;
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == "socket") {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // Strictly less leaves room for the terminating zero, which is already there because
            // the address was zeroed.
            QVERIFY(size_t(name.size()) < sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            // Binding is what creates the socket's entry in the folder; no one needs to listen on
            // it.
            QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        } else if (kind == "device") {
            // A link to an existing device needs no special rights, unlike creating a device node.
            // The type that counts is that of the link's target.
            QCOMPARE(::symlink("/dev/zero", name.constData()), 0); // endless, if it were read
        } else {
            QVERIFY(QDir().mkpath(path));
        }
        AppError error;
        QVERIFY(!FileIO::readWholeFile(path, &error));
        if (socketFd >= 0) {
            ::close(socketFd);
        }
        QVERIFY2(error.description.contains("Tarnwick.json") &&
                     error.description.contains("not a regular file"),
                 qPrintable(error.description));
        QVERIFY2(error.failureReason.contains(described), qPrintable(error.failureReason));
    }

    void readRefusesFilesOverTheLimit() {
        QTemporaryDir dir;
        const QString path = dir.filePath("IDs.plist");
        QVERIFY(!FileIO::writeFileAtomically(path, QByteArray(1025, 'x')));
        AppError error;
        QVERIFY(!FileIO::readWholeFile(path, &error, 1024));
        QVERIFY2(error.failureReason.contains("larger than 1024 bytes"),
                 qPrintable(error.failureReason));
        // The limit is inclusive: 1025 bytes are refused with a limit of 1024 and read in full
        // with 1025.
        QCOMPARE(FileIO::readWholeFile(path, &error, 1025)->size(), 1025);
    }

    // What a write cut short leaves behind goes once it is old enough; anything else stays.
    void leftoverTemporariesAreRemoved() {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnwick.json");
        QVERIFY(!FileIO::writeFileAtomically(path, "[]"));
        const auto make = [&](const QString& name, int ageSeconds) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[{\"half");
            file.close();
            const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
            // Closing first puts the contents on disk. Otherwise the pending write could come
            // after the time was set and make the file look new again.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        };
        make(".Tarnwick.json.3k9zq1xw0b5e", 3600);            // old: removed
        make(".Tarnwick.json.a1", 3600);                      // old: removed
        make(".Tarnwick.json.7fj2", 5);                       // young: may be a write in progress
        make(".Tarnwick.json.old-copy", 3600);                // not a name writes make
        make(".Other.json.3k9zq1xw0b5e", 3600);               // another file's
        make("Tarnwick.json.corrupt-20261218T101010Z", 3600); // a set-aside library
        // With a limit of 600 seconds, the two matching names aged 3600 go and the one aged 5
        // stays. The others are just as old but have a hyphen in the suffix, another base name or
        // no leading dot.
        QCOMPARE(FileIO::removeLeftoverTemporaries(path, 600), 2);
        // Names with a leading dot are left out of a listing unless Hidden is given, and here that
        // is where the leftovers would be.
        QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        left.sort();
        QCOMPARE(left, (QStringList{".Other.json.3k9zq1xw0b5e", ".Tarnwick.json.7fj2",
                                    ".Tarnwick.json.old-copy", "Tarnwick.json",
                                    "Tarnwick.json.corrupt-20261218T101010Z"}));
        QCOMPARE(*FileIO::readWholeFile(path), QByteArray("[]"));
    }
};

QTEST_GUILESS_MAIN(TestFileIO)
#include "tst_fileio.moc"
