/*
 * Drives AppHotKeyManager against real files in a temporary folder, with fakes in place of the
 * system's hot keys and keyboard layout. Bindings go from HotKeys.json into the manager when it is
 * built, and from there through the static HotKeyManager to the fake back-end once
 * registerHotKeys() is called; a press travels back the same way to onHotKeyPressed. The back-end,
 * the settings and the notices are shared by the whole process, so init() replaces the back-end
 * and empties the folder before each test. Saves are written behind the caller's back, so the
 * tests flush them or destroy the manager before looking at the disk.
 */
#include "AppHotKeyManager.h"
#include "CapturingLogger.h"
#include "FakeHotKeyBackend.h"
#include "FakeKeymapBackend.h"
#include "HotKeyStartup.h"
#include "KeyboardLayout.h"
#include "ModifierFlags.h"
#include "Script.h"
#include "ScriptsManager.h"
#include "StoredDataNotices.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

// The form stored in the file: 1048576 + 131072 = 1179648. The back-end receives the same pair as
// the mask 0x300, which is why the tests use both numbers.
constexpr std::uint64_t commandShift = ModifierFlags::command | ModifierFlags::shift; // 1179648

} // namespace

class TestAppHotKeyManager : public QObject {
    Q_OBJECT

    QTemporaryDir home;
    // Shared with HotKeyManager, so a test can inspect and steer the very object that the manager
    // registers with.
    std::shared_ptr<FakeHotKeyBackend> backend;
    QString dataDirectory;

    QString bindingsPath() const { return dataDirectory + QStringLiteral("/HotKeys.json"); }
    // Goes round the manager: one that is already running notices the new contents only at its
    // next load(). The file is closed on return, so the bytes can be read at once.
    void writeBindings(const QByteArray& data) {
        QFile file(bindingsPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(data);
    }
    // What the manager's writer has put on disk by now.
    QByteArray readBindings(AppHotKeyManager& manager) const {
        manager.flushSaves();
        QFile file(bindingsPath());
        // A missing file gives an empty array, which differs from the text [] that a saved empty
        // list leaves.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList leftovers(AppHotKeyManager& manager) const {
        // The bad file is moved by the save, not by the load, so a pending save has to finish
        // before the names are listed.
        manager.flushSaves();
        return QDir(dataDirectory)
            .entryList({QStringLiteral("HotKeys.json.corrupt-*")}, QDir::Files);
    }

private slots:
    void initTestCase() {
        QVERIFY(home.isValid());
        // Both variables are set before the settings are reset and before init() first asks for
        // filePath(), so that the tests work in the temporary folder and not in the user's own.
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        UserDefaults::resetStandard();
        auto keymap = std::make_shared<FakeKeymapBackend>();
        // Fixes the key codes that the tests expect, whatever the real keyboard: k is 40, s is 1,
        // z is 6, a is 0. There is no q, which one test relies on.
        keymap->layout = fakeUSLayout();
        KeyboardLayout::setSharedBackend(keymap);
    }
    // Qt Test runs this before each test function and again before each data row, so no
    // registration, counter or file passes from one row to the next.
    void init() {
        backend = std::make_shared<FakeHotKeyBackend>();
        HotKeyManager::setBackend(backend);
        dataDirectory = *AppHotKeyManager::filePath();
        // Cuts the file name and the slash before it: for HotKeys.json that is 12 + 1 = 13
        // characters.
        dataDirectory.chop(int(qstrlen(AppHotKeyManager::fileName)) + 1);
        QDir(dataDirectory).removeRecursively();
        // The folder is made again because QFile creates files but not the folders above them.
        QVERIFY(QDir().mkpath(dataDirectory));
    }
    void cleanupTestCase() {
        HotKeyManager::setBackend(nullptr);
        KeyboardLayout::setSharedBackend(nullptr);
    }

    void firstLaunch() {
        // The capture has to exist before the manager, whose constructor already loads the file
        // and logs.
        ScopedLogCapture capture(LogLevel::error);
        AppHotKeyManager manager;
        // The constructor installs the event handler even though no hot key is registered yet.
        QVERIFY(backend->handler);
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().at(0).startsWith("load():113 error : "),
                 qPrintable(capture->errors().at(0)));
        QVERIFY(manager.registeredHotKeys().empty());
        // The first recorded binding creates the file: a compact array.
        manager.addHotKey("ID-1", "k", commandShift);
        QCOMPARE(readBindings(manager),
                 QByteArray(R"([{"id":"ID-1","key":"k","modifiers":1179648}])"));
        QVERIFY(backend->find(40, 0x300));
        // A missing file is logged as an error but is not a damaged one, so the save has nothing
        // to set aside.
        QVERIFY(leftovers(manager).isEmpty());
    }

    void roundTrip() {
        {
            // There is no flush in this block: destroying the manager must finish the saves, or
            // the second manager would read an incomplete list. It must also unregister the three
            // hot keys, or the last check would find them.
            AppHotKeyManager manager;
            manager.addHotKey("ID-1", "k", commandShift);
            // The stored value is the full number given, so the extra bit 0x100 has to come back
            // from the file as well.
            manager.addHotKey("ID-2", "5", ModifierFlags::control | 0x100); // other bits kept
            manager.addHotKey("ID-3", "↩", 0);
        }
        AppHotKeyManager again;
        QCOMPARE(again.registeredHotKeys(),
                 (std::vector<RegisteredHotKey>{{"ID-1", "k", commandShift},
                                                {"ID-2", "5", ModifierFlags::control | 0x100},
                                                {"ID-3", "↩", 0}}));
        // Loading registers nothing.
        QVERIFY(backend->registrations.empty());
    }

    // Each row pairs the contents with the start of the message expected: one text for a key that
    // is absent, the other for bad syntax or a value of the wrong type or range.
    void badFiles_data() {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("description");
        const QString format = "The data couldn’t be read because it isn’t in the correct format.";
        const QString missing = "The data couldn’t be read because it is missing.";
        QTest::newRow("not JSON") << QByteArray("[{\"id\":") << format;
        QTest::newRow("not an array")
            << QByteArray(R"({"id":"A","key":"k","modifiers":0})") << format;
        QTest::newRow("element not an object") << QByteArray(R"(["A"])") << format;
        QTest::newRow("missing key") << QByteArray(R"([{"id":"A","modifiers":0}])") << missing;
        QTest::newRow("missing modifiers") << QByteArray(R"([{"id":"A","key":"k"}])") << missing;
        QTest::newRow("string modifiers")
            << QByteArray(R"([{"id":"A","key":"k","modifiers":"1179648"}])") << format;
        QTest::newRow("negative modifiers")
            << QByteArray(R"([{"id":"A","key":"k","modifiers":-1}])") << format;
        // Only the fraction is at fault here: acceptedVariants() shows that 1179648.0 is read as a
        // whole number.
        QTest::newRow("fractional modifiers")
            << QByteArray(R"([{"id":"A","key":"k","modifiers":1.5}])") << format;
        QTest::newRow("number id") << QByteArray(R"([{"id":7,"key":"k","modifiers":0}])") << format;
        // A file of zero bytes counts as damaged, unlike a file that does not exist: it is set
        // aside by the next save.
        QTest::newRow("empty file") << QByteArray() << format;
    }
    void badFiles() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, description);
        // A good list is there first, to show that a bad file leaves it unchanged.
        writeBindings(R"([{"id":"KEEP","key":"a","modifiers":0}])");
        ScopedLogCapture capture(LogLevel::error);
        AppHotKeyManager manager;
        QCOMPARE(manager.registeredHotKeys().size(), std::size_t(1));
        // The manager has changed nothing so far, so no save is pending that could overwrite these
        // contents.
        writeBindings(contents);
        manager.load();
        QCOMPARE(capture->errors().size(), 1);
        const QString record = capture->errors().at(0);
        QVERIFY2(record.startsWith("load():113 error : " + description + ", failure reason: "),
                 qPrintable(record));
        // The failed load() leaves the earlier list as it was: it neither empties it nor takes
        // over the elements that could be read.
        QCOMPARE(manager.registeredHotKeys(), (std::vector<RegisteredHotKey>{{"KEEP", "a", 0}}));
        // The next save sets the bad file aside instead of replacing it.
        manager.addHotKey("NEW", "s", 0);
        QCOMPARE(leftovers(manager).size(), 1);
        QFile aside(dataDirectory + "/" + leftovers(manager).at(0));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        // The file set aside must hold the same bytes as before, so that the user can still
        // recover bindings from it.
        QCOMPARE(aside.readAll(), contents);
        QCOMPARE(
            readBindings(manager),
            QByteArray(
                R"([{"id":"KEEP","key":"a","modifiers":0},{"id":"NEW","key":"s","modifiers":0}])"));
        // Once set aside, later saves simply replace the file.
        manager.removeHotKey("NEW");
        QCOMPARE(leftovers(manager).size(), 1);
    }

    // A damaged bindings file: the record names the file, the line and column and what is
    // wrong, and never quotes the file (which may hold anything, here a password).
    void loadErrorsNeverQuoteTheFile_data() {
        // The second column is the position that the record must name. Lines and columns count
        // from 1 and elements from 0.
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("where");
        const QByteArray secret = "Zq7-hunter2-XYZZY-secret";
        QTest::newRow("unterminated string")
            << QByteArray("[{\"id\":\"" + secret) << "line 1, column";
        QTest::newRow("bare word") << QByteArray("[\n" + secret + "]") << "line 2, column 1";
        QTest::newRow("bad escape")
            << QByteArray("[{\"id\":\"" + secret + "\\q\"}]") << "line 1, column";
        QTest::newRow("key of the wrong type")
            << QByteArray(R"([{"id":"A","key":"k","modifiers":0},)"
                          "\n"
                          "{\"id\":\"B\",\"key\":[\"" +
                          secret + "\"],\"modifiers\":0}]")
            << "element 1 (line 2, column 1)";
        QTest::newRow("modifiers of the wrong type")
            << QByteArray("[{\"id\":\"A\",\"key\":\"k\",\"modifiers\":\"" + secret + "\"}]")
            << "element 0 (line 1, column 2)";
        // The bracket takes column 1, so the first element begins at column 2.
        QTest::newRow("not an object")
            << QByteArray("[\"" + secret + "\"]") << "element 0 (line 1, column 2)";
    }
    void loadErrorsNeverQuoteTheFile() {
        QFETCH(QByteArray, contents);
        QFETCH(QString, where);
        writeBindings(contents);
        ScopedLogCapture capture;
        AppHotKeyManager manager;
        QVERIFY(manager.registeredHotKeys().empty());
        QCOMPARE(capture->errors().size(), 1);
        const QString record = capture->errors().first();
        QVERIFY2(record.startsWith("load():113 error : ") && record.contains(bindingsPath()) &&
                     record.contains(where),
                 qPrintable(record));
        // Looks through the messages of the capture and not just its errors, because a quote in a
        // less severe record would give the contents away too.
        const QString all = capture->messages().join('\n');
        // Short pieces also catch a partial quote: an excerpt cut after six characters would still
        // contain Zq7-hu.
        for (const char* piece : {"Zq7-hu", "hunter", "XYZZY", "secret"}) {
            QVERIFY2(!all.contains(piece), qPrintable(all));
        }
    }

    // A FIFO in the file's place is refused at once instead of waiting for a writer forever.
    void fifoInPlaceOfTheFile() {
        // Mode 0600 gives other users no access, so the refusal can only come from the kind of
        // file. Opening a FIFO for reading normally blocks until a writer appears, and here none
        // does.
        QVERIFY(::mkfifo(QFile::encodeName(bindingsPath()).constData(), 0600) == 0);
        ScopedLogCapture capture(LogLevel::error);
        AppHotKeyManager manager;
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().first().startsWith("load():113 error : ") &&
                     capture->errors().first().contains("not a regular file"),
                 qPrintable(capture->errors().first()));
        // The first save sets it aside and writes a regular file.
        manager.addHotKey("ID-1", "k", 0);
        // The save has to be finished before the next line looks at the kind of file.
        manager.flushSaves();
        QVERIFY(QFileInfo(bindingsPath()).isFile());
        QCOMPARE(readBindings(manager), QByteArray(R"([{"id":"ID-1","key":"k","modifiers":0}])"));
    }

    // The bindings are the user's alone: 0600 whatever the umask.
    void savedFileIsPrivate_data() {
        // The usual creation mode 0666 would end up as 0666 under the first mask and 0644 under
        // the second, so neither row passes by luck.
        QTest::addColumn<int>("mask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
    }
    void savedFileIsPrivate() {
        QFETCH(int, mask);
        QFile::remove(bindingsPath());
        const mode_t previous = ::umask(mode_t(mask));
        {
            // The manager is destroyed inside the block, which finishes its save while the tested
            // mask still applies. The mask belongs to the whole process and is put back right
            // after.
            AppHotKeyManager manager;
            manager.addHotKey("ID-1", "k", 0);
        }
        ::umask(previous);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(bindingsPath()).constData(), &st), 0);
        // 07777 drops the file type from st_mode and keeps the permission and special bits.
        QCOMPARE(st.st_mode & 07777, mode_t(0600));
    }

    // A file that others can change could bind a key to any script: not loaded, set aside at
    // once, one error record and a notice for the window.
    void fileOthersCanChangeIsSetAside() {
        // The notices are shared by the process; clearing them first makes the count of 1 below
        // exact, and clearing them at the end leaves none for later tests.
        StoredDataNotices::clear();
        writeBindings(R"([{"id":"PLANTED","key":"a","modifiers":0}])");
        // chmod is not subject to the umask, so the file is writable by others wherever the test
        // runs.
        QCOMPARE(::chmod(QFile::encodeName(bindingsPath()).constData(), 0666), 0);
        ScopedLogCapture capture(LogLevel::error);
        AppHotKeyManager manager;
        QVERIFY(manager.registeredHotKeys().empty());
        // leftovers() would not find this file: it looks for the corrupt suffix, and flushing is
        // not needed because the constructor itself moves the file.
        const QStringList aside =
            QDir(dataDirectory).entryList({"HotKeys.json.unsafe-*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QCOMPARE(capture->errors().size(), 1);
        QVERIFY2(capture->errors().first().contains("other users can change it") &&
                     capture->errors().first().contains(aside.first()),
                 qPrintable(capture->errors().first()));
        QCOMPARE(StoredDataNotices::shared().value().size(), 1);
        // The notice carries the original path, while the log record carries the new name.
        QCOMPARE(StoredDataNotices::shared().value().first().path, bindingsPath());
        StoredDataNotices::clear();
    }

    // A save cut short by a crash leaves ".HotKeys.json.<random>"; the next start removes it
    // once it is old, and nothing else.
    void oldLeftoverTemporariesAreRemoved() {
        // Makes a half-written file whose modification time lies ageSeconds in the past. The time
        // is set while the file is open, as setFileTime() requires.
        const auto make = [&](const QString& name, int ageSeconds) {
            QFile file(dataDirectory + "/" + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[{\"half");
            file.flush(); // or closing writes, and the time is now again
            QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds),
                                     QFileDevice::FileModificationTime));
        };
        make(".HotKeys.json.3k9zq1xw0b5e", 3600);
        make(".HotKeys.json.7fj2", 5);             // young: a write in progress, maybe
        make(".HotKeys.json.old-copy", 3600);      // no name that a write makes
        make(".Tarnwick.json.3k9zq1xw0b5e", 3600); // the library's, removed by the store
        AppHotKeyManager manager;
        // Names that start with a dot are hidden on Unix, and entryList() leaves them out unless
        // asked.
        QStringList left = QDir(dataDirectory).entryList(QDir::Files | QDir::Hidden);
        // Sorting makes the comparison independent of the order in which the folder is listed.
        left.sort();
        QCOMPARE(left, (QStringList{".HotKeys.json.7fj2", ".HotKeys.json.old-copy",
                                    ".Tarnwick.json.3k9zq1xw0b5e"}));
    }

    void acceptedVariants() {
        // Key order, whole-number floats and extra keys are all fine.
        writeBindings(R"([{"modifiers":1179648.0,"key":"k","id":"A","extra":true}])");
        ScopedLogCapture capture(LogLevel::error);
        AppHotKeyManager manager;
        QVERIFY(capture->errors().isEmpty());
        QCOMPARE(manager.registeredHotKeys(),
                 (std::vector<RegisteredHotKey>{{"A", "k", commandShift}}));
    }

    // Ids need not be unique in the file: both bindings are loaded and registered, and removing
    // the id takes both away.
    void duplicateIds() {
        writeBindings(R"([{"id":"A","key":"k","modifiers":0},{"id":"A","key":"s","modifiers":0}])");
        AppHotKeyManager manager;
        QCOMPARE(manager.registeredHotKeys().size(), std::size_t(2));
        // The argument lists the ids of scripts that exist, so a single id here leads to two
        // registrations.
        manager.registerHotKeys({"A"});
        QCOMPARE(backend->registrations.size(), std::size_t(2));
        QVERIFY(backend->find(40, 0) && backend->find(1, 0));
        manager.removeHotKey("A");
        QVERIFY(backend->registrations.empty());
        QVERIFY(manager.registeredHotKeys().empty());
        QCOMPARE(readBindings(manager), QByteArray("[]"));
    }

    void bindingOfAMissingScript() {
        writeBindings(
            R"([{"id":"GONE","key":"k","modifiers":0},{"id":"HERE","key":"s","modifiers":0}])");
        AppHotKeyManager manager;
        // HERE has both a script and a binding and is registered. GONE has no script and OTHER no
        // binding, so both are passed over without a registration.
        manager.registerHotKeys({"HERE", "OTHER"});
        QCOMPARE(backend->registrations.size(), std::size_t(1));
        QVERIFY(!HotKeyManager::isRegistered("GONE"));
        // It stays across saves.
        manager.addHotKey("NEW", "a", 0);
        QVERIFY(readBindings(manager).contains(R"({"id":"GONE","key":"k","modifiers":0})"));
        // No known id at all: nothing happens.
        manager.registerHotKeys({});
        // The two are HERE and NEW, which addHotKey() registered at once. An empty list adds
        // nothing and also removes nothing.
        QCOMPARE(backend->registrations.size(), std::size_t(2));
    }

    void registrationFailureAtStartUpKeepsTheBinding() {
        ScopedLogCapture capture(LogLevel::error);
        writeBindings(
            R"([{"id":"A","key":"k","modifiers":1179648},{"id":"B","key":"q","modifiers":0}])");
        // This is k with command and shift, the combination of binding A, now held by someone
        // else.
        backend->taken.insert({40, 0x300});
        AppHotKeyManager manager;
        // Drops whatever was logged while the manager was built, so that the comparison covers
        // registerHotKeys() alone.
        capture->clear();
        manager.registerHotKeys({"A", "B"});
        // The errors follow the order of the list: A has a key code but is refused, and B fails
        // earlier because the fake layout has no q. The first failure does not stop the second
        // attempt.
        QCOMPARE(capture->errors(), (QStringList{"unable to register hot key",
                                                 "unable to get correct keycode for key q"}));
        // Both bindings stay, unlike a refusal in addHotKey(), which stores nothing: the
        // combination may be free at the next start.
        QCOMPARE(manager.registeredHotKeys().size(), std::size_t(2));
    }

    void addHotKey() {
        AppHotKeyManager manager;
        manager.addHotKey("A", "k", 0);
        // An id with a binding: nothing, even with another key.
        manager.addHotKey("A", "s", 0);
        QCOMPARE(manager.registeredHotKeys().size(), std::size_t(1));
        QCOMPARE(backend->registrations.size(), std::size_t(1));
        // An id that the service holds without a stored binding: nothing either.
        QVERIFY(HotKeyManager::registerHotKey("B", "a", 0, nullptr));
        manager.addHotKey("B", "z", 0);
        QVERIFY(!manager.hotKeyInfos("B"));
        // A refused registration stores nothing.
        backend->taken.insert({1, 0});
        // Key code 1 without modifiers is s, which was marked as taken just above.
        manager.addHotKey("C", "s", 0);
        QVERIFY(!manager.hotKeyInfos("C"));
        // Only A reached the file: none of the calls that did nothing left a trace on disk.
        QCOMPARE(readBindings(manager), QByteArray(R"([{"id":"A","key":"k","modifiers":0}])"));
    }

    void updateHotKey() {
        AppHotKeyManager manager;
        manager.addHotKey("A", "k", 0);
        // The result is the new binding, and the old combination must be released as well, or k
        // would still start the script.
        const auto infos = manager.updateHotKey("A", "s", commandShift);
        QCOMPARE(infos, std::optional<HotKeyInfos>(HotKeyInfos{"A", "s", commandShift}));
        QVERIFY(!backend->find(40, 0));
        QVERIFY(backend->find(1, 0x300));
        QCOMPARE(readBindings(manager),
                 QByteArray(R"([{"id":"A","key":"s","modifiers":1179648}])"));
        // A refused combination leaves the script without a binding.
        backend->taken.insert({6, 0});
        // Key code 6 without modifiers is z, so this update is refused and returns no value.
        QCOMPARE(manager.updateHotKey("A", "z", 0), std::optional<HotKeyInfos>());
        QVERIFY(!manager.hotKeyInfos("A"));
        // The former combination, s with command and shift, is gone too: a refused update does not
        // go back to it.
        QVERIFY(backend->registrations.empty());
        QCOMPARE(readBindings(manager), QByteArray("[]"));
    }

    void onlyKeyDownPasses() {
        AppHotKeyManager manager;
        QStringList pressed;
        manager.onHotKeyPressed = [&](const QString& id) { pressed << id; };
        manager.addHotKey("A", "k", commandShift);
        QVERIFY(backend->press(40, 0x300));
        // The release does reach the handler, since release() answers true, yet the list below
        // holds a single A.
        QVERIFY(backend->release(40, 0x300));
        QCOMPARE(pressed, QStringList{"A"});
        // Without a callback a press does nothing.
        manager.onHotKeyPressed = nullptr;
        // The answer is true because the hot key is still registered and the handler installed;
        // just the callback is absent.
        QVERIFY(backend->press(40, 0x300));
        QCOMPARE(pressed, QStringList{"A"});
    }

    // The manager is held by pointer so that its end can be chosen and the back-end examined
    // afterwards. The static list of HotKeyManager must be empty too, or its ids would block later
    // registrations.
    void destroyedManagerUninstalls() {
        auto manager = std::make_unique<AppHotKeyManager>();
        manager->addHotKey("A", "k", 0);
        manager.reset();
        QVERIFY(backend->registrations.empty());
        QVERIFY(!backend->handler);
        QVERIFY(HotKeyManager::registeredHotKeys().empty());
    }

    void suspension() {
        AppHotKeyManager manager;
        QStringList pressed;
        manager.onHotKeyPressed = [&](const QString& id) { pressed << id; };
        manager.addHotKey("A", "k", 0);
        manager.suspendHotKeys();
        // The fake answers false when it has no matching registration or no handler, so during
        // suspension the press is not even delivered.
        QVERIFY(!backend->press(40, 0));
        manager.resumeHotKeys();
        QVERIFY(backend->press(40, 0));
        // The single A comes from the press after resuming: the earlier one was not kept for
        // later.
        QCOMPARE(pressed, QStringList{"A"});
    }

    void noDataDirectory() {
        ScopedLogCapture capture(LogLevel::error);
        // No folder can be created under /proc, so the manager finds no place for its file. The
        // setting must come before the manager, whose constructor loads.
        UserDefaults::standard().setValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY", "/proc/no/such");
        {
            AppHotKeyManager manager;
            QVERIFY(capture->errors().contains("hotkeys file is nil"));
            // Without this, the record left by the constructor would satisfy the check on save().
            capture->clear();
            manager.save();
            QVERIFY(capture->errors().contains("hotkeys file is nil"));
        }
        // init() derives its folder from filePath(), so this setting must not outlast the test.
        UserDefaults::standard().removeValue("CUSTOM_APPLICATION_SUPPORT_DIRECTORY");
    }

    void saveFailureKeepsThePreviousFile() {
        AppHotKeyManager manager;
        manager.addHotKey("A", "k", 0);
        // Reading flushes first, so the save of A is complete before the folder becomes read-only.
        const QByteArray before = readBindings(manager);
        // The folder is protected rather than the file, because a save puts a temporary file
        // beside the old one, which needs write access to the folder.
        QFile::setPermissions(dataDirectory, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ScopedLogCapture capture(LogLevel::error);
        manager.addHotKey("B", "s", 0);
        manager.flushSaves(); // the write fails while the folder is read-only
        QFile::setPermissions(dataDirectory, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
        // Root may write regardless of permission bits, so the save would succeed and there would
        // be no failure to check.
        if (::geteuid() != 0) {
            QCOMPARE(capture->errors().size(), 1);
            QVERIFY(capture->errors().at(0).startsWith("save():129 error : "));
            // The folder is writable again and readBindings() flushes once more, so this also
            // shows that the failed save is not repeated.
            QCOMPARE(readBindings(manager), before);
        }
    }

    void unavailableSession() {
        ScopedLogCapture capture(LogLevel::error);
        auto none = std::make_shared<FakeHotKeyBackend>();
        none->available = false;
        // Replaces the back-end from init() before the manager is built, because the constructor
        // is what tries to install the handler.
        HotKeyManager::setBackend(none);
        writeBindings(R"([{"id":"A","key":"k","modifiers":0}])");
        AppHotKeyManager manager;
        manager.registerHotKeys({"A"});
        // Bindings stay stored and editable.
        QCOMPARE(manager.updateHotKey("A", "s", commandShift),
                 std::optional<HotKeyInfos>(HotKeyInfos{"A", "s", commandShift}));
        // With no hot-key service the binding is stored unregistered, whereas a service that
        // refuses the combination makes addHotKey() store nothing.
        manager.addHotKey("B", "z", 0);
        QCOMPARE(
            readBindings(manager),
            QByteArray(
                R"([{"id":"A","key":"s","modifiers":1179648},{"id":"B","key":"z","modifiers":0}])"));
        // One record for the whole test: the failed installation is reported once, and
        // registering, updating and adding stay silent after it.
        QCOMPARE(capture->errors(),
                 QStringList{"unable to install event key handler: no test display"});
    }

    void startUpWiring() {
        ScopedLogCapture capture(LogLevel::error);
        ScriptsManager store;
        auto first = Script::create("first", "#!/bin/sh\n", false);
        auto second = Script::create("second", "#!/bin/sh\n", false);
        store.scripts.set({first, second});
        // Script ids are known only once the scripts exist, so the file is put together here. The
        // third binding belongs to no script.
        const QByteArray file = QStringLiteral(R"([{"id":"%1","key":"k","modifiers":0},)"
                                               R"({"id":"%2","key":"s","modifiers":0},)"
                                               R"({"id":"DELETED","key":"a","modifiers":0}])")
                                    .arg(first->id(), second->id())
                                    .toUtf8();
        writeBindings(file);
        AppHotKeyManager manager;
        QList<ScriptPtr> started;
        bool failNext = false;
        // Connects the three parts: bindings whose script is in the store are registered, and a
        // press looks up the script and passes it to this function, which stands in for the real
        // start.
        prepareHotKeysManager(
            manager, store, [&](const ScriptPtr& script) -> std::optional<AppError> {
                if (failNext) {
                    return AppError{"The file couldn’t be opened.", QString(), 1, "Test"};
                }
                started << script;
                return std::nullopt;
            });
        // DELETED has no script in the store, so two of the three bindings are registered.
        QCOMPARE(backend->registrations.size(), std::size_t(2));
        // Registered in list order.
        QCOMPARE(HotKeyManager::registeredHotKeys().at(0).identifier, first->id());
        QVERIFY(backend->press(1, 0));
        QVERIFY(backend->release(1, 0));
        // Key code 1 is s, the binding of the second script. The press and release together start
        // it once.
        QCOMPARE(started, QList<ScriptPtr>{second});
        // The script went while the application ran.
        store.scripts.set({first});
        // The hot key is still registered, so the press is delivered; the script is looked up at
        // that moment and is no longer found.
        QVERIFY(backend->press(1, 0));
        QCOMPARE(capture->errors(), QStringList{"script not found"});
        QCOMPARE(started.size(), 1);
        // The function holds this variable by reference, so the change takes effect at the next
        // press.
        failNext = true;
        QVERIFY(backend->press(40, 0));
        QCOMPARE(capture->errors().last(),
                 QStringLiteral("prepareHotKeysManager():102 error : The file couldn’t be opened., "
                                "failure reason: -"));
        // Neither the start-up nor the presses changed the file: even the binding without a script
        // is still there, byte for byte.
        QCOMPARE(readBindings(manager), file);
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestAppHotKeyManager)
#include "tst_apphotkeymanager.moc"
