#pragma once

// Helpers of the updater tests: kept out of the test's source, whose raw strings the meta-object
// compiler cannot read.
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <QtTest>

namespace feedtest {

// A one-route HTTP server on 127.0.0.1 that answers every request with the same response.
class FeedServer : public QObject {
public:
    FeedServer() {
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    buffer[socket] += socket->readAll();
                    if (!buffer[socket].contains("\r\n\r\n")) {
                        return;
                    }
                    ++requests;
                    QByteArray response = "HTTP/1.1 " + status +
                                          "\r\nContent-Type: application/rss+xml\r\n"
                                          "Content-Length: " +
                                          QByteArray::number(body.size()) +
                                          "\r\nConnection: close\r\n\r\n" + body;
                    socket->write(response);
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

inline QByteArray enclosureAppcast() {
    return R"(<rss xmlns:sparkle="http://www.andymatuschak.org/xml-namespaces/sparkle"><channel>
<item><title>x</title><link>javascript:alert(1)</link>
<enclosure url="https://e.example/t.tgz" sparkle:version="7" sparkle:shortVersionString="0.7"/></item>
</channel></rss>)";
}

} // namespace feedtest
using namespace feedtest;
