/*
 * Checks how PrivateFiles creates, tightens and refuses folders and files, using real modes,
 * owners and umasks in temporary folders. Most tests set up a mode, make one call, and compare the
 * mode on disk afterwards with the expected one. The rule behind the tables is that what others
 * can merely read is made private, while what they could have changed is reported or refused and
 * left as it was. Rows that need another owner or group are skipped unless the test runs as root.
 */
#include "CapturingLogger.h"
#include "FileIO.h"
#include "PrivateFiles.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the permission bits with setuid, setgid and sticky, and drops the file type. A path that
// can't be examined gives 0, which no row expects, so a missing file fails the comparison.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A group that is not this user's own: "users" where it exists.
gid_t sharedGroup() {
    return 100;
}

} // namespace

class TestPrivateFiles : public QObject {
    Q_OBJECT
private slots:
    // Created folders (the missing parents too) are 0700 whatever the umask; a folder that is
    // there already is left alone.
    void foldersAreCreatedPrivate_data() {
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
        // This mask takes away the owner's own write bit: 0700 would become 0500, and the inner
        // folder could then not be created in "share" by an ordinary user. The modes must
        // therefore not depend on the umask.
        QTest::newRow("umask 277") << 0277;
    }
    void foldersAreCreatedPrivate() {
        QFETCH(int, mask);
        QTemporaryDir dir;
        // QTemporaryDir makes its folder 0700; 0755 makes it visible if makeFolder() wrongly
        // tightens a folder that was there before.
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        // The umask belongs to the whole process. It is put back right after the call, before any
        // check, because a failing check leaves the function at once.
        const mode_t previous = ::umask(mode_t(mask));
        const auto error = PrivateFiles::makeFolder(dir.filePath("share/io.tarnwick.Tarnwick"));
        ::umask(previous);
        QVERIFY(!error);
        QCOMPARE(modeOf(dir.filePath("share")), mode_t(0700));
        QCOMPARE(modeOf(dir.filePath("share/io.tarnwick.Tarnwick")), mode_t(0700));
        QCOMPARE(modeOf(dir.path()), mode_t(0755));
    }

    void folderBehindAFileCannotBeMade() {
        QTemporaryDir dir;
        QVERIFY(!FileIO::writeFileAtomically(dir.filePath("blocker"), "x"));
        // A regular file stands where a parent folder is needed, so the returned optional must
        // hold an error.
        QVERIFY(PrivateFiles::makeFolder(dir.filePath("blocker/data")).has_value());
    }

    // Readable by others: made private, with a debug record. Changeable by others (the mode, a
    // shared group or another owner): reported as such and left for the caller to refuse.
    void folderExposure_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner"); // -1: ours
        QTest::addColumn<int>("group"); // -1: ours
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("modeAfter");
        using E = PrivateFiles::Exposure;
        // In the rows that expect none, the mode afterwards is the old one with only the owner's
        // bits kept: 0755 gives 0700 and 0555 gives 0500.
        QTest::newRow("private") << 0700 << -1 << -1 << int(E::none) << 0700;
        QTest::newRow("readable by all") << 0755 << -1 << -1 << int(E::none) << 0700;
        // The same 0770 appears again below with a shared group and the opposite result: group
        // write access counts as exposure depending on which group it is.
        QTest::newRow("own private group writes") << 0770 << -1 << -1 << int(E::none) << 0700;
        // The user's own bits stay as they are: a read-only folder is not made writable.
        QTest::newRow("read-only, readable by all") << 0555 << -1 << -1 << int(E::none) << 0500;
        QTest::newRow("writable by all") << 0777 << -1 << -1 << int(E::writableByOthers) << 0777;
        QTest::newRow("sticky, writable by all")
            << 01777 << -1 << -1 << int(E::writableByOthers) << 01777;
        QTest::newRow("shared group writes")
            << 0770 << -1 << int(sharedGroup()) << int(E::writableByOthers) << 0770;
        QTest::newRow("another user's") << 0700 << 65534 << -1 << int(E::writableByOthers) << 0700;
    }
    void folderExposure() {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(int, group);
        QFETCH(int, expected);
        QFETCH(int, modeAfter);
        if ((owner >= 0 || group >= 0) && ::geteuid() != 0) {
            QSKIP("giving a folder to another user or group takes root");
        }
        QTemporaryDir dir;
        const QString folder = dir.filePath("data");
        QVERIFY(QDir().mkdir(folder));
        const QByteArray name = QFile::encodeName(folder);
        if (owner >= 0 || group >= 0) {
            // An id of -1 tells chown to leave that part unchanged, so a row can change the owner
            // or the group alone.
            QCOMPARE(::chown(name.constData(), owner >= 0 ? uid_t(owner) : uid_t(-1),
                             group >= 0 ? gid_t(group) : gid_t(-1)),
                     0);
        }
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        // Must exist before secureFolder() runs, or its debug record would be missed.
        ScopedLogCapture capture(LogLevel::all);
        const auto exposure = PrivateFiles::secureFolder(folder);
        // The optional is empty when the folder could not be examined; exposure to others is a
        // value, not an error.
        QVERIFY(exposure.has_value());
        QCOMPARE(int(*exposure), expected);
        QCOMPARE(modeOf(folder), mode_t(modeAfter));
        // One record exactly when the mode was changed: 0755 to 0700 logs one, while 0700 and the
        // untouched 0777 log none.
        QCOMPARE(capture->messages("debug").filter("made private").size(),
                 mode != modeAfter ? 1 : 0);
        QVERIFY(capture->errors().isEmpty());
    }

    // A file that others can change is not read; one they can merely read is made private and read.
    void readFileRefusesWhatOthersCanChange_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("read");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("0600") << 0600 << -1 << true << 0600;
        QTest::newRow("0644") << 0644 << -1 << true << 0600;
        QTest::newRow("read-only 0444") << 0444 << -1 << true << 0400;
        QTest::newRow("0666") << 0666 << -1 << false << 0666;
        // One write bit for others is enough to refuse, even where they have no read access.
        QTest::newRow("0602") << 0602 << -1 << false << 0602;
        QTest::newRow("another user's") << 0600 << 65534 << false << 0600;
    }
    void readFileRefusesWhatOthersCanChange() {
        QFETCH(int, mode);
        QFETCH(int, owner);
        QFETCH(bool, read);
        QFETCH(int, modeAfter);
        if (owner >= 0 && ::geteuid() != 0) {
            QSKIP("giving a file to another user takes root");
        }
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnwick.json");
        QVERIFY(!FileIO::writeFileAtomically(path, "[]"));
        const QByteArray name = QFile::encodeName(path);
        if (owner >= 0) {
            QCOMPARE(::chown(name.constData(), uid_t(owner), uid_t(-1)), 0);
        }
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        AppError error;
        // Starts as true so that a successful read has to clear it; a value left untouched would
        // fail the check.
        bool refused = true;
        const auto data = PrivateFiles::readFile(path, &error, &refused);
        QCOMPARE(data.has_value(), read);
        QCOMPARE(refused, !read);
        if (read) {
            QCOMPARE(*data, QByteArray("[]"));
        } else {
            QVERIFY2(error.description.contains(path) &&
                         error.description.contains("other users can change it"),
                     qPrintable(error.description));
            // The mode is printed in octal, three digits wide, after a fixed 0: the row 0602 looks
            // for "mode 0602".
            QVERIFY(error.failureReason.contains(QStringLiteral("mode 0%1").arg(mode, 3, 8)));
        }
        // A refused file keeps its mode, so the reason for the refusal can still be seen on disk.
        QCOMPARE(modeOf(path), mode_t(modeAfter));
    }

    void readFileRefusesAFifo() {
        QTemporaryDir dir;
        const QString path = dir.filePath("HotKeys.json");
        // Mode 0600 and our own ownership rule out permissions as the cause. Nobody writes to this
        // fifo, so a plain blocking open for reading would hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        AppError error;
        bool refused = true;
        QVERIFY(!PrivateFiles::readFile(path, &error, &refused));
        // The flag is kept for files others can change; any other failure gives an error with the
        // flag cleared.
        QVERIFY(!refused);
        QVERIFY(error.description.contains("not a regular file"));
    }

    // QSettings keeps the mode of the file it replaces: the file is made private before it writes
    // (a read-only one stays read-only).
    void prepareFile_data() {
        QTest::addColumn<int>("mask");
        // -1 means that no file is there, and prepareFile() has to create it.
        QTest::addColumn<int>("existingMode");
        QTest::addColumn<int>("modeAfter");
        QTest::newRow("umask 000, no file") << 0 << -1 << 0600;
        QTest::newRow("umask 022, 0644") << 022 << 0644 << 0600;
        QTest::newRow("umask 022, read-only 0444") << 022 << 0444 << 0400;
    }
    void prepareFile() {
        QFETCH(int, mask);
        QFETCH(int, existingMode);
        QFETCH(int, modeAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath("io.tarnwick.Tarnwick.conf");
        if (existingMode >= 0) {
            QVERIFY(!FileIO::writeFileAtomically(path, "[General]\nA=1\n"));
            ::chmod(QFile::encodeName(path).constData(), mode_t(existingMode));
        }
        // With a mask of 0 nothing is taken from the mode asked for at creation, so the 0600
        // expected in that row must come from prepareFile() itself.
        const mode_t previous = ::umask(mode_t(mask));
        AppError error;
        const bool ok = PrivateFiles::prepareFile(path, &error);
        ::umask(previous);
        QVERIFY(ok);
        QCOMPARE(modeOf(path), mode_t(modeAfter));
        // Preparing must not touch the contents: the text written above is 14 bytes long, and a
        // newly created file is empty.
        QCOMPARE(QFileInfo(path).size(), existingMode >= 0 ? 14 : 0);

        const QString fifo = dir.filePath("fifo.conf");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        // As with reading, something other than a regular file is turned down, even with private
        // permissions.
        QVERIFY(!PrivateFiles::prepareFile(fifo, &error));
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
