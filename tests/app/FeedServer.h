/*
 * Serves update feeds over local HTTP and measures this process's memory while they are read. The
 * plain server works in the caller's thread, so that thread must run its event loop for an answer
 * to go out; the endless one has its own thread and keeps sending while the caller is busy. For a
 * memory check, reset the peak, let the client read, then compare the peak with the earlier size;
 * the figures come from Linux's /proc, and -1 means they could not be read. The XML builders at
 * the end make text that can serve as a response body.
 */
#pragma once

// Helpers of the updater tests: kept out of the test's source, whose raw strings the meta-object
// compiler cannot read.
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>
#include <QtTest>
#include <atomic>

namespace feedtest {

// A one-route HTTP server on 127.0.0.1 that answers every request with the same response.
class FeedServer : public QObject {
public:
    FeedServer() {
        // Port 0 lets the system choose a free port, so url() has to ask the server for the
        // number.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer[socket] += socket->readAll();
                    // A request can arrive in several pieces; the blank line that ends its headers
                    // is what triggers the answer.
                    if (!buffer[socket].contains("\r\n\r\n")) {
                        return;
                    }
                    ++requests;
                    // Status and body are read at the moment of answering, so a test can change
                    // them between two requests. The length counts bytes, not characters.
                    QByteArray response = "HTTP/1.1 " + status +
                                          "\r\nContent-Type: application/rss+xml\r\n"
                                          "Content-Length: " +
                                          QByteArray::number(body.size()) +
                                          "\r\nConnection: close\r\n\r\n" + body;
                    socket->write(response);
                    // Closes only after the queued response has been written, so the body is not
                    // cut off.
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const {
        return QUrl(QString("http://127.0.0.1:%1/appcast.xml").arg(server.serverPort()));
    }

    QTcpServer server;
    QByteArray status = "200 OK";
    QByteArray body;
    int requests = 0;
    QHash<QTcpSocket*, QByteArray> buffer;
};

// An HTTP server on 127.0.0.1, in a thread of its own, that answers with a chunked feed that never
// ends: it sends as fast as the client reads (keeping at most about 1 MiB queued itself) until the
// client closes the connection.
class EndlessFeedServer {
public:
    EndlessFeedServer() {
        thread.start();
        // The server must belong to the thread before it listens, so that its sockets and their
        // signals are handled there. The blocking call needs the thread running, and returns once
        // listening and port are set, so the caller can read both without a lock.
        server.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &server,
            [this] {
                listening = server.listen(QHostAddress::LocalHost, 0);
                port = server.serverPort();
                QObject::connect(&server, &QTcpServer::newConnection, &server,
                                 [this] { accept(); });
            },
            Qt::BlockingQueuedConnection);
    }
    ~EndlessFeedServer() {
        // Closed in its own thread and before quit(): once the event loop has ended, a blocking
        // call would never return. wait() then keeps the members alive until the thread is done.
        QMetaObject::invokeMethod(
            &server, [this] { server.close(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    QUrl url() const { return QUrl(QString("http://127.0.0.1:%1/appcast.xml").arg(port)); }

    bool listening = false;
    quint16 port = 0;
    // Written in the server's thread and read from the test's, hence atomic. It counts bytes
    // handed to the socket, chunk framing included, not bytes the client has received.
    std::atomic<qint64> sent{0};
    std::atomic<bool> closedByClient{false};

private:
    void accept() {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                request += socket->readAll();
                // The flag keeps further data from starting a second header in the stream. It and
                // the request text are shared by all connections, so use a new server object for
                // another download.
                if (!answering && request.contains("\r\n\r\n")) {
                    answering = true;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\n"
                                  "Transfer-Encoding: chunked\r\n\r\n");
                    feed(socket);
                }
            });
            // Bytes leaving the queue make room for more, which keeps the stream going at the
            // client's pace.
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                             [this, socket] { feed(socket); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                closedByClient = true;
                socket->deleteLater();
            });
        }
    }
    void feed(QTcpSocket* socket) {
        // Size in hex, line break, payload, line break: 65536 bytes become "10000" and a chunk of
        // 5 + 2 + 65536 + 2 = 65545 bytes. Without a zero-size chunk the body never ends.
        static const QByteArray chunk = [] {
            const QByteArray payload(64 * 1024, 'x');
            return QByteArray::number(payload.size(), 16) + "\r\n" + payload + "\r\n";
        }();
        // From an empty queue this stops after 16 chunks, as 15 make 983175 bytes, still below the
        // limit of 1048576.
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 1024 * 1024) {
            socket->write(chunk);
            sent += chunk.size();
        }
    }

    QThread thread;
    QTcpServer server;
    QByteArray request;
    bool answering = false;
};

// The largest resident size of this process since the last resetPeakMemory(), in KiB.
inline qint64 peakMemoryKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // "VmHWM:", blanks, "20480 kB" gives 20480: the six characters of the label are cut
            // off, then the unit.
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// The resident size at this moment, in KiB, or -1; unlike the peak it can fall again.
inline qint64 currentMemoryKiB() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toLongLong();
        }
    }
    return -1;
}

// Makes the peak resident size start again from the current one.
inline bool resetPeakMemory() {
    QFile clear("/proc/self/clear_refs");
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// One item per pair of version and short version; an empty list gives a channel without items.
// Both texts go in unescaped, so they must be valid in XML and in a URL.
inline QByteArray appcast(const QList<QPair<QString, QString>>& versions) {
    QByteArray xml = R"(<?xml version="1.0" encoding="utf-8"?>
<rss version="2.0" xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle">
<channel><title>Tarnwick</title>)";
    for (const auto& [version, shortVersion] : versions) {
        xml += QString(R"(<item><title>Version %2</title>
<link>https://tarnwick.io/download/%1</link>
<sparkle:version>%1</sparkle:version><sparkle:shortVersionString>%2</sparkle:shortVersionString>
<description><![CDATA[<h2>New</h2><ul><li>Faster &amp; better</li></ul>]]></description>
<pubDate>Mon, 14 Dec 2026 10:00:00 +0000</pubDate>
<enclosure url="https://tarnwick.io/files/%1.tar.gz" length="100" type="application/octet-stream"/></item>)")
                   .arg(version, shortVersion)
                   .toUtf8();
    }
    return xml + "</channel></rss>";
}

// The versions stand as attributes of the enclosure instead of elements of their own, and the link
// has a scheme that is not a web address.
inline QByteArray enclosureAppcast() {
    return R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>x</title><link>javascript:alert(1)</link>
<enclosure url="https://e.example/t.tgz" sparkle:version="7" sparkle:shortVersionString="0.7"/></item>
</channel></rss>)";
}

} // namespace feedtest
using namespace feedtest;
