/*
 * Runs the script store against real files and checks three things afterwards: its list, its log
 * records and the bytes, modes and names left on disk. A typical test lays out a library file or a
 * built-in folder under the paths of a TestEnvironment, starts a log capture, calls the store,
 * then flushes pending saves before it reads the file back, because saves are written later than
 * the call that asks for them. Helpers at the top build XML and binary property lists by hand, so
 * that nesting, cycles and zero bytes can be put exactly where a test wants them. The resources
 * folder override, the umask and the stored notices belong to the whole process, so tests that
 * change them must put them back.
 */
#include "AppConfig.h"
#include "Bookmark.h"
#include "BuildConfig.h"
#include "CapturingLogger.h"
#include "FileIO.h"
#include "ScriptsManager.h"
#include "StoredDataNotices.h"
#include "TestEnvironment.h"
#include "TextReader.h"

#include <cstdlib>
#include <plist/plist.h>
#include <sys/stat.h>

using nlohmann::json;

namespace {

// The answer points into a static buffer that the next call overwrites, so a caller has to copy it
// before calling again. It is a plain C string, so a zero byte in the entries would cut it short
// for the reader. Entries go in unescaped, which lets a test pass character references such as
// &#0; through to the parser.
const char* xmlIDs(const QString& entries) {
    static QByteArray data;
    data = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<plist version=\"1.0\"><dict>%1</dict></plist>")
               .arg(entries)
               .toUtf8();
    return data.constData();
}

QStringList names(const ScriptList& list) {
    QStringList out;
    for (const auto& s : list) {
        out << s->name();
    }
    return out;
}

// Keeps the permission bits together with setuid, setgid and sticky, so a comparison with 0600
// also fails on a stray special bit. A failed stat answers 0, the same as a file without
// permissions. Links are followed, so the mode is the target's.
mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Script text that must never reach a log record, whatever is wrong with the file around it.
const QByteArray secretScript = "#!/bin/sh\\nexport PASSWORD=Zq7-hunter2-XYZZY-secret\\ncurl -u "
                                "admin:Zq7-hunter2-XYZZY-secret https://qx.example.test\\n";

// No run of 6 bytes of the script's text in any record (a shorter one may be a word of a message).
QString leakedPiece(const QStringList& records) {
    // The script spells its line ends as a backslash and an n, so it holds no real line break.
    // Joining the records with one therefore cannot create a match that runs from one record into
    // the next.
    const QByteArray joined = records.join('\n').toUtf8();
    // The window moves one byte at a time, so a leaked run of 6 or more bytes is found wherever it
    // begins. The bound stops at the last full window; a script shorter than 6 bytes would give no
    // window at all.
    for (qsizetype i = 0; i + 6 <= secretScript.size(); ++i) {
        if (joined.contains(secretScript.mid(i, 6))) {
            return QString::fromUtf8(secretScript.mid(i, 6));
        }
    }
    return {};
}

// Without its closing tags when `closed` is false: libplist goes down as deep all the same.
QByteArray xmlNestedArrays(int depth, bool closed = true) {
    // A level costs 7 bytes for its opening tag and 8 more for its closing tag. The rows that have
    // to stay below or go above the size limit depend on these figures.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" +
           QByteArray("<array>").repeated(depth) +
           (closed ? QByteArray("</array>").repeated(depth) + "</plist>\n" : QByteArray());
}

// A binary property list of arrays nested `depth` deep (each holds the next); with `cycle`, the
// innermost holds the outermost again.
QByteArray binaryNestedArrays(int depth, bool cycle = false) {
    // Writes the highest byte first, as the binary format wants its numbers. The value 258 in 4
    // bytes comes out as 00 00 01 02.
    const auto bigEndian = [](QByteArray& out, quint64 value, int size) {
        for (int i = size - 1; i >= 0; --i) {
            out.append(char((value >> (8 * i)) & 0xFF));
        }
    };
    QByteArray out("bplist00");
    QList<quint64> offsets;
    // Object i holds a reference to object i + 1. With depth 3 and no cycle the objects start at
    // 8, 13 and 18, because the header takes 8 bytes and an array with one 4-byte reference takes
    // 5, and the offset table starts at 19.
    for (int i = 0; i < depth; ++i) {
        offsets << quint64(out.size());
        // The high half of a marker byte says array and the low half gives the count. 0xA0 is thus
        // an empty array that ends the chain, and 0xA1 is an array of one, followed by its
        // reference.
        if (i == depth - 1 && !cycle) {
            out.append(char(0xA0));
        } else {
            out.append(char(0xA1));
            bigEndian(out, i == depth - 1 ? 0 : quint64(i + 1), 4);
        }
    }
    // Taken before the offsets are appended, since the trailer must give the position where the
    // table begins.
    const quint64 table = quint64(out.size());
    for (const quint64 offset : offsets) {
        bigEndian(out, offset, 4);
    }
    // The trailer is 32 bytes and a reader finds it from the end of the file: 6 zero bytes, two
    // size bytes, then three 8-byte numbers for the object count, the index of the root object and
    // the position of the table.
    out.append(QByteArray(6, '\0'));
    out.append(char(4)); // offset size
    out.append(char(4)); // reference size
    bigEndian(out, quint64(depth), 8);
    bigEndian(out, 0, 8);
    bigEndian(out, table, 8);
    return out;
}

// A binary property list of one dictionary mapping `key` to an empty text (not the shape of the
// IDs); `utf16` writes the key as a UTF-16 string.
QByteArray binaryDictWithKey(const QByteArray& key, bool utf16 = false) {
    // Three objects follow the 8-byte header. For a 4-byte key the dictionary is at 8, the key at
    // 11, the value at 16 and the table at 17; as UTF-16 the key takes 4 bytes more, which moves
    // the last two to 20 and 21. Offsets are stored in one byte, so the whole list must stay below
    // 256 bytes.
    QByteArray out("bplist00");
    const quint64 rootOffset = quint64(out.size());
    out.append(char(0xD1)).append(char(1)).append(char(2)); // { key(1): value(2) }
    const quint64 keyOffset = quint64(out.size());
    // The low half of the marker holds the length, so a key can have 14 characters at most; 15
    // would announce a separate length field. For UTF-16 the length counts units and not bytes, so
    // it is key.size() in both forms.
    out.append(char((utf16 ? 0x60 : 0x50) | key.size()));
    for (const char c : key) {
        // A zero high byte turns each byte of the key into one big-endian UTF-16 unit, which is
        // right for ASCII keys only.
        if (utf16) {
            out.append('\0');
        }
        out.append(c);
    }
    const quint64 valueOffset = quint64(out.size());
    out.append(char(0x50));
    const quint64 table = quint64(out.size());
    for (const quint64 offset : {rootOffset, keyOffset, valueOffset}) {
        out.append(char(offset));
    }
    out.append(QByteArray(6, '\0'));
    out.append(char(1)); // offset size
    out.append(char(1)); // reference size
    // The object count, the root's index and the table's position, each in 8 bytes with the
    // highest first.
    for (const quint64 value : {quint64(3), quint64(0), table}) {
        for (int i = 7; i >= 0; --i) {
            out.append(char((value >> (8 * i)) & 0xFF));
        }
    }
    return out;
}

// The file as the store's writer has left it once every save handed over is done.
json readLibrary(ScriptsManager& store, const QString& path) {
    // Without the flush the file could still be the one from before the change under test. The
    // parse throws on malformed JSON, so a half-written library makes the test fail here.
    store.flushSaves();
    return json::parse(FileIO::readWholeFile(path)->toStdString());
}

} // namespace

// Qt Test runs each private slot as a test of its own. A slot whose name ends in _data fills the
// table for the slot of the same name, which then runs once per row.
class TestScriptsManager : public QObject {
    Q_OBJECT

    // A built-in folder with the given files; answers its resources folder.
    QString makeBuiltIns(const TestEnvironment& env, const QString& ids,
                         const QMap<QString, QByteArray>& files) {
        const QString resources = env.path("resources");
        const QString dir = resources + "/BuiltIn Scripts";
        QDir().mkpath(dir);
        FileIO::writeFileAtomically(dir + "/IDs.plist", xmlIDs(ids));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            // A key may name a file in a subfolder, such as sub/Two.txt, whose parent has to exist
            // before the file can be written.
            QDir().mkpath(QFileInfo(dir + "/" + it.key()).absolutePath());
            FileIO::writeFileAtomically(dir + "/" + it.key(), it.value());
        }
        // The override stays in force until cleanup() takes it back, so tests that call this
        // helper do not reset it themselves.
        AppConfig::setResourcesDirectoryOverride(resources);
        return resources;
    }

private slots:
    // Qt Test calls this after each test and each data row, also when a check has failed and the
    // test returned early. A built-in folder set up by one test therefore cannot show up in the
    // next.
    void cleanup() { AppConfig::setResourcesDirectoryOverride({}); }

    // A missing library is reported as one error, yet it does not block saving: the empty list is
    // written as an empty array. Having exactly one file in the folder afterwards shows that no
    // set-aside copy was made of a library that never existed.
    void firstLaunchThenSaveCreatesFile() {
        TestEnvironment env;
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY(capture->errors().first().startsWith("loadScripts(removing:):"));
        QVERIFY(store.scripts().isEmpty());
        store.saveScripts();
        store.flushSaves();
        QCOMPARE(*FileIO::readWholeFile(env.libraryFile()), QByteArray("[]"));
        QCOMPARE(QDir(env.dataDirectory()).entryList(QDir::Files).size(), 1); // nothing set aside
    }

    // A save cut short by a crash leaves a temporary file; the next session's first save
    // removes it once it is old.
    void firstSaveRemovesOldLeftovers() {
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.dataDirectory()));
        QFile leftover(env.dataDirectory() + "/.Tarnwick.json.5m2kq0");
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("[{\"id\":");
        // The bytes must reach the file before its time is set. Left in the buffer, they would be
        // written on close and give the file a fresh modification time, which would make the
        // leftover look new.
        QVERIFY(leftover.flush());
        QVERIFY(leftover.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                     QFileDevice::FileModificationTime));
        leftover.close();
        ScriptsManager store;
        store.loadScripts(false);
        // Loading alone leaves the old file where it is; removing it belongs to the first save.
        QVERIFY(leftover.exists());
        store.addNewScript()->setName("A");
        store.saveScripts();
        store.flushSaves();
        QVERIFY(!leftover.exists());
        QCOMPARE(readLibrary(store, env.libraryFile()).size(), 1u);
    }

    // Built-in scripts share the list with the user's own but are left out of the file, so the
    // saved array has 2 records although the list has 3.
    void saveThenLoadKeepsOrderAndSkipsBuiltIns() {
        TestEnvironment env;
        makeBuiltIns(env,
                     "<key>Info</key><dict><key>ID</key><string>B-1</string><key>Language</"
                     "key><string>python</string></dict>",
                     {{"Info.txt", "echo info"}});
        ScriptsManager store;
        store.loadBuiltInScripts();
        auto a = store.addNewScript();
        a->setName("A");
        auto b = store.addNewScript();
        b->setName("B");
        store.saveScripts();
        const auto file = readLibrary(store, env.libraryFile());
        QCOMPARE(file.size(), 2u);
        QCOMPARE(file[0]["name"], "A");
        QCOMPARE(file[1]["name"], "B");

        // A second store has nothing in memory, so what it shows must have come from the disk.
        ScriptsManager again;
        again.loadBuiltInScripts();
        again.loadScripts(false);
        QCOMPARE(names(again.scripts()), (QStringList{"Info", "A", "B"}));
        QCOMPARE(again.scripts().first()->id(), QString("B-1"));
        QCOMPARE(again.scripts().first()->language(), QString("python"));
        QVERIFY(again.scripts().first()->builtIn());
        QCOMPARE(again.scripts().at(1)->id(), a->id());

        // With true the loaded records take the place of the whole list: the built-in one goes,
        // and A and B do not appear twice.
        again.loadScripts(true);
        QCOMPARE(names(again.scripts()), (QStringList{"A", "B"}));
    }

    // One bad record refuses the whole file. In the rows with a missing or mistyped field the
    // content holds a usable record or usable fields, and still nothing is loaded.
    void badLibraryFilesLoadNothingAndSurviveTheNextSave_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("malformed") << QByteArray("[{\"id\":");
        QTest::newRow("record without content")
            << QByteArray(R"([{"id":"A","name":"a","content":"x"},{"id":"B","name":"b"}])");
        QTest::newRow("wrong type")
            << QByteArray(R"([{"id":"A","name":"a","content":"x","keepLog":1}])");
        QTest::newRow("not an array") << QByteArray(R"({"id":"A","name":"a","content":"x"})");
        // The length is given because the first byte is zero; taken as a C string the content
        // would be empty.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe\x80", 5);
    }
    // A failed load must cost the user nothing. The load logs one error, and the next save keeps
    // the damaged bytes under a new name, logs a second error with that name and writes a fresh
    // library. That order matters: writing first would destroy the only copy.
    void badLibraryFilesLoadNothingAndSurviveTheNextSave() {
        QFETCH(QByteArray, content);
        TestEnvironment env;
        QDir().mkpath(env.dataDirectory());
        FileIO::writeFileAtomically(env.libraryFile(), content);
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY(capture->errors().first().startsWith("loadScripts(removing:):"));
        QVERIFY(store.scripts().isEmpty());

        store.addNewScript(); // saves
        store.flushSaves();
        const QStringList aside =
            QDir(env.dataDirectory()).entryList({"Tarnwick.json.corrupt-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(*FileIO::readWholeFile(env.dataDirectory() + "/" + aside.first()), content);
        QCOMPARE(capture->errors().size(), 2);
        QVERIFY(capture->errors().last().contains(aside.first()));
        QCOMPARE(readLibrary(store, env.libraryFile()).size(), 1u);
        store.saveScripts(); // set aside once only
        store.flushSaves();
        QCOMPARE(
            QDir(env.dataDirectory()).entryList({"Tarnwick.json.corrupt-*"}, QDir::Files).size(),
            1);
    }

    // Every way a library can be damaged: the error record names the file, the line and column
    // and what is wrong, and holds no byte of any script.
    void loadErrorsNeverQuoteScriptText_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("where");
        const QByteArray s = secretScript;
        // The script's backslash and n pairs are valid JSON escapes, so this record on its own is
        // well formed. What breaks a row is what the row adds around it.
        const QByteArray record = "{\"id\":\"A\",\"name\":\"a\",\"content\":\"" + s + "\"}";
        QTest::newRow("unterminated string")
            << QByteArray("[{\"id\":\"A\",\"name\":\"a\",\"content\":\"" + s) << "line 1, column";
        QTest::newRow("raw line break in a string")
            << QByteArray("[{\"id\":\"A\",\"name\":\"a\",\"content\":\"" + s + "\n" + s + "\"}]")
            << "line 1, column";
        QTest::newRow("bad escape")
            << QByteArray("[{\"id\":\"A\",\"name\":\"a\",\"content\":\"" + s + "\\q\"}]")
            << "line 1, column";
        QTest::newRow("bad UTF-8") << QByteArray("[{\"id\":\"A\",\"name\":\"a\",\"content\":\"" +
                                                 s + "\xff\xfe" + s + "\"}]")
                                   << "line 1, column";
        QTest::newRow("missing comma, second line")
            << QByteArray("[" + record + "\n" + record + "]") << "line 2, column";
        // The bare word is a 20-byte piece of the script itself, from /bin/sh up to the start of
        // PASSWORD. A message that quotes the token the parser stumbled on would give it away.
        QTest::newRow("bare word after a record")
            << QByteArray("[" + record + ",\n  " + s.mid(2, 20) + "]") << "line 2, column";
        QTest::newRow("truncated after a record")
            << QByteArray("[" + record + ",") << "line 1, column";
        QTest::newRow("number overflow") << QByteArray("[" + record + ",1e99999]") << "number";
        QTest::newRow("record without content")
            << QByteArray("[" + record + ",\n" + "{\"id\":\"B\",\"name\":\"" + s + "\"}]")
            << "record 1 at line 2, column 1";
        QTest::newRow("wrong type")
            << QByteArray("[\n" + record + ",{\"id\":\"B\",\"name\":\"b\",\"content\":\"" + s +
                          "\",\"keepLog\":\"yes\"}]")
            << "record 1 at line 2, column";
        // The opening bracket is column 1, so the first record starts at column 2.
        QTest::newRow("bad bookmark") << QByteArray("[{\"id\":\"A\",\"name\":\"a\",\"content\":\"" +
                                                    s + "\",\"bookmark\":\"%%%\"}]")
                                      << "record 0 at line 1, column 2";
        QTest::newRow("not an array") << record << "Expected to decode Array";
    }
    void loadErrorsNeverQuoteScriptText() {
        QFETCH(QByteArray, content);
        QFETCH(QString, where);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.dataDirectory()));
        // The result is false when the file was written, so a true one stops the test here before
        // it can load something else than the row's content.
        QVERIFY(!FileIO::writeFileAtomically(env.libraryFile(), content));
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        QVERIFY(store.scripts().isEmpty());
        QCOMPARE(capture->errors().size(), 1);
        const QString record = capture->errors().first();
        QVERIFY2(record.contains(env.libraryFile()) && record.contains(where), qPrintable(record));
        // Looks through the messages of the capture and not just its errors, since a debug record
        // could quote the text as well.
        QVERIFY2(leakedPiece(capture->messages()).isEmpty(),
                 qPrintable(leakedPiece(capture->messages()) + " in " + record));
    }

    // Nothing but a regular file is read, and nothing in a file's place can hang the start:
    // opening a FIFO for reading would wait for a writer that never comes.
    void fifoInPlaceOfAFile_data() {
        QTest::addColumn<QString>("place");
        QTest::newRow("library") << "library";
        QTest::newRow("IDs.plist") << "ids";
        QTest::newRow("built-in script") << "builtin";
        QTest::newRow("linked file") << "linked";
    }
    void fifoInPlaceOfAFile() {
        QFETCH(QString, place);
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.dataDirectory()));
        ScriptsManager store;
        ScopedLogCapture capture;
        // mkfifo fails when the path is taken, so a file that is already there goes first. That
        // also lets the same helper replace a file which an earlier step of the test has written
        // and read.
        const auto fifo = [](const QString& path) {
            QFile::remove(path);
            return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
        };
        if (place == "library") {
            QVERIFY(fifo(env.libraryFile()));
            store.loadScripts(false);
            QCOMPARE(capture->errors().size(), 1);
            QVERIFY2(capture->errors().first().startsWith("loadScripts(removing:):") &&
                         capture->errors().first().contains("not a regular file") &&
                         capture->errors().first().contains("FIFO"),
                     qPrintable(capture->errors().first()));
            // The next save sets it aside and writes a regular file.
            store.addNewScript();
            store.flushSaves();
            QVERIFY(QFileInfo(env.libraryFile()).isFile());
            QCOMPARE(readLibrary(store, env.libraryFile()).size(), 1u);
        } else if (place == "ids" || place == "builtin") {
            makeBuiltIns(env, "<key>One</key><dict><key>ID</key><string>1</string></dict>",
                         {{"One.txt", "echo one"}});
            const QString dir = env.path("resources/BuiltIn Scripts");
            // Only one of the two is replaced. The other stays a good file, so the empty list has
            // to come from the FIFO.
            QVERIFY(fifo(dir + (place == "ids" ? "/IDs.plist" : "/One.txt")));
            store.loadBuiltInScripts();
            QVERIFY(store.scripts().isEmpty());
            const QString function = place == "ids" ? "loadBuiltInIDs():" : "loadBuiltInScripts():";
            // Filtered by function name, because a failed IDs file also brings a second, more
            // general record from the caller.
            QCOMPARE(capture->errors().filter(function).size(), 1);
            QVERIFY2(capture->errors().filter(function).first().contains("not a regular file"),
                     qPrintable(capture->errors().join('\n')));
        } else {
            const QString file = env.path("linked.sh");
            QVERIFY(!FileIO::writeFileAtomically(file, "echo linked"));
            auto script = Script::create("linked", "echo kept", false);
            script->setBookmark(*Bookmark::create(file));
            // This read does more than check the link: it replaces the stored text, "echo kept",
            // by the file's. That is why the script still answers "echo linked" once the file has
            // become a FIFO.
            QCOMPARE(script->content(), QString("echo linked"));
            QVERIFY(fifo(file));
            // The stored text stands in for the file that cannot be read.
            QCOMPARE(script->content(), QString("echo linked"));
            QVERIFY(!capture->errors().filter("not a regular file").isEmpty());
            AppError error;
            QVERIFY(!TextReader::readText(file, &error));
            QVERIFY(error.description.contains("not a regular file"));
        }
    }

    // The library is the user's alone: saved 0600 in a 0700 folder, whatever the umask.
    void savedLibraryIsPrivate_data() {
        // With umask 000 nothing is masked off, so the private modes must be asked for by the code
        // that writes. With 022, files made with the usual default modes would end up as 0644 and
        // folders as 0755.
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
    }
    void savedLibraryIsPrivate() {
        QFETCH(int, mask);
        TestEnvironment env;
        // The umask belongs to the whole process. It is put back before the first comparison,
        // because a failed QCOMPARE returns at once and would leave the changed mask to the tests
        // that follow.
        const mode_t previous = ::umask(mode_t(mask));
        ScriptsManager store;
        store.addNewScript();
        store.saveScripts();
        store.flushSaves(); // written under the test's umask
        ::umask(previous);
        QCOMPARE(modeOf(env.libraryFile()), mode_t(0600));
        QCOMPARE(modeOf(env.dataDirectory()), mode_t(0700));
        // Hidden names are counted too, since the temporary files of a save begin with a dot; one
        // left behind would make this 2.
        QCOMPARE(QDir(env.dataDirectory()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    // Readable by others (an older version at umask 022): made private and loaded.
    void readableLibraryIsTightenedAndLoaded() {
        TestEnvironment env;
        QVERIFY(QDir().mkpath(env.dataDirectory()));
        QVERIFY(!FileIO::writeFileAtomically(env.libraryFile(),
                                             R"([{"id":"A","name":"a","content":"x"}])"));
        // The mode is set by hand because a file written through FileIO need not come out readable
        // by others.
        QCOMPARE(::chmod(QFile::encodeName(env.libraryFile()).constData(), 0644), 0);
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        QCOMPARE(names(store.scripts()), QStringList{"a"});
        QCOMPARE(modeOf(env.libraryFile()), mode_t(0600));
        QVERIFY(capture->errors().isEmpty());
        // Tightening the mode is no error, but it leaves one debug record that names the library.
        QCOMPARE(capture->messages("debug").filter(env.libraryFile()).size(), 1);
    }

    // Writable by others (written at umask 000, or planted by another user): not loaded, set
    // aside at once so that nothing is lost and the notice can name it, and reported once.
    void libraryOthersCanChangeIsSetAside_data() {
        // An owner of -1 means the file keeps the user who runs the test. The second row has a
        // private mode, 0600, so it is the ownership alone that gets the file refused.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("owner");
        QTest::newRow("0666") << 0666 << -1;
        QTest::newRow("another user's") << 0600 << 65534;
    }
    void libraryOthersCanChangeIsSetAside() {
        QFETCH(int, mode);
        QFETCH(int, owner);
        // Only the row that changes the owner is skipped; the 0666 row runs for any user.
        if (owner >= 0 && ::geteuid() != 0) {
            QSKIP("giving a file to another user takes root");
        }
        TestEnvironment env;
        // The notices are shared by the whole process. Cleared here so that the count of 1 below
        // is this test's own, and again at the end for the tests that follow.
        StoredDataNotices::clear();
        QVERIFY(QDir().mkpath(env.dataDirectory()));
        const QByteArray planted = R"([{"id":"P","name":"planted","content":"echo planted"}])";
        QVERIFY(!FileIO::writeFileAtomically(env.libraryFile(), planted));
        const QByteArray name = QFile::encodeName(env.libraryFile());
        if (owner >= 0) {
            // A group of -1 leaves the file's group as it is.
            QCOMPARE(::chown(name.constData(), uid_t(owner), uid_t(-1)), 0);
        }
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        QVERIFY(store.scripts().isEmpty());
        // Looked up before any save is made: unlike a damaged library, this one is moved away by
        // the load itself, and its name says unsafe instead of corrupt.
        const QStringList aside =
            QDir(env.dataDirectory()).entryList({"Tarnwick.json.unsafe-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(*FileIO::readWholeFile(env.dataDirectory() + "/" + aside.first()), planted);
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().first().contains("other users can change it") &&
                     capture->errors().first().contains(aside.first()),
                 qPrintable(capture->errors().first()));
        const auto notices = StoredDataNotices::shared().value();
        QCOMPARE(notices.size(), 1);
        QCOMPARE(notices.first().kind, StoredDataNotice::Kind::fileOpenToOthers);
        // The notice gives both places: the path the library had, and the one where its bytes are
        // now. The folder listing yields bare names, so the second is compared by its ending.
        QCOMPARE(notices.first().path, env.libraryFile());
        QVERIFY(notices.first().setAsidePath.endsWith(aside.first()));
        // The next save writes a new, private library.
        store.addNewScript();
        QCOMPARE(readLibrary(store, env.libraryFile()).size(), 1u);
        QCOMPARE(modeOf(env.libraryFile()), mode_t(0600));
        StoredDataNotices::clear();
    }

    // The library path is a link into another folder, as users who keep their settings elsewhere
    // have it. Both the set-aside copy and the new library must land beside the target, and the
    // link must remain a link; replacing it by a file would cut the user's folder off without a
    // word.
    void damagedLibraryBehindALinkIsSetAsideBesideItsTarget() {
        TestEnvironment env;
        QDir().mkpath(env.dataDirectory());
        QDir().mkpath(env.path("dotfiles"));
        FileIO::writeFileAtomically(env.path("dotfiles/Tarnwick.json"), "[{broken");
        QVERIFY(QFile::link(env.path("dotfiles/Tarnwick.json"), env.libraryFile()));
        QVERIFY(QFileInfo(env.libraryFile()).isSymLink());
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        store.addNewScript();
        store.flushSaves();
        QVERIFY(QFileInfo(env.libraryFile()).isSymLink());
        QCOMPARE(
            QDir(env.path("dotfiles")).entryList({"Tarnwick.json.corrupt-*"}, QDir::Files).size(),
            1);
        QCOMPARE(readLibrary(store, env.path("dotfiles/Tarnwick.json")).size(), 1u);
    }

    // Asking for removal must not empty the list when the file cannot be decoded. The old records
    // may go only once the new ones are there to replace them.
    void failedReloadKeepsTheList() {
        TestEnvironment env;
        QDir().mkpath(env.dataDirectory());
        FileIO::writeFileAtomically(env.libraryFile(), "not json");
        ScriptsManager store;
        store.scripts.set({Script::create("kept", "", true)});
        ScopedLogCapture capture;
        store.loadScripts(true);
        QCOMPARE(names(store.scripts()), QStringList{"kept"});
    }

    void builtInsTwiceAndRemovalLeavesFile() {
        TestEnvironment env;
        makeBuiltIns(env, "<key>One</key><dict><key>ID</key><string>1</string></dict>",
                     {{"One.txt", "x"}});
        ScriptsManager store;
        store.addNewScript();
        store.flushSaves();
        const QByteArray file = *FileIO::readWholeFile(env.libraryFile());
        store.loadBuiltInScripts();
        store.loadBuiltInScripts();
        // Loading does not look for built-in records that are already there, so a second load
        // doubles them. They go in front of the user's scripts both times, and one removal takes
        // both away.
        QCOMPARE(names(store.scripts()), (QStringList{"One", "One", "New Script"}));
        store.removeBuiltInScripts();
        QCOMPARE(names(store.scripts()), QStringList{"New Script"});
        // Built-in records come and go without a save.
        QVERIFY(!store.isSaveScheduled());
        store.flushSaves();
        QCOMPARE(*FileIO::readWholeFile(env.libraryFile()), file);
    }

    void unreadableLibraryIsNotOverwritten() {
        // Permission bits do not stop root from reading, so the load would succeed and there would
        // be nothing to test.
        if (::geteuid() == 0) {
            QSKIP("root reads every file");
        }
        TestEnvironment env;
        QDir().mkpath(env.dataDirectory());
        FileIO::writeFileAtomically(env.libraryFile(),
                                    R"([{"id":"A","name":"a","content":"precious"}])");
        ::chmod(QFile::encodeName(env.libraryFile()).constData(), 0);
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        store.saveScripts();
        store.flushSaves();
        // Renaming a file takes rights on its folder and not on the file, so even a library that
        // cannot be read can be moved aside before the save.
        const QStringList aside =
            QDir(env.dataDirectory()).entryList({"Tarnwick.json.corrupt-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
    }

    void noDataDirectory() {
        TestEnvironment env;
        FileIO::writeFileAtomically(env.path("blocker"), "a file where a folder should be");
        // The data folder is pointed at a regular file, so no folder can be made or opened there.
        UserDefaults::standard().setValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY",
                                          env.path("blocker"));
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadScripts(false);
        store.saveScripts();
        // Load and save each log the missing database file and its cause, which gives 2 of each
        // record. Neither call may crash or write elsewhere.
        QCOMPARE(capture->errors().filter("database file is nil").size(), 2);
        QCOMPARE(capture->errors().filter("applicationSupportDirectoryURL:").size(), 2);
    }

    void readOnlyDataDirectoryKeepsOldFile() {
        if (::geteuid() == 0) {
            QSKIP("root writes into read-only folders");
        }
        TestEnvironment env;
        ScriptsManager store;
        store.addNewScript();
        store.flushSaves();
        // The folder is closed only after one good save, so there is an old file to lose. The
        // flush has to happen while the folder is read-only; after the mode is restored the write
        // would succeed and the test would prove nothing.
        const QByteArray before = *FileIO::readWholeFile(env.libraryFile());
        ::chmod(QFile::encodeName(env.dataDirectory()).constData(), 0555);
        ScopedLogCapture capture;
        store.addNewScript();
        store.flushSaves(); // the write fails while the folder is read-only
        ::chmod(QFile::encodeName(env.dataDirectory()).constData(), 0755);
        QCOMPARE(capture->errors().filter("saveScripts():").size(), 1);
        QCOMPARE(*FileIO::readWholeFile(env.libraryFile()), before);
    }

    // In a list of 2, both -1 and 2 mean the end. Inserted scripts keep their own order wherever
    // they land.
    void insertPositions_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("-1 appends") << -1 << QStringList{"a", "b", "x", "y"};
        QTest::newRow("length appends") << 2 << QStringList{"a", "b", "x", "y"};
        QTest::newRow("0 prepends") << 0 << QStringList{"x", "y", "a", "b"};
        QTest::newRow("middle") << 1 << QStringList{"a", "x", "y", "b"};
    }
    void insertPositions() {
        QFETCH(int, index);
        QFETCH(QStringList, expected);
        TestEnvironment env;
        ScriptsManager store;
        store.scripts.set({Script::create("a", "", false), Script::create("b", "", false)});
        int notifications = 0;
        auto sub = store.scripts.subscribe([&](const ScriptList&) { ++notifications; });
        // Two scripts go in with a single change notification, so subscribers never see the list
        // with only one of them. The insert also leads to a save without a call to saveScripts().
        store.insert({Script::create("x", "", false), Script::create("y", "", false)}, index);
        QCOMPARE(names(store.scripts()), expected);
        QCOMPARE(notifications, 2); // the current value, then one change
        QCOMPARE(readLibrary(store, env.libraryFile()).size(), 4u);
    }

    void everyChangeIsSavedWithinASecond_data() {
        QTest::addColumn<QString>("change");
        for (const char* change :
             {"name", "text", "category", "language", "keep log", "order", "removal", "addition"}) {
            QTest::newRow(change) << QString::fromLatin1(change);
        }
    }
    void everyChangeIsSavedWithinASecond() {
        QFETCH(QString, change);
        TestEnvironment env;
        ScriptsManager store;
        auto a = Script::create("A", "echo a\n", false);
        auto b = Script::create("B", "echo b\n", false);
        store.scripts.set({a, b});
        store.saveScripts();
        // The flush inside readLibrary() leaves no save waiting, so whatever is scheduled further
        // down was caused by the one change under test.
        const json before = readLibrary(store, env.libraryFile());
        const auto written = store.completedSaves();
        QVERIFY(!store.isSaveScheduled());

        // The first five changes are made on a record and the last three on the list. The store
        // has to notice both kinds by itself, as the test makes no call to save afterwards.
        if (change == "name") {
            a->setName("A renamed");
        } else if (change == "text") {
            a->setContent("echo changed\n");
        } else if (change == "category") {
            a->setCategory("Tools");
        } else if (change == "language") {
            a->setLanguage("python");
        } else if (change == "keep log") {
            a->setKeepLog(true);
        } else if (change == "order") {
            store.scripts.modify([](ScriptList& list) { list.move(0, 1); });
        } else if (change == "removal") {
            store.scripts.modify([](ScriptList& list) { list.removeFirst(); });
        } else if (change == "addition") {
            store.scripts.modify(
                [](ScriptList& list) { list.append(Script::create("C", "", false)); });
        }
        // Nothing is written at once: the save waits in the event loop, gathering what follows.
        QVERIFY(store.isSaveScheduled());
        QCOMPARE(store.completedSaves(), written);
        // Runs the event loop while it waits, by default for up to five seconds. A blocking wait
        // would keep the delayed save from ever starting. The count must go up by exactly one.
        QTRY_COMPARE(store.completedSaves(), written + 1);
        QVERIFY(!store.isSaveScheduled());

        // The file holds the records as they are now.
        const json file = readLibrary(store, env.libraryFile());
        // Guards against a save that writes the old state again, which the count alone would not
        // reveal.
        QVERIFY(file != before);
        const ScriptList now = store.scripts();
        QCOMPARE(file.size(), std::size_t(now.size()));
        for (qsizetype i = 0; i < now.size(); ++i) {
            const json& record = file[std::size_t(i)];
            QCOMPARE(QString::fromStdString(record["id"]), now[i]->id());
            QCOMPARE(QString::fromStdString(record["name"]), now[i]->name());
            QCOMPARE(QString::fromStdString(record["content"]), now[i]->content());
            QCOMPARE(QString::fromStdString(record["category"]), now[i]->category());
            QCOMPARE(QString::fromStdString(record["language"]), now[i]->language());
            QCOMPARE(record["keepLog"].get<bool>(), now[i]->keepLog());
        }
    }

    void aRunOfEditsIsOneSave() {
        TestEnvironment env;
        ScriptsManager store;
        auto a = Script::create("A", "", false);
        store.scripts.set({a});
        store.saveScripts();
        store.flushSaves();
        const auto written = store.completedSaves();
        // The 400 changes are made without going back to the event loop, so no delayed save can
        // start between them. The count is still the old one after the loop, and a single save
        // then holds the last values, A199 and echo 199.
        for (int i = 0; i < 200; ++i) {
            a->setName(QStringLiteral("A%1").arg(i));
            a->setContent(QStringLiteral("echo %1\n").arg(i));
        }
        QCOMPARE(store.completedSaves(), written);
        QTRY_COMPARE(store.completedSaves(), written + 1);
        const json file = readLibrary(store, env.libraryFile());
        QCOMPARE(file[0]["name"], "A199");
        QCOMPARE(file[0]["content"], "echo 199\n");
        // Reading the library flushed once more; with nothing due, that must not write the file
        // again.
        QCOMPARE(store.completedSaves(), written + 1);
    }

    // Filling the list from disk changes it just as an edit does, but must not count as one.
    // Otherwise each start would rewrite the library, here seen as a save count above 0 or as
    // changed bytes.
    void loadingAndBuiltInsScheduleNoSave() {
        TestEnvironment env;
        makeBuiltIns(env, "<key>One</key><dict><key>ID</key><string>1</string></dict>",
                     {{"One.txt", "x"}});
        QDir().mkpath(env.dataDirectory());
        const QByteArray file = R"([{"id":"A","name":"a","content":"x"}])";
        FileIO::writeFileAtomically(env.libraryFile(), file);
        ScriptsManager store;
        store.loadBuiltInScripts();
        store.loadScripts(false);
        store.removeBuiltInScripts();
        QCOMPARE(names(store.scripts()), QStringList{"a"});
        QVERIFY(!store.isSaveScheduled());
        store.flushSaves();
        QCOMPARE(store.completedSaves(), std::uint64_t(0));
        QCOMPARE(*FileIO::readWholeFile(env.libraryFile()), file);
        // The loaded records are followed like any other.
        store.scripts().first()->setName("b");
        QVERIFY(store.isSaveScheduled());
    }

    void aStoreThatGoesWritesItsDueSave() {
        TestEnvironment env;
        // Made outside the block so that it is still alive when the store is gone. The store must
        // have let go of it by then, or the last setName() would call into a destroyed object.
        auto a = Script::create("A", "", false);
        {
            ScriptsManager store;
            store.scripts.set({a});
            store.saveScripts();
            a->setName("due");
            // The event loop does not run before the block ends, so the delayed save cannot have
            // happened by itself; it is the store's destruction that writes it.
            QVERIFY(store.isSaveScheduled());
        }
        QCOMPARE(json::parse(FileIO::readWholeFile(env.libraryFile())->toStdString())[0]["name"],
                 "due");
        // The record outlives the store without reaching it any more.
        a->setName("later");
    }

    // Categories come out once each, without the empty one, sorted by character code: the space
    // first, then capitals, then small letters, so Zeta stands before alpha. A category of one
    // space counts as a real one.
    void categories() {
        ScriptsManager store;
        QStringList cats{"b", "", "A", "b", " ", "Zeta", "alpha"};
        ScriptList list;
        for (const auto& c : cats) {
            auto s = Script::create("s", "", false);
            s->setCategory(c);
            list << s;
        }
        store.scripts.set(list);
        QCOMPARE(store.categories(), (QStringList{" ", "A", "Zeta", "alpha", "b"}));
    }

    // Names may repeat; it is the id that tells two scripts apart, so it must differ even for
    // scripts made one right after the other.
    void addNewScriptTwice() {
        TestEnvironment env;
        ScriptsManager store;
        auto a = store.addNewScript();
        auto b = store.addNewScript();
        QCOMPARE(a->name(), QString("New Script"));
        QCOMPARE(b->name(), QString("New Script"));
        QVERIFY(a->id() != b->id());
        QCOMPARE(readLibrary(store, env.libraryFile()).size(), 2u);
    }

    void builtInLoading_data() {
        QTest::addColumn<QString>("ids");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("errors");
        const QString good = "<key>One</key><dict><key>ID</key><string>1</string></dict>"
                             "<key>Two</key><dict><key>ID</key><string>2</string><key>Other</"
                             "key><string>x</string></dict>";
        QTest::newRow("all present") << good << QStringList{"One", "Two"} << QStringList{};
        // One script without an id stops the whole load: One has a valid entry and still does not
        // appear. The message ends in a space, and the comparison is exact.
        QTest::newRow("entry missing")
            << "<key>One</key><dict><key>ID</key><string>1</string></dict>" << QStringList{}
            << QStringList{"unable to find id for script Two "};
        QTest::newRow("ID missing")
            << "<key>One</key><dict><key>ID</key><string>1</string></dict><key>Two</key><dict/>"
            << QStringList{} << QStringList{"unable to find id for script Two "};
        // The same text appears twice because two functions report it: loadBuiltInIDs() when the
        // entries have the wrong shape, then loadBuiltInScripts() when it gets no IDs from it.
        QTest::newRow("inner value not text")
            << "<key>One</key><dict><key>ID</key><integer>1</integer></dict>" << QStringList{}
            << QStringList{"unable to load IDs file", "unable to load IDs file"};
        QTest::newRow("inner not a dictionary")
            << "<key>One</key><string>1</string>" << QStringList{}
            << QStringList{"unable to load IDs file", "unable to load IDs file"};
    }
    void builtInLoading() {
        QFETCH(QString, ids);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, errors);
        TestEnvironment env;
        // Only names ending in a lower-case .txt are taken, in subfolders too. The other two files
        // have no entry among the IDs, so if they were not ignored they would bring an error
        // record.
        makeBuiltIns(env, ids,
                     {{"One.txt", "echo one"},
                      {"sub/Two.txt", "echo two"},
                      {"Upper.TXT", "ignored"},
                      {"notes.md", "ignored"}});
        ScriptsManager store;
        store.scripts.set({Script::create("mine", "", false)});
        ScopedLogCapture capture;
        store.loadBuiltInScripts();
        QCOMPARE(capture->errors(), errors);
        QCOMPARE(names(store.scripts()), expected + QStringList{"mine"});
        if (!expected.isEmpty()) {
            // The entry gives no Language, so the script falls back to bash.
            QCOMPARE(store.scripts().first()->language(), QString("bash"));
            QCOMPARE(store.scripts().first()->content(), QString("echo one"));
            store.removeBuiltInScripts();
            QCOMPARE(names(store.scripts()), QStringList{"mine"});
        }
    }

    void builtInIDsFormats() {
        TestEnvironment env;
        makeBuiltIns(env, "<key>One</key><dict><key>ID</key><string>1</string></dict>",
                     {{"One.txt", "x"}});
        ScriptsManager store;
        QVERIFY(store.loadBuiltInIDs().has_value());

        // A binary property list of the same content.
        const QString dir = env.path("resources/BuiltIn Scripts");
        plist_t root = plist_new_dict();
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "ID", plist_new_string("1"));
        // The dictionary takes ownership of what is put into it, so freeing the root later also
        // frees the entry and its string.
        plist_dict_set_item(root, "One", entry);
        char* bin = nullptr;
        uint32_t length = 0;
        plist_to_bin(root, &bin, &length);
        plist_free(root);
        // Copied with its length, since binary data holds zero bytes, and before the buffer that
        // libplist allocated is freed.
        const QByteArray binary(bin, static_cast<int>(length));
        free(bin);
        QVERIFY(binary.startsWith("bplist00"));
        FileIO::writeFileAtomically(dir + "/IDs.plist", binary);
        auto ids = store.loadBuiltInIDs();
        QVERIFY(ids.has_value());
        QCOMPARE(ids->value("One").value("ID"), QString("1"));

        ScopedLogCapture capture;
        FileIO::writeFileAtomically(dir + "/IDs.plist", "not a plist at all");
        QVERIFY(!store.loadBuiltInIDs().has_value());
        QCOMPARE(capture->errors().filter("loadBuiltInIDs():").size(), 1);
        capture->clear();
        QFile::remove(dir + "/IDs.plist");
        store.loadBuiltInScripts();
        QCOMPARE(capture->errors().size(), 2);
        QVERIFY(capture->errors().at(0).startsWith("loadBuiltInIDs():"));
        QCOMPARE(capture->errors().at(1), QString("unable to load IDs file"));
    }

    // libplist recurses per level: a list nested too deep, or too large, is refused before it
    // is handed over, with the same records as any list that cannot be read.
    void deepOrLargeIDsAreRefused_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("refusal"); // empty: read, then refused for its shape
        const QString deep = "nests more than 64 levels";
        // The limit is inclusive: 64 arrays within each other are still handed to libplist, 65 are
        // not. The plist element around them is not counted.
        QTest::newRow("XML, 64 levels") << xmlNestedArrays(64) << QString();
        QTest::newRow("XML, 65 levels") << xmlNestedArrays(65) << deep;
        // What crashed the program in libplist (its recursive free): refused by its size alone.
        QTest::newRow("XML, 200,000 levels")
            << xmlNestedArrays(200000) << "larger than 1048576 bytes";
        // At 7 bytes a level this comes to about 980,000 bytes, just under the size limit, so it
        // is the nesting check that must refuse it. The closed list above takes 15 bytes a level,
        // about 3,000,000, and fails on size.
        QTest::newRow("XML, 140,000 levels, unclosed") << xmlNestedArrays(140000, false) << deep;
        // The level count must find its way past a tag inside a comment and a > inside a quoted
        // attribute value, and still see the 65 real levels.
        QTest::newRow("XML, 65 levels behind comments and attributes")
            << QByteArray("<plist version=\"1.0\"><!-- <array> -->") +
                   QByteArray("<array a=\"x>\">").repeated(65) +
                   QByteArray("</array>").repeated(65) + "</plist>"
            << deep;
        // An array that closes itself adds no lasting level: there are 101 arrays here but only 2
        // levels. A count that went up with each tag and never down would refuse this list.
        QTest::newRow("XML, 100 empty arrays side by side")
            << QByteArray("<plist version=\"1.0\"><array>") + QByteArray("<array/>").repeated(100) +
                   "</array></plist>"
            << QString();
        QTest::newRow("binary, 64 levels") << binaryNestedArrays(64) << QString();
        QTest::newRow("binary, 65 levels") << binaryNestedArrays(65) << deep;
        // An array takes 5 bytes and its table entry 4, so this is about 900,000 bytes. It passes
        // the size check and is refused for its depth.
        QTest::newRow("binary, 100,000 levels") << binaryNestedArrays(100000) << deep;
        // Only 3 objects, but the last refers back to the first, so following the references never
        // ends. Counting objects would miss it; counting levels along the way does not.
        QTest::newRow("binary, a cycle") << binaryNestedArrays(3, true) << deep;
        // libplist asserts that a key holds no zero byte: such a key is refused before it.
        const QString zeroKey = "a key that holds a zero byte";
        QTest::newRow("XML, a key with a zero reference")
            << QByteArray(xmlIDs("<key>O&#0;ne</key><dict><key>ID</key><string>1</string></dict>"))
            << zeroKey;
        // The bad key sits in the inner dictionary this time, and the zero is written in hex with
        // leading zeros, so neither a look at the outer keys nor a search for one spelling is
        // enough.
        QTest::newRow("XML, a key with a zero hex reference")
            << QByteArray(
                   xmlIDs("<key>One</key><dict><key>I&#x000;D</key><string>1</string></dict>"))
            << zeroKey;
        // The zero byte is put in after the copy, through a placeholder, because xmlIDs() answers
        // a C string that would end at it. No other underscore occurs in the text.
        QTest::newRow("XML, a key with a zero byte")
            << QByteArray(xmlIDs("<key>O_ne</key><dict><key>ID</key><string>1</string></dict>"))
                   .replace('_', '\0')
            << zeroKey;
        // The length of 4 is given so that the key is not cut off after its first letter.
        QTest::newRow("binary, a key with a zero byte")
            << binaryDictWithKey(QByteArray("O\0ne", 4)) << zeroKey;
        QTest::newRow("binary, a UTF-16 key with a zero unit")
            << binaryDictWithKey(QByteArray("O\0ne", 4), true) << zeroKey;
        // The counterpart of the rows above: the same hand-made list with a harmless key is read,
        // which shows that those are refused for the key and not for a fault in the list around
        // it.
        QTest::newRow("binary, a plain key") << binaryDictWithKey("One") << QString();
        // The padding alone is 1048576 bytes, exactly the limit, so the valid list in front of it
        // is what takes the file over.
        QTest::newRow("over 1 MiB")
            << QByteArray(xmlIDs("<key>One</key><dict><key>ID</key><string>1</string></dict>")) +
                   QByteArray(1024 * 1024, ' ')
            << "larger than 1048576 bytes";
    }
    void deepOrLargeIDsAreRefused() {
        QFETCH(QByteArray, data);
        QFETCH(QString, refusal);
        TestEnvironment env;
        // Called for the folder and the override only; the IDs file it writes is replaced by the
        // row's data just below.
        makeBuiltIns(env, "", {});
        QVERIFY(
            !FileIO::writeFileAtomically(env.path("resources/BuiltIn Scripts/IDs.plist"), data));
        ScriptsManager store;
        ScopedLogCapture capture;
        QVERIFY(!store.loadBuiltInIDs());
        const QStringList refusals = capture->errors().filter("loadBuiltInIDs():");
        // These rows get through the checks and are parsed, but are no dictionary of dictionaries.
        // They still yield no IDs, with one record about the shape and none that names a refusal.
        if (refusal.isEmpty()) {
            QCOMPARE(refusals.size(), 0);
            QCOMPARE(capture->errors(), QStringList{"unable to load IDs file"});
        } else {
            QCOMPARE(refusals.size(), 1);
            QVERIFY2(refusals.first().contains(refusal), qPrintable(refusals.first()));
        }
    }

    // A file that is not readable as text costs only itself, while a missing id stops the whole
    // load. The content needs its length of 3 because it has a zero byte in the middle.
    void unreadableBuiltInFileIsSkipped() {
        TestEnvironment env;
        makeBuiltIns(env,
                     "<key>One</key><dict><key>ID</key><string>1</string></dict><key>Two</"
                     "key><dict><key>ID</key><string>2</string></dict>",
                     {{"One.txt", QByteArray("\xff\x00\xfe", 3)}, {"Two.txt", "fine"}});
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadBuiltInScripts();
        QCOMPARE(names(store.scripts()), QStringList{"Two"});
        QCOMPARE(capture->errors().filter("loadBuiltInScripts():").size(), 1);
    }

    void missingBuiltInFolder() {
        TestEnvironment env;
        AppConfig::setResourcesDirectoryOverride(env.path("nothing-here"));
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadBuiltInScripts();
        // The folder is named but holds no IDs file.
        QCOMPARE(capture->errors().size(), 2);
        QVERIFY(capture->errors().at(0).startsWith("loadBuiltInIDs():"));
        QCOMPARE(capture->errors().at(1), QString("unable to load IDs file"));
        QVERIFY(store.scripts().isEmpty());
    }

    void shippedBuiltInsLoad() {
        TestEnvironment env;
        // Uses the resources of the source tree, so a script added there without an entry in
        // IDs.plist, or without its first #! line, makes this test fail.
        AppConfig::setResourcesDirectoryOverride(QString::fromUtf8(BuildConfig::sourceDir) +
                                                 "/resources");
        ScriptsManager store;
        ScopedLogCapture capture;
        store.loadBuiltInScripts();
        QCOMPARE(capture->errors(), QStringList());
        // Needed besides the loop below, which would pass without checking anything if the list
        // were empty.
        QVERIFY(store.scripts().size() >= 3);
        for (const auto& s : store.scripts()) {
            QVERIFY(s->builtIn());
            QVERIFY(s->content().startsWith("#!"));
        }
    }
};

// Starts an application object without a window system, which is enough for the event loop that
// delayed saves need. The class with Q_OBJECT is defined in a source file, so its generated code
// has to be included after it.
QTEST_GUILESS_MAIN(TestScriptsManager)
#include "tst_scriptsmanager.moc"
