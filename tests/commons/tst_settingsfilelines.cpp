// One key of a settings file changes; every other line stays as it was written.
#include "SettingsFileLines.h"
#include "UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Each row holds a whole file before and after one change, and the comparison is byte for byte, so
// a moved line, a lost comment or a changed blank line fails as surely as a wrong value. The
// change goes through UserDefaults by path, and the result is read once raw and once through
// QSettings.
class TestSettingsFileLines : public QObject {
    Q_OBJECT
private slots:
    void oneLineChanges_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value"); // invalid: the key is removed
        QTest::addColumn<QByteArray>("after");
        const QByteArray comma = "[General]\nCUSTOM_APPLICATION_SUPPORT_DIRECTORY=/home/me/a,b\n";
        QTest::newRow("a path with a comma stays as written")
            << comma << "PinWindow" << QVariant(true) << comma + "PinWindow=true\n";
        QTest::newRow("the changed key in its place")
            << QByteArray("[General]\nA=1\nB=2\nC=3\n") << "B" << QVariant(7)
            << QByteArray("[General]\nA=1\nB=7\nC=3\n");
        QTest::newRow("a removed key")
            << QByteArray("[General]\nA=1\nB=2\n\n[Other]\nB=5\n") << "B" << QVariant()
            << QByteArray("[General]\nA=1\n\n[Other]\nB=5\n");
        QTest::newRow("comments and blank lines stay")
            << QByteArray("; mine\n[General]\n\nA = x, y\n# note\n") << "A" << QVariant("z")
            << QByteArray("; mine\n[General]\n\nA=z\n# note\n");
        QTest::newRow("a new key of a group opens its section")
            << QByteArray("[General]\nA=1\n") << "Window/frame" << QVariant("10 10 300 200")
            << QByteArray("[General]\nA=1\n\n[Window]\nframe=10 10 300 200\n");
        QTest::newRow("a new general key goes first")
            << QByteArray("[Window]\nframe=1\n") << "A" << QVariant("b")
            << QByteArray("[General]\nA=b\n\n[Window]\nframe=1\n");
        // No file is written for an empty `before`, so this row starts with no file at all. The
        // quotes matter: QSettings would read a bare a,b as a list of two strings.
        QTest::newRow("an empty file")
            << QByteArray() << "A" << QVariant("a,b") << QByteArray("[General]\nA=\"a,b\"\n");
        QTest::newRow("keys before any section are general ones")
            << QByteArray("A=1\n[Window]\nframe=1\n") << "A" << QVariant(2)
            << QByteArray("A=2\n[Window]\nframe=1\n");
    }
    void oneLineChanges() {
        QFETCH(QByteArray, before);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        const QString path = dir.filePath("settings.conf");
        if (!before.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(before);
        }
        {
            // The inner scope destroys the object before the file is read, so nothing it does on
            // its way out can come after the comparison.
            UserDefaults defaults(path);
            if (value.isValid()) {
                defaults.setValue(key, value);
            } else {
                defaults.removeValue(key);
            }
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), after);
        // QSettings reads the result as it reads what it writes itself.
        QSettings settings(path, QSettings::IniFormat);
        // An INI file gives back text, so both sides are compared as strings: 7 is read as "7" and
        // true as "true".
        if (value.isValid()) {
            QCOMPARE(settings.value(key).toString(), value.toString());
        } else {
            QVERIFY(!settings.contains(key));
        }
        // Hidden files are listed too, so a lock or temporary file left beside the settings fails
        // the test.
        QVERIFY(
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ==
            QStringList{"settings.conf"});
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileLines)
#include "tst_settingsfilelines.moc"
