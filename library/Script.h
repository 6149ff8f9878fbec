#pragma once

#include "Bookmark.h"
#include "LinkedFileWriter.h"

#include <QByteArray>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>

class Script;
using ScriptPtr = std::shared_ptr<Script>;

// One library record. Equality is identity: compare pointers, never fields.
// A linked record (with a bookmark) follows its file: reading `content` re-reads the file (unless
// a newer text is still waiting to be written), writing it has the file written atomically, off the
// GUI thread, within a second.
class Script : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(bool builtIn READ builtIn WRITE setBuiltIn NOTIFY builtInChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY categoryChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(bool keepLog READ keepLog WRITE setKeepLog NOTIFY keepLogChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QByteArray bookmark READ bookmark WRITE setBookmark NOTIFY bookmarkChanged)
public:
    Script(const QString& name, const QString& content, bool builtIn);
    static ScriptPtr create(const QString& name, const QString& content, bool builtIn);

    QString id() const { return idValue; }
    void setId(const QString& id) { idValue = id; } // the decoder and the built-in loader only

    bool builtIn() const { return builtInValue; }
    void setBuiltIn(bool value);
    QString name() const { return nameValue; }
    void setName(const QString& value);
    QString category() const { return categoryValue; }
    void setCategory(const QString& value);
    bool keepLog() const { return keepLogValue; }
    void setKeepLog(bool value);
    QString language() const { return languageValue; }
    void setLanguage(const QString& value);
    // Empty means absent: no link.
    QByteArray bookmark() const { return bookmarkValue; }
    void setBookmark(const QByteArray& value);
    bool isLinked() const { return !bookmarkValue.isEmpty(); }

    // The text, following the linked file when there is one.
    QString content();
    void setContent(const QString& value);
    // The stored text, without touching a linked file.
    QString internalContent() const { return internalContentValue; }

    std::optional<QString> resolveBookmarkAndUpdateIfNeeded();
    std::optional<QString> getLinkedFileContent();
    // Hands the text to the linked-file writer, which writes it within a second (coalesced).
    void updateLinkedFileIfNeeded();
    // Writes the waiting text now (off the GUI thread); with `overwriteOutsideChanges`, also over
    // a file that changed on disk.
    void writeLinkedFileNow(bool overwriteOutsideChanges = false);
    // The text has not reached the linked file yet (waiting, being written, or its write failed).
    bool hasUnwrittenLinkedText() const;
    // The linked path has become a link to another file: the record neither reads nor writes it.
    bool linkedFileRefused() const { return linkRefusedValue; }
    // The linked file is as this process last read or wrote it: no outside change since.
    bool linkedFileIsAsLastSeen() const;
    // The file changed on disk while the record had text not yet written to it: until the user
    // decides (reload or keep mine), the record keeps its text and writes nothing.
    bool hasLinkedFileConflict() const { return conflictValue; }
    void setLinkedFileConflict(bool conflict);
    // Takes the file's text, dropping the record's text not yet written.
    void reloadLinkedFile();
    // Writes the record's text over the file's.
    void keepMineOverLinkedFile();

    // The duplicate: name + " (copy)", same text, language and keep-log flag; new id, no link.
    ScriptPtr copy();
    // The drag item: a temporary export file's URL and the id under the script type.
    std::unique_ptr<QMimeData> pasteboardItem() const;
    QString exportFileName() const;
    static QString pasteboardType();

    // The compact JSON object of the library file, keys in their fixed order. Reads `content`,
    // so a linked record's file is read now.
    QByteArray encode();
    void encode(QByteArray& out);
    // What the library file holds of a record, taken on the record's thread (reading `content`)
    // and encodable on any other: the texts are shared, not copied.
    struct Fields {
        QString id;
        QString name;
        QString content;
        bool keepLog = false;
        QString language;
        QByteArray bookmark;
        QString category;
    };
    Fields fields();
    static void encode(const Fields& fields, QByteArray& out);
    // Strict: a missing required key or a wrongly typed value fails (the message says which).
    static ScriptPtr decode(const nlohmann::json& object, QString* error = nullptr);

    static QString newIdentifier();

signals:
    void builtInChanged();
    void nameChanged();
    void categoryChanged();
    void contentChanged();
    void keepLogChanged();
    void languageChanged();
    void bookmarkChanged();
    void linkedFileRefusedChanged();
    void linkedFileConflictChanged();
    // Reading `content` took a new text from the linked file (no contentChanged for a read).
    void linkedFileTextTaken();
    // `text` reached the linked file.
    void linkedFileWritten(const QString& text);

private:
    std::optional<Bookmark::Resolution> resolveLinkedFile();
    std::optional<QString> readLinkedFile(bool unlessUnwritten, bool noteSeen);
    bool scheduleLinkedFileWrite(bool force);
    void linkedFileWriteDone(const LinkedFileWriter::Outcome& outcome);
    void setLinkedFileRefused(bool refused, const QString& path);

    QString idValue;
    bool builtInValue = false;
    QString nameValue;
    QString categoryValue;
    QString internalContentValue;
    bool keepLogValue = false;
    QString languageValue = QStringLiteral("bash");
    QByteArray bookmarkValue;
    bool linkRefusedValue = false;
    bool conflictValue = false;
    bool overwritingValue = false;
    // The last write of the linked file failed: the record's text is the newer one.
    bool writeFailedValue = false;
    // The plain file last read or written: the writer knows it by this path.
    QString knownLinkedPath;
};
