/*
 * Checks that a decoder fed with UTF-8 in pieces gives the same text as decoding the bytes at
 * once, wherever the pieces are cut. decodeInPieces() feeds one new decoder piece by piece and
 * ends with finish(), which turns an incomplete sequence still held back into replacement
 * characters. Fixed samples are cut at each place, and random streams at random places.
 */
#include "Utf8StreamDecoder.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

// The cuts are offsets from the start of the bytes and must be in ascending order: for 5 bytes,
// cuts at 2 and 3 give pieces of 2, 1 and 2 bytes. Without cuts everything goes in as one piece.
QString decodeInPieces(const QByteArray& bytes, const QList<qsizetype>& cuts) {
    Utf8StreamDecoder decoder;
    QString out;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        out += decoder.decode(QByteArrayView(bytes).sliced(from, cut - from));
        from = cut;
    }
    out += decoder.decode(QByteArrayView(bytes).sliced(from));
    out += decoder.finish();
    return out;
}

} // namespace

class TestUtf8StreamDecoder : public QObject {
    Q_OBJECT
private slots:
    // Every way of cutting the bytes in two gives the text of the whole.
    void everySplitGivesTheWholeText_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two-byte") << QByteArray("caf\xc3\xa9!") << QStringLiteral("caf\u00e9!");
        QTest::newRow("three-byte") << QByteArray("\xe2\x82\xac\n") << QStringLiteral("\u20ac\n");
        QTest::newRow("four-byte")
            << QByteArray("a\xf0\x9f\x98\x80z") << QStringLiteral("a\U0001F600z");
        // The mark is kept as a character. The literal is split before "a" because a hex escape
        // takes in all hex digits that follow it.
        QTest::newRow("byte order mark at the start") << QByteArray("\xef\xbb\xbf"
                                                                    "a")
                                                      << QStringLiteral("\ufeffa");
        QTest::newRow("byte order mark inside") << QByteArray("a\xef\xbb\xbf"
                                                              "b")
                                                << QStringLiteral("a\ufeffb");
        QTest::newRow("stray continuation") << QByteArray("a\x80"
                                                          "b")
                                            << QStringLiteral("a\ufffd"
                                                              "b");
        QTest::newRow("invalid bytes") << QByteArray("\xff\xfe"
                                                     "ok")
                                       << QStringLiteral("\ufffd\ufffdok");
        QTest::newRow("interrupted sequence") << QByteArray("\xe2\x82"
                                                            "A\xc3\xa9")
                                              << QString::fromUtf8("\xe2\x82"
                                                                   "A\xc3\xa9");
        QTest::newRow("truncated at the end")
            << QByteArray("ok\xf0\x9f\x98") << QString::fromUtf8("ok\xf0\x9f\x98");
        // The length is given because the text would otherwise end at its zero byte.
        QTest::newRow("nul byte") << QByteArray("a\0b", 3) << QStringView(u"a\0b", 3).toString();
    }
    void everySplitGivesTheWholeText() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(decodeInPieces(bytes, {}), expected);
        // Cuts at 0 and at the full size are included, so an empty first or last piece must change
        // nothing.
        for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
            QCOMPARE(decodeInPieces(bytes, {cut}), expected);
        }
        // One byte at a time.
        QList<qsizetype> all;
        for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
            all << cut;
        }
        QCOMPARE(decodeInPieces(bytes, all), expected);
    }

    void incompleteEndBecomesReplacement() {
        Utf8StreamDecoder decoder;
        QCOMPARE(decoder.decode("x\xe2\x82"), QStringLiteral("x"));
        QVERIFY(decoder.hasPending());
        const QString rest = decoder.finish();
        QVERIFY(!rest.isEmpty());
        // Checks that there is nothing but replacement characters, without fixing how many.
        QVERIFY(rest.count(QChar(0xfffd)) == rest.size());
        QVERIFY(!decoder.hasPending());
    }

    // Random bytes, mostly valid UTF-8 with invalid bytes mixed in, cut at random places.
    void randomStreamsMatchWholeDecoding() {
        // A fixed seed, so that a failing round comes back on the next run.
        QRandomGenerator random(20261218);
        // Fragments can join up: "\xe2\x82" followed by "\x80" is one valid character. None
        // contains "\xef", so no byte order mark can arise, which QString::fromUtf8 would drop at
        // the start while the decoder keeps it.
        const char* pieces[] = {"a",        "\xc3\xa9",    "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                "\n",       "\xff",        "\x80",         "\xe2\x82",
                                "\xf0\x9f", "\xed\xa0\x80"};
        for (int round = 0; round < 200; ++round) {
            QByteArray bytes;
            const int count = random.bounded(1, 60);
            for (int i = 0; i < count; ++i) {
                bytes += pieces[random.bounded(int(std::size(pieces)))];
            }
            QList<qsizetype> cuts;
            // The upper bound is exclusive, so cuts lie 1 to 4 bytes apart and can fall anywhere
            // in a four-byte character.
            for (qsizetype at = random.bounded(1, 5); at < bytes.size();
                 at += random.bounded(1, 5)) {
                cuts << at;
            }
            QCOMPARE(decodeInPieces(bytes, cuts), QString::fromUtf8(bytes));
        }
    }
};

QTEST_GUILESS_MAIN(TestUtf8StreamDecoder)
#include "tst_utf8streamdecoder.moc"
