/*
 * Compares the output of JsonText with what nlohmann::json dumps for the same values. Each row's
 * text is used both as a key and as a string, so the escaping of both is covered, next to a
 * number, booleans, null and empty containers.
 */
#include "JsonText.h"

#include <QtTest>
#include <nlohmann/json.hpp>

// The written JSON is byte for byte what a document of the same values dumps: `history --json`
// keeps its exact output.
class TestJsonText : public QObject {
    Q_OBJECT

private slots:
    void stringsAsADocumentDumpsThem_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "Backup the photos";
        QTest::newRow("empty") << "";
        QTest::newRow("quotes and backslashes") << "say \"hi\" \\ C:\\path";
        QTest::newRow("line breaks and tabs") << "a\nb\r\tc\bd\fe";
        QTest::newRow("other control characters") << QString::fromUtf8("\x01\x02\x1f\x7f end", 8);
        QTest::newRow("beyond ASCII") << QString::fromUtf8("café ☕ 𝄞 Ünïcödé");
        // Half a surrogate pair can stand in a QString but has no UTF-8 form.
        QTest::newRow("a lone surrogate") << (QStringLiteral("a") + QChar(0xd800) + "b");
        QTest::newRow("a slash") << "a/b</script>";
    }
    void stringsAsADocumentDumpsThem() {
        QFETCH(QString, text);
        JsonText written;
        written.beginObject();
        written.key(text.toStdString());
        written.beginArray();
        written.string(text);
        written.number(-42);
        written.boolean(false);
        written.null();
        written.beginObject();
        written.endObject();
        written.beginArray();
        written.endArray();
        written.endArray();
        written.key("z");
        written.boolean(true);
        written.endObject();
        // This document sorts its keys while the writer keeps the order of the calls, so a new
        // row's text must sort before "z".
        const nlohmann::json document = {{text.toStdString(),
                                          {text.toStdString(), -42, false, nullptr,
                                           nlohmann::json::object(), nlohmann::json::array()}},
                                         {"z", true}};
        // An indent of -1 dumps without line breaks or spaces, and the replace handler substitutes
        // invalid UTF-8 instead of throwing.
        QCOMPARE(QByteArray::fromStdString(written.text()),
                 QByteArray::fromStdString(
                     document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
    }
};

QTEST_GUILESS_MAIN(TestJsonText)
#include "tst_jsontext.moc"
