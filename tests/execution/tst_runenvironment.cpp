// A script's environment lines: values expand from the inherited environment only, so a line
// reads neither what an earlier line set nor the hole an earlier "unset" left.
#include "RunEnvironment.h"

#include <QtTest>
#include <map>
#include <optional>

class TestRunEnvironment : public QObject {
    Q_OBJECT
private slots:
    // A is "inherited" before the lines are applied, so that word in B means the expansion read
    // the starting value and not the result of another line.
    void laterLinesSeeTheInheritedValues_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QByteArray>("a"); // A afterwards ("-": unset)
        QTest::addColumn<QByteArray>("b"); // B afterwards
        QTest::newRow("set before")
            << QStringList{"A=line", "B=$A"} << QByteArray("line") << QByteArray("inherited");
        QTest::newRow("braces") << QStringList{"A=line", "B=x${A}y"} << QByteArray("line")
                                << QByteArray("xinheritedy");
        QTest::newRow("unset before")
            << QStringList{"unset A", "B=$A"} << QByteArray("-") << QByteArray("inherited");
        QTest::newRow("set after")
            << QStringList{"B=$A", "A=line"} << QByteArray("line") << QByteArray("inherited");
        // A may build on its own inherited value, but B must not see the longer one.
        QTest::newRow("itself") << QStringList{"A=$A:more", "B=$A"} << QByteArray("inherited:more")
                                << QByteArray("inherited");
        // C is not inherited, so $C expands to nothing even though the line before sets it. The
        // brackets make the empty value visible.
        QTest::newRow("new name") << QStringList{"C=new", "B=[$C]"} << QByteArray("inherited")
                                  << QByteArray("[]");
    }
    void laterLinesSeeTheInheritedValues() {
        QFETCH(QStringList, lines);
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        // The map stands in for the process environment, so the result does not depend on where
        // the test runs.
        RunEnvironment environment(std::map<QByteArray, QByteArray>{{"A", "inherited"}});
        QCOMPARE(environment.apply(lines), std::nullopt);
        // "-" in the table stands for a variable that is absent, which value() reports as nullopt.
        QCOMPARE(environment.value("A"), a == "-" ? std::nullopt : std::optional<QByteArray>(a));
        QCOMPARE(environment.value("B"), std::optional<QByteArray>(b));
    }
};

QTEST_GUILESS_MAIN(TestRunEnvironment)
#include "tst_runenvironment.moc"
