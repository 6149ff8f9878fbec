// tarnwick-highlight as a user runs it: a real child process on real files.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The exit code stays at -1 when the tool did not start, ran out of time or crashed. No test
// expects that value, so every such run fails at its exit code check.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the tool, hands it the input and waits up to 30 seconds for it to end. Output is
// collected only after a normal exit; otherwise both texts stay empty.
Run runTool(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral(TARNWICK_HIGHLIGHT_TOOL), arguments);
    process.write(input);
    // Marks the end of the input. Without it, a tool reading standard input would go on waiting
    // until the time limit.
    process.closeWriteChannel();
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestSyntaxHighlightTool : public QObject {
    Q_OBJECT

private slots:
    void printsOneJsonLinePerRange();
    void readsStandardInput();
    void listsLanguagesAndThemes();
    void failures_data();
    void failures();

private:
    // Removed from disk, with the files in it, when the test object is destroyed.
    QTemporaryDir folder;
};

void TestSyntaxHighlightTool::printsOneJsonLinePerRange() {
    const QString path = folder.filePath(QStringLiteral("a.sh"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // In UTF-16 units, "echo hi " takes 8, the comment "# " plus the emoji 4, and the line end 1:
    // 13 in all. In UTF-8 the same text is 15 bytes, so counting bytes would be noticed.
    file.write("echo hi # \xF0\x9F\x98\x80\n");
    // Closing flushes the text to disk before the child process opens the file.
    file.close();
    const Run run = runTool({path, QStringLiteral("bash"), QStringLiteral("github")});
    QCOMPARE(run.exitCode, 0);
    // The final line end is trimmed first, or the split would add an empty last entry.
    const QList<QByteArray> lines = run.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    // The keys in their fixed order, the whole text first (the emoji counts two units).
    QVERIFY2(lines[0].startsWith(R"({"location":0,"length":13,"font":)"), lines[0].constData());
    // Parsing serves for the values only. A QJsonObject does not keep the order of keys in the
    // text, which is why the order is checked on the raw line.
    const QJsonObject whole = QJsonDocument::fromJson(lines[0]).object();
    QCOMPARE(whole.value("size").toDouble(), 13.0);
    QCOMPARE(whole.value("bold").toBool(), false);
    QCOMPARE(whole.value("color").toString(), QStringLiteral("#333333"));
    const QJsonObject builtIn = QJsonDocument::fromJson(lines[1]).object();
    QCOMPARE(builtIn.value("location").toInt(), 0);
    QCOMPARE(builtIn.value("length").toInt(), 4);
    QCOMPARE(builtIn.value("color").toString(), QStringLiteral("#0086B3"));
    const QJsonObject comment = QJsonDocument::fromJson(lines[2]).object();
    // The comment starts after the 8 units of "echo hi " and stops before the line end, at 12.
    QCOMPARE(comment.value("location").toInt(), 8);
    QCOMPARE(comment.value("length").toInt(), 4);
    QCOMPARE(comment.value("italic").toBool(), true);
    QCOMPARE(comment.value("color").toString(), QStringLiteral("#999988"));

    // "darkula" styles no class: a known class takes the plain-text colour.
    const Run plain = runTool({path, QStringLiteral("bash"), QStringLiteral("darkula")});
    QCOMPARE(plain.exitCode, 0);
    const QList<QByteArray> plainLines = plain.out.trimmed().split('\n');
    QCOMPARE(plainLines.size(), 3);
    QVERIFY2(plainLines[1].endsWith(R"("color":"#000000"})"), plainLines[1].constData());

    // A class styled without a colour ("strong" is only bold here) has null for its colour.
    const Run strong =
        runTool({QStringLiteral("-"), QStringLiteral("markdown"), QStringLiteral("solarized-dark")},
                "**b**");
    QCOMPARE(strong.exitCode, 0);
    const QList<QByteArray> strongLines = strong.out.trimmed().split('\n');
    // One line for the whole text and one for the strong part. The latter covers all five
    // characters, asterisks included.
    QCOMPARE(strongLines.size(), 2);
    QVERIFY2(strongLines[1].startsWith(R"({"location":0,"length":5,)"), strongLines[1].constData());
    QVERIFY2(strongLines[1].endsWith(R"("bold":true,"italic":false,"color":null})"),
             strongLines[1].constData());
}

void TestSyntaxHighlightTool::readsStandardInput() {
    // The second argument is empty, so no language is named, yet more than two ranges must come
    // back. The length of 23 is 10 for the first line and 13 for the second, line ends included.
    const Run run = runTool({QStringLiteral("-"), QString(), QStringLiteral("github")},
                            "def f(x):\n    return x\n");
    QCOMPARE(run.exitCode, 0);
    QVERIFY(run.out.trimmed().split('\n').size() > 2);
    QVERIFY2(run.out.startsWith(R"({"location":0,"length":23,)"), run.out.constData());
}

void TestSyntaxHighlightTool::listsLanguagesAndThemes() {
    const Run languages = runTool({QStringLiteral("--languages")});
    QCOMPARE(languages.exitCode, 0);
    const QList<QByteArray> lines = languages.out.trimmed().split('\n');
    // The count and the first and last entries are fixed here, so adding or reordering languages
    // means updating this test.
    QCOMPARE(lines.size(), 37);
    QCOMPARE(lines.first(), QByteArray(R"({"displayName":"Less","identifier":"less"})"));
    QCOMPARE(lines.last(), QByteArray(R"({"displayName":"Kotlin","identifier":"kotlin"})"));
    const Run themes = runTool({QStringLiteral("--themes")});
    QCOMPARE(themes.exitCode, 0);
    // Splitting first makes this a match on a whole line, not on part of a longer theme name.
    QVERIFY(themes.out.split('\n').contains("solarized-dark"));
}

// A wrong number of arguments ends with 2; a file, theme or language that cannot be used ends with
// 1.
void TestSyntaxHighlightTool::failures_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const QString missing = QStringLiteral("/nonexistent/file.sh");
    QTest::newRow("no arguments") << QStringList() << 2 << "usage: tarnwick-highlight";
    QTest::newRow("too many") << QStringList{"a", "b", "c", "d"} << 2 << "usage:";
    QTest::newRow("missing file") << QStringList{missing, "bash", "github"} << 1
                                  << "cannot read /nonexistent/file.sh";
    QTest::newRow("unknown theme") << QStringList{"-", "bash", "no-such-theme"} << 1
                                   << "\"no-such-theme\" is not a built-in theme";
    // This message is the engine's exception as logged at debug level, and it has to reach
    // standard error.
    QTest::newRow("unknown language")
        << QStringList{"-", "cobol", "github"} << 1
        << "debug: jsContext exception: Error: Unknown language: \"cobol\"";
}

void TestSyntaxHighlightTool::failures() {
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    // Every row gets the same input, though only those with "-" as the file name ask for it.
    const Run run = runTool(arguments, "echo hi\n");
    QCOMPARE(run.exitCode, exitCode);
    // A failed run must leave standard output empty, so that a reader of the JSON lines never gets
    // part of a result.
    QVERIFY(run.out.isEmpty());
    QVERIFY2(QString::fromUtf8(run.err).contains(message), run.err.constData());
}

QTEST_MAIN(TestSyntaxHighlightTool)
#include "tst_syntaxhighlight_tool.moc"
