/*
 * Checks a script record from creation, through its JSON form and back, to its link with a file on
 * disk. The plain tests build a record, encode it and decode the result; the linked ones write a
 * file, give the record a bookmark of it, change the file or the text, and compare record, file
 * and captured log. Text set on a linked record reaches its file through the shared
 * LinkedFileWriter, so a test calls flushAndWait() before it expects the new text there. A
 * ScopedLogCapture has to exist before the step whose errors it counts.
 */
#include "Bookmark.h"
#include "CapturingLogger.h"
#include "FileIO.h"
#include "LinkedFileWriter.h"
#include "Script.h"
#include "TestEnvironment.h"
#include "URLBookmarkValueTransformer.h"

#include <QDataStream>
#include <QSignalSpy>
#include <QUrl>
#include <fcntl.h>
#include <sys/stat.h>

using nlohmann::json;

// Qt Test runs each private slot as a test; a slot with the same name plus _data supplies its
// rows, so such pairs must be renamed together.
class TestScript : public QObject {
    Q_OBJECT
private slots:
    // The whole encoded text is compared, so key order, spacing and defaults are all fixed here: a
    // key added to encode() or moved fails this test. The id is the one part that varies.
    void newRecordEncodesDefaults() {
        auto script = Script::create("Backup", "echo hi", false);
        // The anchors and the A-F range reject the braced lower-case form that QUuid::toString()
        // gives by default.
        QVERIFY(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$")
                    .match(script->id())
                    .hasMatch());
        const QByteArray encoded = script->encode();
        const auto object = json::parse(encoded.toStdString());
        QCOMPARE(
            QString::fromUtf8(encoded),
            QString(
                R"({"id":"%1","name":"Backup","content":"echo hi","keepLog":false,"language":"bash","bookmark":null,"category":""})")
                .arg(script->id()));
        // For this record the key is left out altogether, not written as false.
        QVERIFY(!object.contains("builtIn"));
    }

    // In the refused rows the last three columns are fillers: decode() returns before it fetches
    // them.
    void decode_data() {
        QTest::addColumn<QString>("document");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("keepLog");
        QTest::addColumn<QString>("category");
        // The optional keys fall back to what create() gives a new record: bash, no log, empty
        // category.
        QTest::newRow("required only")
            << R"({"id":"X","name":"n","content":""})" << true << "bash" << false << "";
        // A null language counts as a missing one and gives bash, while a null content, further
        // down, is refused.
        QTest::newRow("language null") << R"({"id":"X","name":"n","content":"","language":null})"
                                       << true << "bash" << false << "";
        // Key order is free, a null bookmark means not linked, and the unknown key "extra" does
        // not stop the decoding.
        QTest::newRow("all keys, any order")
            << R"({"category":"c","keepLog":true,"language":"python","content":"x","name":"n","id":"X","bookmark":null,"extra":1})"
            << true << "python" << true << "c";
        // An empty content is accepted above, so a script may be empty; the key itself may not be
        // absent.
        QTest::newRow("no content") << R"({"id":"X","name":"n"})" << false << "" << false << "";
        QTest::newRow("content null")
            << R"({"id":"X","name":"n","content":null})" << false << "" << false << "";
        QTest::newRow("no id") << R"({"name":"n","content":""})" << false << "" << false << "";
        QTest::newRow("name is a number")
            << R"({"id":"X","name":3,"content":""})" << false << "" << false << "";
        // A wrong type in an optional key refuses the whole document instead of falling back to
        // the default.
        QTest::newRow("keepLog is a string")
            << R"({"id":"X","name":"n","content":"","keepLog":"yes"})" << false << "" << false
            << "";
        QTest::newRow("category is an array")
            << R"({"id":"X","name":"n","content":"","category":[]})" << false << "" << false << "";
        // The percent sign is outside the base64 alphabet. The record is refused rather than
        // loaded without its link.
        QTest::newRow("bookmark not base64")
            << R"({"id":"X","name":"n","content":"","bookmark":"%%%"})" << false << "" << false
            << "";
        QTest::newRow("not an object") << R"(["id"])" << false << "" << false << "";
    }
    void decode() {
        QFETCH(QString, document);
        QFETCH(bool, ok);
        QString error;
        // json::parse() throws on malformed text. The rows all hold well-formed JSON, so each
        // refusal comes from decode() itself, which returns null and fills the error.
        auto script = Script::decode(json::parse(document.toStdString()), &error);
        QCOMPARE(bool(script), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QFETCH(QString, language);
        QFETCH(bool, keepLog);
        QFETCH(QString, category);
        QCOMPARE(script->id(), QString("X"));
        QCOMPARE(script->language(), language);
        QCOMPARE(script->keepLog(), keepLog);
        QCOMPARE(script->category(), category);
        // No accepted row sets builtIn, and their bookmark is absent or null, so both flags must
        // come out false.
        QVERIFY(!script->builtIn());
        QVERIFY(!script->isLinked());
    }

    // Encoding a linked record stores the text of its file, not the one given to create():
    // "unused" goes in, "linked" comes back.
    void roundTripKeepsEveryField() {
        TestEnvironment env;
        FileIO::writeFileAtomically(env.path("f.sh"), "linked");
        auto script = Script::create("Name ✓", "unused", false);
        script->setCategory("Tools");
        script->setKeepLog(true);
        script->setLanguage("python");
        script->setBookmark(*Bookmark::create(env.path("f.sh")));
        auto again = Script::decode(json::parse(script->encode().toStdString()));
        QVERIFY(again);
        QCOMPARE(again->id(), script->id());
        QCOMPARE(again->name(), QString("Name ✓"));
        QCOMPARE(again->category(), QString("Tools"));
        QCOMPARE(again->keepLog(), true);
        QCOMPARE(again->language(), QString("python"));
        // Compared byte for byte: the bookmark passes through base64 text in the JSON and must
        // come back unchanged.
        QCOMPARE(again->bookmark(), script->bookmark());
        // internalContent() is the text decoded from the JSON. content() would read the linked
        // file again and could hide a wrong text in the document.
        QCOMPARE(again->internalContent(), QString("linked"));
    }

    // One text goes through name, content and category alike, so an escaping rule missed in one of
    // the three shows up.
    void encodingEscapesEverythingJSONNeeds() {
        // QChar(0) is added separately because a NUL inside the literal would end the text there.
        // The emoji takes two UTF-16 units, and e followed by U+0301 would come back as a single
        // character if anything on the way normalised the text.
        const QString tricky = QString("quote \" backslash \\ tab \t nl \n cr \r bell \a nul ") +
                               QChar(0) + QString(" emoji \U0001F600 e\u0301 ✓");
        auto script = Script::create(tricky, tricky, false);
        script->setCategory(tricky);
        auto again = Script::decode(json::parse(script->encode().toStdString()));
        QVERIFY(again);
        QCOMPARE(again->name(), tricky);
        QCOMPARE(again->internalContent(), tricky);
        QCOMPARE(again->category(), tricky);
    }

    // Same name and same text still make two scripts. The first check compares the pointers, so it
    // is the second that shows create() giving each record an id of its own.
    void equalityIsIdentity() {
        auto a = Script::create("s", "t", false);
        auto b = Script::create("s", "t", false);
        QVERIFY(a != b);
        QVERIFY(a->id() != b->id());
    }

    // The copy takes over language and log setting, but not category, link or built-in flag. Its
    // text is what the linked file holds at that moment, "from file" and not "text"; being
    // unlinked, the copy can be edited without touching the original's file.
    void copy() {
        TestEnvironment env;
        FileIO::writeFileAtomically(env.path("f.sh"), "from file");
        auto original = Script::create("Backup", "text", true);
        original->setKeepLog(true);
        original->setLanguage("perl");
        original->setCategory("Ops");
        original->setBookmark(*Bookmark::create(env.path("f.sh")));
        auto duplicate = original->copy();
        QCOMPARE(duplicate->name(), QString("Backup (copy)"));
        QCOMPARE(duplicate->content(), QString("from file"));
        QCOMPARE(duplicate->language(), QString("perl"));
        QVERIFY(duplicate->keepLog());
        QCOMPARE(duplicate->category(), QString());
        QVERIFY(!duplicate->isLinked());
        QVERIFY(!duplicate->builtIn());
        QVERIFY(duplicate->id() != original->id());
    }

    void exportFileName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("file");
        // White space at both ends goes, the newline included; the blank inside the name stays.
        QTest::newRow("trimmed") << "  My Script \n"
                                 << "My Script.sh";
        // Trimming leaves nothing, so a fixed name is used. With the ending alone the file would
        // be called ".sh", which Unix hides.
        QTest::newRow("blanks only") << "   "
                                     << "Tarnwick Script.sh";
        QTest::newRow("empty") << ""
                               << "Tarnwick Script.sh";
        // Each slash becomes a hyphen and the dots stay, so the result is one file name and no
        // longer a path that climbs out of a folder.
        QTest::newRow("separator") << "../../etc/passwd"
                                   << "..-..-etc-passwd.sh";
        QTest::newRow("unicode kept") << "Sauvegarde été"
                                      << "Sauvegarde été.sh";
    }
    void exportFileName() {
        QFETCH(QString, name);
        QFETCH(QString, file);
        QCOMPARE(Script::create(name, "", false)->exportFileName(), file);
    }

    // The item carries the script in two forms: a file with its text, named after the script, and
    // its id as UTF-8 under pasteboardType(). Only a URL is handed over for the first, so the file
    // must already be written when the item is returned.
    void pasteboardItemCarriesFileAndId() {
        TestEnvironment env;
        auto script = Script::create("Drag Me", "#!/bin/sh\necho drag\n", false);
        auto item = script->pasteboardItem();
        QCOMPARE(item->urls().size(), 1);
        const QString file = item->urls().first().toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), QString("Drag Me.sh"));
        QCOMPARE(*FileIO::readWholeFile(file), QByteArray("#!/bin/sh\necho drag\n"));
        QCOMPARE(item->data(Script::pasteboardType()), script->id().toUtf8());
        // Only the ending of the type is fixed here; the part before it may change.
        QVERIFY(Script::pasteboardType().endsWith(".script"));
    }

    // Follows one linked file through a read, an outside change and a write. "stale" is the
    // record's own text and must not show once a bookmark is set.
    void linkedFileIsFollowed() {
        TestEnvironment env;
        const QString file = env.path("linked.sh");
        FileIO::writeFileAtomically(file, "#!/bin/sh\necho one\n");
        ::chmod(QFile::encodeName(file).constData(), 0755);
        auto script = Script::create("Linked", "stale", false);
        script->setBookmark(*Bookmark::create(file));
        QCOMPARE(script->content(), QString("#!/bin/sh\necho one\n"));

        // Changed on disk: the next read and the next encoding see it.
        FileIO::writeFileAtomically(file, "#!/bin/sh\necho two\n", FileIO::Permissions::userFile);
        QCOMPARE(script->content(), QString("#!/bin/sh\necho two\n"));
        QCOMPARE(QString::fromStdString(
                     json::parse(script->encode().toStdString())["content"].get<std::string>()),
                 QString("#!/bin/sh\necho two\n"));

        // Written through the record by the linked-file writer, keeping the execute bits; until
        // then the record answers its own, newer text.
        script->setContent("#!/bin/sh\necho three ✓\n");
        QCOMPARE(script->content(), QString("#!/bin/sh\necho three ✓\n"));
        // setContent() has only handed the text over. After this wait the file must hold the same
        // text as UTF-8.
        LinkedFileWriter::shared().flushAndWait();
        QCOMPARE(QString::fromUtf8(*FileIO::readWholeFile(file)),
                 QString("#!/bin/sh\necho three ✓\n"));
        struct stat st {};
        ::stat(QFile::encodeName(file).constData(), &st);
        // The mask drops the file type bits that st_mode also carries. Both the userFile write and
        // the linked-file writer had to keep the 0755; a replacement file with default permissions
        // would no longer be executable.
        QCOMPARE(st.st_mode & 0777, mode_t(0755));
    }

    // Renaming a new file onto the linked path would replace the link by a plain file. The write
    // must land in the target instead, so both are checked: the link is still a link, and the
    // target has the text.
    void linkedFileThroughSymlinkStaysALink() {
        TestEnvironment env;
        QDir().mkpath(env.path("real"));
        FileIO::writeFileAtomically(env.path("real/target.sh"), "old");
        // The target comes first and the name of the new link second.
        QFile::link(env.path("real/target.sh"), env.path("link.sh"));
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(env.path("link.sh")));
        script->setContent("new");
        LinkedFileWriter::shared().flushAndWait();
        QVERIFY(QFileInfo(env.path("link.sh")).isSymLink());
        QCOMPARE(*FileIO::readWholeFile(env.path("real/target.sh")), QByteArray("new"));
    }

    // A rename keeps the inode and the birth time, so the file can be recognised under its new
    // name.
    void renamedLinkedFileIsFoundAndRefreshed() {
        TestEnvironment env;
        FileIO::writeFileAtomically(env.path("before.sh"), "text");
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(env.path("before.sh")));
        QVERIFY(QFile::rename(env.path("before.sh"), env.path("after.sh")));
        // Connected after setBookmark(), so that only changes made by resolving are counted.
        QSignalSpy spy(script.get(), &Script::bookmarkChanged);
        QCOMPARE(script->resolveBookmarkAndUpdateIfNeeded(), env.path("after.sh"));
        QCOMPARE(spy.size(), 1); // stale, refreshed
        QCOMPARE(URLBookmarkValueTransformer::transformedValue(script->bookmark()),
                 env.path("after.sh"));
        QCOMPARE(script->resolveBookmarkAndUpdateIfNeeded(), env.path("after.sh"));
        QCOMPARE(spy.size(), 1); // fresh now
    }

    // An inode number alone does not identify a file, since it is reused after a deletion. Five
    // new files raise the chance that one of them gets the old number; none may be taken for the
    // linked file and overwritten.
    void deletedFileIsNotConfusedWithANewOne() {
        TestEnvironment env;
        FileIO::writeFileAtomically(env.path("linked.sh"), "script");
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(env.path("linked.sh")));
        QFile::remove(env.path("linked.sh"));
        // File times tick every few milliseconds: a new file must not be born in the same tick.
        QTest::qSleep(20);
        // The file system hands the freed inode number to the next new file.
        for (int i = 0; i < 5; ++i) {
            FileIO::writeFileAtomically(env.path(QString("notes%1.txt").arg(i)), "unrelated");
        }
        ScopedLogCapture capture;
        script->setContent("new text");
        QCOMPARE(script->content(), QString("new text"));
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(*FileIO::readWholeFile(env.path(QString("notes%1.txt").arg(i))),
                     QByteArray("unrelated"));
        }
        // The bookmark resolves to nothing, even with newer files in the same folder.
        QCOMPARE(URLBookmarkValueTransformer::transformedValue(script->bookmark()), QString());
    }

    // Unlike in the test above, a new plain file stands at the linked path itself. It is accepted
    // as the script's file although it is not the one that was linked, and the bookmark is renewed
    // to fit it.
    void fileReplacedAtSamePathIsFollowed() {
        TestEnvironment env;
        const QString file = env.path("f.sh");
        FileIO::writeFileAtomically(file, "one");
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(file));
        // Kept for the last check: the bytes must differ after the read, because the old ones
        // describe a file that is gone.
        const QByteArray before = script->bookmark();
        QFile::remove(file);
        QTest::qSleep(20);                        // file times tick every few milliseconds
        FileIO::writeFileAtomically(file, "two"); // as editors that save by replacing do
        QSignalSpy spy(script.get(), &Script::bookmarkChanged);
        QCOMPARE(script->content(), QString("two"));
        QCOMPARE(spy.size(), 1);
        QVERIFY(script->bookmark() != before);
    }

    // A write that fails must not cost the user the edit. It stays in the record, is marked as
    // unwritten, and content() prefers it to the file.
    void unwritableLinkedFileKeepsNewTextInRecord() {
        if (::geteuid() == 0) {
            QSKIP("root writes read-only files");
        }
        TestEnvironment env;
        const QString file = env.path("ro.sh");
        FileIO::writeFileAtomically(file, "protected");
        ::chmod(QFile::encodeName(file).constData(), 0444);
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(file));
        ScopedLogCapture capture;
        script->setContent("edited");
        LinkedFileWriter::shared().flushAndWait();
        // filter() picks the messages naming this method, so one failed write must log exactly one
        // of them.
        QCOMPARE(capture->errors().filter("updateLinkedFileIfNeeded():").size(), 1);
        QCOMPARE(script->internalContent(), QString("edited"));
        // The file's older text does not come back over the edit.
        QCOMPARE(script->content(), QString("edited"));
        QVERIFY(script->hasUnwrittenLinkedText());
        QCOMPARE(*FileIO::readWholeFile(file), QByteArray("protected"));
    }

    // The file name follows from the script name, so a link of that name can wait in the temporary
    // folder and lead a write elsewhere. The link here points at victim.txt, which must keep its
    // text.
    void dragFileIsPrivateAndIgnoresPlantedLinks() {
        TestEnvironment env;
        const QString victim = env.path("victim.txt");
        FileIO::writeFileAtomically(victim, "keep me");
        // Another user planting a link in the shared temporary folder.
        QFile::link(victim, QDir::tempPath() + "/Backup.sh");
        auto script = Script::create("Backup", "script text", false);
        auto item = script->pasteboardItem();
        QCOMPARE(*FileIO::readWholeFile(victim), QByteArray("keep me"));
        const QString file = item->urls().value(0).toLocalFile();
        QCOMPARE(*FileIO::readWholeFile(file), QByteArray("script text"));
        // The folder is examined, not the file: with 0700 no other ordinary user can enter it or
        // create a link in it.
        struct stat st {};
        ::stat(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), &st);
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
    }

    // expectedRecord names the method in the logged error, which tells how far the read came: a
    // deleted file fails when the bookmark is resolved, a binary or unreadable one when its
    // content is read.
    void deletedOrUnreadableLinkedFileAnswersLastText_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("expectedRecord");
        QTest::newRow("deleted") << "delete"
                                 << "resolveBookmarkAndUpdateIfNeeded()";
        QTest::newRow("binary") << "binary"
                                << "getLinkedFileContent()";
        // Root can read a file whatever its mode, so the row would not fail as expected and is
        // left out.
        if (::geteuid() != 0) {
            QTest::newRow("unreadable") << "chmod"
                                        << "getLinkedFileContent()";
        }
    }
    void deletedOrUnreadableLinkedFileAnswersLastText() {
        QFETCH(QString, damage);
        QFETCH(QString, expectedRecord);
        TestEnvironment env;
        const QString file = env.path("f.sh");
        FileIO::writeFileAtomically(file, "last known");
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(file));
        // This read makes sure the record has seen the file's text before the damage is done.
        QCOMPARE(script->content(), QString("last known"));
        if (damage == "delete") {
            QFile::remove(file);
        } else if (damage == "binary") {
            // The length is given because the bytes contain a zero, at which a plain C string
            // would end. The literal is split because E is a hex digit and would otherwise be read
            // as part of the \x7f escape.
            FileIO::writeFileAtomically(file, QByteArray("\x7f"
                                                         "ELF\x00\x01\xff\xfe",
                                                         8));
        } else {
            ::chmod(QFile::encodeName(file).constData(), 0);
        }
        ScopedLogCapture capture;
        // Asked twice, to show that a failed read does not clear the kept text.
        QCOMPARE(script->content(), QString("last known"));
        QCOMPARE(script->content(), QString("last known"));
        const auto errors = capture->errors();
        QCOMPARE(errors.filter(expectedRecord).size(), 2); // logged on each read
        // count() compares whole messages where filter() looks for a part. A deleted file
        // therefore logs this exact message on each read, besides the one that names the method.
        if (damage == "delete") {
            QCOMPARE(errors.count("unable to resolve bookmark"), 2);
        }
    }

    // With the file gone the bookmark can't be resolved, so the new text stays in the record
    // alone. The error is expected as soon as setContent() has returned, without a flush.
    void writeToDeletedLinkedFileKeepsText() {
        TestEnvironment env;
        FileIO::writeFileAtomically(env.path("f.sh"), "x");
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(env.path("f.sh")));
        QFile::remove(env.path("f.sh"));
        ScopedLogCapture capture;
        script->setContent("kept");
        QCOMPARE(script->internalContent(), QString("kept"));
        QCOMPARE(capture->errors().filter("resolveBookmarkAndUpdateIfNeeded()").size(), 1);
        QVERIFY(
            !QFileInfo::exists(env.path("f.sh"))); // nothing is recreated behind the user's back
    }

    // The text set for a linked record reaches its file only once the user has decided, when
    // the file changed on disk since it was read: never overwritten silently.
    void outsideChangeIsNotOverwritten() {
        TestEnvironment env;
        const QString file = env.path("f.sh");
        FileIO::writeFileAtomically(file, "one");
        auto script = Script::create("Linked", "", false);
        script->setBookmark(*Bookmark::create(file));
        QCOMPARE(script->content(), QString("one"));
        // A delay far longer than the test keeps "mine" from being written before the outside
        // change is made; flushAndWait() then forces the attempt. The writer is shared by the
        // whole process, so the default is put back for the tests that follow.
        LinkedFileWriter::shared().setCoalescingDelay(600000);
        script->setContent("mine");
        QTest::qSleep(20); // file times tick every few milliseconds
        QFile outside(file);
        // Truncating keeps the same inode, so the bookmark still fits the file and the change has
        // to be noticed from the file's own state.
        QVERIFY(outside.open(QIODevice::WriteOnly | QIODevice::Truncate));
        outside.write("theirs");
        outside.close();
        ScopedLogCapture capture;
        LinkedFileWriter::shared().flushAndWait();
        LinkedFileWriter::shared().setCoalescingDelay(LinkedFileWriter::defaultCoalescingDelay);
        // Both texts survive the refused write: "theirs" in the file and "mine" in the record.
        QCOMPARE(*FileIO::readWholeFile(file), QByteArray("theirs"));
        QVERIFY(script->hasLinkedFileConflict());
        QCOMPARE(script->content(), QString("mine")); // kept until the user decides
        // Settles the conflict in favour of the record, after which the same text may replace
        // "theirs".
        script->keepMineOverLinkedFile();
        LinkedFileWriter::shared().flushAndWait();
        QCOMPARE(*FileIO::readWholeFile(file), QByteArray("mine"));
        QVERIFY(!script->hasLinkedFileConflict());
    }

    // A linked path that becomes a link is followed only when it was a link at linking and still
    // leads to the same file.
    void linksAtThePath_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("followed");
        QTest::newRow("plain file swapped for a link") << "swap" << false;
        QTest::newRow("link pointed at another file") << "repoint" << false;
        // The target is a new file with a new inode, but under its old name, so the link still
        // leads where it did and must be followed.
        QTest::newRow("link kept, its target saved by rename") << "renameTarget" << true;
        QTest::newRow("link kept") << "keep" << true;
        // The older reference has no field saying whether the path was a link. The outcome must
        // still match the newer kind: followed while it leads to the same file, refused when it
        // doesn't.
        QTest::newRow("older reference of a link kept") << "oldKeep" << true;
        QTest::newRow("older reference, link pointed elsewhere") << "oldRepoint" << false;
    }
    void linksAtThePath() {
        QFETCH(QString, setup);
        QFETCH(bool, followed);
        TestEnvironment env;
        const QString path = env.path("script.sh");
        const QString target = env.path("target.sh");
        const QString other = env.path("other.txt");
        FileIO::writeFileAtomically(target, "target text");
        FileIO::writeFileAtomically(other, "other text");
        // Only "swap" starts with a plain file at the path; the others start with a link to
        // target.sh. Both hold the same text, so the first read is alike in every row.
        const bool linkAtLinking = setup != "swap";
        if (linkAtLinking) {
            QVERIFY(QFile::link(target, path));
        } else {
            FileIO::writeFileAtomically(path, "target text");
        }
        QByteArray bookmark = *Bookmark::create(path);
        if (setup.startsWith("old")) {
            // The reference as the previous version made it: path, device, inode, birth time.
            struct statx stx {};
            // Flags of 0 make statx() follow the link: inode and birth time are those of
            // target.sh, while the path stored below is the link's own.
            QCOMPARE(::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0,
                             STATX_INO | STATX_BTIME, &stx),
                     0);
            bookmark.clear();
            QDataStream out(&bookmark, QIODevice::WriteOnly);
            // The layout of the bytes depends on the stream version, so it is pinned. Field order
            // and widths below matter just as much.
            out.setVersion(QDataStream::Qt_6_4);
            // Device major goes into the upper 32 bits and minor into the lower: 8 and 1 give
            // 0x800000001. The cast comes before the shift, because shifting a 32-bit value by 32
            // is undefined.
            out << quint32(0x54574246) << quint8(2) << path
                << ((quint64(stx.stx_dev_major) << 32) | stx.stx_dev_minor) << quint64(stx.stx_ino)
                << quint8(1) << qint64(stx.stx_btime.tv_sec) << quint32(stx.stx_btime.tv_nsec);
        }
        auto script = Script::create("Linked", "", false);
        script->setBookmark(bookmark);
        QCOMPARE(script->content(), QString("target text"));

        if (setup == "swap" || setup == "repoint" || setup == "oldRepoint") {
            // The path has to be free first: QFile::link() does not replace an existing file.
            QVERIFY(QFile::remove(path));
            QVERIFY(QFile::link(other, path));
        } else if (setup == "renameTarget") {
            FileIO::writeFileAtomically(target + ".new", "target text");
            // The system call replaces the target in one step, whereas QFile::rename() fails when
            // the new name is taken.
            QVERIFY(::rename(QFile::encodeName(target + ".new").constData(),
                             QFile::encodeName(target).constData()) == 0);
        }
        ScopedLogCapture capture;
        // Read again, as the editor does when the file changes: a link refused answers the text
        // last read through it.
        QCOMPARE(script->content(), QString("target text"));
        script->setContent("edited");
        script->setContent("edited again");
        LinkedFileWriter::shared().flushAndWait();
        QCOMPARE(script->content(), QString("edited again"));
        QCOMPARE(script->linkedFileRefused(), !followed);
        QCOMPARE(*FileIO::readWholeFile(other), QByteArray("other text"));
        QCOMPARE(*FileIO::readWholeFile(target),
                 followed ? QByteArray("edited again") : QByteArray("target text"));
        // The path is a link at the end of every row, in "swap" because the test put one there.
        // Neither a followed nor a refused write may turn it into a plain file.
        QVERIFY(QFileInfo(path).isSymLink());
        // A refused link is logged once for the read, both edits and the flush together, not once
        // for each of them.
        QCOMPARE(capture->errors().filter("replaced by a link to another file").size(),
                 followed ? 0 : 1);
    }

    // Whatever leads to no file gives empty text and no log entry: an invalid variant, bytes that
    // are no bookmark, a value of another type, or a proper bookmark whose file is gone. Resolving
    // through the record, by contrast, logs the last case.
    void transformerShowsEmptyTextSilently() {
        ScopedLogCapture capture;
        QCOMPARE(URLBookmarkValueTransformer::transformedValue(QVariant()), QString());
        QCOMPARE(URLBookmarkValueTransformer::transformedValue(QByteArray("garbage")), QString());
        QCOMPARE(URLBookmarkValueTransformer::transformedValue(QString("text")), QString());
        TestEnvironment env;
        FileIO::writeFileAtomically(env.path("gone.sh"), "x");
        const QByteArray bookmark = *Bookmark::create(env.path("gone.sh"));
        QFile::remove(env.path("gone.sh"));
        QCOMPARE(URLBookmarkValueTransformer::transformedValue(bookmark), QString());
        QVERIFY(capture->records().empty());
    }
};

// Runs the slots under a QCoreApplication, so no display is needed. The .moc file is included
// below because a Q_OBJECT class stands in this .cpp file.
QTEST_GUILESS_MAIN(TestScript)
#include "tst_script.moc"
