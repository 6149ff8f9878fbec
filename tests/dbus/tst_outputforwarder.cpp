// The writer of a run's output into a client's descriptors, against real pipes: exact bytes in
// the order pushed across both streams, bounded memory while the reader does not read, a stop
// that returns although a write blocks, and a reader that closes its end.
#include "OutputForwarder.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

struct Pipe {
    UniqueFd readEnd;
    UniqueFd writeEnd;
    Pipe() {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            readEnd.reset(fds[0]);
            writeEnd.reset(fds[1]);
        }
    }
};

UniqueFd duplicate(const UniqueFd& fd) {
    return UniqueFd(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 3));
}

// A piece that tells where it stands: its number, repeated.
QByteArray piece(int number, qsizetype size) {
    QByteArray bytes = QByteArray::number(number).rightJustified(8, '0');
    bytes.append('\0').append('\xFF');
    return bytes.repeated(size / bytes.size() + 1).left(size);
}

QByteArray readAll(int fd) {
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return all;
        }
        all.append(buffer, n);
    }
}

} // namespace

class TestOutputForwarder : public QObject {
    Q_OBJECT

private slots:
    void aReaderThatComesLateGetsEverythingInOrder() {
        // Both streams into one pipe (as `2>&1` makes them), far more than is kept in memory.
        Pipe pipe;
        int drained = 0;
        OutputForwarder forwarder(duplicate(pipe.writeEnd), duplicate(pipe.writeEnd),
                                  [&drained] { ++drained; }, {});
        pipe.writeEnd.reset();
        QByteArray expected;
        qint64 mostInMemory = 0;
        for (int i = 0; i < 200; ++i) {
            const QByteArray bytes = piece(i, 256 * 1024 + i);
            forwarder.push(i % 3 == 0 ? OutputStream::standardError : OutputStream::standardOutput,
                           bytes);
            expected += bytes;
            mostInMemory = std::max(mostInMemory, forwarder.bytesInMemory());
        }
        QVERIFY(forwarder.pendingBytes() > 4 * OutputForwarder::memoryBound);
        QVERIFY2(mostInMemory <= OutputForwarder::memoryBound,
                 qPrintable(QString::number(mostInMemory)));
        forwarder.finish();
        QByteArray got;
        std::thread reader([&] { got = readAll(pipe.readEnd.get()); });
        QTRY_COMPARE_WITH_TIMEOUT(drained, 1, 30000);
        QCOMPARE(forwarder.pendingBytes(), 0);
        reader.join(); // the worker closed its descriptors: the reader sees the end
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
    }

    // Beyond memory and a full file, what waits keeps the holds it came with, so the run's
    // output is not read meanwhile; they are given back as the client takes it, and every byte
    // arrives in order. A file that cannot be written at all never means memory without bound.
    void whatWaitsBeyondTheFileKeepsItsHold_data() {
        QTest::addColumn<bool>("fileWorks");
        QTest::newRow("file at its bound") << true;
        QTest::newRow("file that cannot be made") << false;
    }
    void whatWaitsBeyondTheFileKeepsItsHold() {
        QFETCH(bool, fileWorks);
        QTemporaryDir folder;
        constexpr qint64 bound = 4 * 1024 * 1024;
        const auto backlog = OutputBacklog::create(qint64(1) << 40);
        Pipe pipe;
        int drained = 0;
        OutputForwarder forwarder(duplicate(pipe.writeEnd), duplicate(pipe.writeEnd),
                                  [&drained] { ++drained; }, {});
        forwarder.setFileFolderForTesting(fileWorks ? folder.path() : folder.path() + "/missing",
                                          bound);
        pipe.writeEnd.reset();
        QByteArray expected;
        qint64 pushed = 0;
        for (int i = 0; i < 100; ++i) {
            const QByteArray bytes = piece(i, 256 * 1024 + i);
            forwarder.push(OutputStream::standardOutput, bytes, backlog->hold(bytes.size()));
            expected += bytes;
            pushed += bytes.size();
            QVERIFY(forwarder.bytesInFile() <= bound);
        }
        // The pipe holds some of it; the rest waits: in memory within its bound and the file
        // without any hold, the rest with its hold.
        QTRY_VERIFY(forwarder.pendingBytes() < pushed);
        const qint64 pending = forwarder.pendingBytes();
        QVERIFY(pending > OutputForwarder::memoryBound + bound);
        QCOMPARE(forwarder.bytesInFile() > 0, fileWorks);
        QVERIFY2(
            backlog->held() >= pending - OutputForwarder::memoryBound - bound - 2 * 300000,
            qPrintable(QStringLiteral("%1 held of %2 waiting").arg(backlog->held()).arg(pending)));
        QVERIFY(backlog->held() <= pending);
        forwarder.finish();
        QByteArray got;
        std::thread reader([&] { got = readAll(pipe.readEnd.get()); });
        QTRY_COMPARE_WITH_TIMEOUT(drained, 1, 30000);
        reader.join();
        QCOMPARE(backlog->held(), qint64(0));
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got == expected);
    }

    void goingAwayDoesNotWaitForAReaderThatNeverReads() {
        Pipe pipe;
        int drained = 0;
        {
            OutputForwarder forwarder(duplicate(pipe.writeEnd), duplicate(pipe.writeEnd),
                                      [&drained] { ++drained; }, {});
            // More than the pipe holds: the worker is blocked within a write.
            forwarder.push(OutputStream::standardOutput, piece(1, 4 * 1024 * 1024));
            QTRY_VERIFY(forwarder.pendingBytes() == 0);
        }
        QCoreApplication::processEvents();
        QCOMPARE(drained, 0);
    }

    void aReaderThatClosesItsEndIsReported() {
        Pipe pipe;
        int broken = 0;
        int drained = 0;
        OutputForwarder forwarder(
            duplicate(pipe.writeEnd), duplicate(pipe.writeEnd), [&drained] { ++drained; },
            [&broken] { ++broken; });
        pipe.writeEnd.reset();
        pipe.readEnd.reset(); // as `| head` does once it has enough
        forwarder.push(OutputStream::standardOutput, piece(1, 1024));
        forwarder.push(OutputStream::standardError, piece(2, 1024));
        forwarder.finish();
        QTRY_COMPARE(drained, 1);
        QVERIFY(broken >= 1); // and the program was not ended by SIGPIPE
    }
};

QTEST_GUILESS_MAIN(TestOutputForwarder)
#include "tst_outputforwarder.moc"
