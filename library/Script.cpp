/*
 * Holds one script record and keeps its text in step with a file it may be linked to through a
 * bookmark. Reads and writes of that file first go through resolveLinkedFile(), which also
 * refreshes the bookmark; a write is then queued with the shared LinkedFileWriter and ends in
 * linkedFileWriteDone(). Three flags steer this: a conflict or a failed write keeps content() from
 * taking the file's text over the user's, and overwritingValue marks that the user chose to
 * replace the file. The rest turns records into JSON and back, and into drag data.
 */
#include "Script.h"

#include "AppLogger.h"
#include "Bookmark.h"
#include "BuildConfig.h"
#include "FileIO.h"
#include "JSONText.h"
#include "LinkedFileWriter.h"
#include "TextReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>
#include <cerrno>
#include <cstdlib>

using nlohmann::json;

Script::Script(const QString& name, const QString& content, bool builtIn)
    : idValue(newIdentifier()), builtInValue(builtIn), nameValue(name),
      internalContentValue(content) {}

ScriptPtr Script::create(const QString& name, const QString& content, bool builtIn) {
    return std::make_shared<Script>(name, content, builtIn);
}

QString Script::newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// This setter and the plain ones after it store first, so a slot reads the new value, and signal
// on each call, even when the value stays the same.
void Script::setBuiltIn(bool value) {
    builtInValue = value;
    emit builtInChanged();
}

void Script::setName(const QString& value) {
    nameValue = value;
    emit nameChanged();
}

void Script::setCategory(const QString& value) {
    categoryValue = value;
    emit categoryChanged();
}

void Script::setKeepLog(bool value) {
    keepLogValue = value;
    emit keepLogChanged();
}

void Script::setLanguage(const QString& value) {
    languageValue = value;
    emit languageChanged();
}

void Script::setBookmark(const QByteArray& value) {
    bookmarkValue = value;
    emit bookmarkChanged();
    writeFailedValue = false;
    // An empty bookmark unlinks the script, and a refusal or a conflict has no meaning without a
    // linked file.
    if (value.isEmpty()) {
        setLinkedFileRefused(false, QString());
        setLinkedFileConflict(false);
    }
}

// Hands out the resolved `path`, while reading and writing in this class use `filePath`.
std::optional<QString> Script::resolveBookmarkAndUpdateIfNeeded() {
    if (const auto resolution = resolveLinkedFile()) {
        return resolution->path;
    }
    return std::nullopt;
}

// Empty when the script is not linked, the bookmark does not resolve, the file was replaced by a
// link, or a stale bookmark cannot be renewed. More than a lookup: it may change the refusal flag
// and the bookmark, and so emit their signals.
std::optional<Bookmark::Resolution> Script::resolveLinkedFile() {
    if (bookmarkValue.isEmpty()) {
        return std::nullopt;
    }
    AppError error;
    const auto resolution = Bookmark::resolve(bookmarkValue, &error);
    if (!resolution) {
        AppLogger::error(error, "resolveBookmarkAndUpdateIfNeeded()", __LINE__);
        return std::nullopt;
    }
    if (resolution->replacedByLink) {
        setLinkedFileRefused(true, resolution->path);
        // Reading and writing both stop here, since both need a resolution to go on.
        return std::nullopt;
    }
    // Lifts an earlier refusal once the file is itself again, so writing resumes without the user
    // linking anew.
    setLinkedFileRefused(false, resolution->path);
    if (resolution->isStale) {
        const auto fresh = Bookmark::create(resolution->path, &error);
        if (!fresh) {
            AppLogger::error(error, "resolveBookmarkAndUpdateIfNeeded()", __LINE__);
            return std::nullopt;
        }
        // Stored through the setter, so that listeners to bookmarkChanged learn of the renewed
        // bookmark.
        setBookmark(*fresh);
    }
    return resolution;
}

void Script::setLinkedFileRefused(bool refused, const QString& path) {
    if (linkRefusedValue == refused) {
        return;
    }
    linkRefusedValue = refused;
    if (refused) {
        // Said once, not at every keystroke.
        AppLogger::error(QStringLiteral("The linked file %1 was replaced by a link to another "
                                        "file; Tarnwick stopped writing to it.")
                             .arg(path));
    }
    emit linkedFileRefusedChanged();
}

// Reads the linked file without touching the text held in memory; the callers decide what to do
// with it. With `unlessUnwritten` it gives nothing while the user's text is newer than the file or
// a conflict is open. With `noteSeen` the writer is told that the file's present state is known.
std::optional<QString> Script::readLinkedFile(bool unlessUnwritten, bool noteSeen) {
    if (bookmarkValue.isEmpty()) {
        return std::nullopt;
    }
    const auto resolution = resolveLinkedFile();
    if (!resolution) {
        AppLogger::error(QStringLiteral("unable to resolve bookmark"));
        return std::nullopt;
    }
    // Remembered for the calls that work by path alone, such as flush and cancel, and do not
    // resolve the bookmark again.
    knownLinkedPath = resolution->filePath;
    LinkedFileWriter& writer = LinkedFileWriter::shared();
    // A text not yet written is newer than the file (also when its write failed); so is the
    // user's text while the file changed on disk is not decided on.
    if (unlessUnwritten &&
        (conflictValue || writeFailedValue || writer.hasUnwritten(resolution->filePath))) {
        return std::nullopt;
    }
    AppError error;
    auto text = TextReader::readText(resolution->filePath, &error);
    if (!text) {
        AppLogger::error(error, "getLinkedFileContent()", __LINE__);
        return std::nullopt;
    }
    // Reached after a successful read, so a file that could not be read is not noted as seen.
    if (noteSeen) {
        writer.noteSeen(resolution->filePath);
    }
    return text;
}

// Gives the file's text even while newer text waits to be written, which content() does not.
std::optional<QString> Script::getLinkedFileContent() {
    return readLinkedFile(false, true);
}

bool Script::linkedFileIsAsLastSeen() const {
    return !knownLinkedPath.isEmpty() && LinkedFileWriter::shared().isAsKnown(knownLinkedPath);
}

void Script::setLinkedFileConflict(bool conflict) {
    if (conflict && overwritingValue) {
        return; // the user chose this text over the file's: it is on its way
    }
    // Comes before the test for a change of state, so a write queued since is dropped even when
    // the conflict already stands.
    if (conflict && !knownLinkedPath.isEmpty()) {
        // Nothing is written over the file until the user decides.
        LinkedFileWriter::shared().cancel(knownLinkedPath);
    }
    if (conflictValue == conflict) {
        return;
    }
    conflictValue = conflict;
    emit linkedFileConflictChanged();
}

// Settles a conflict in the file's favour. The waiting write is cancelled before the file is read,
// or it could still replace the text that is being taken over.
void Script::reloadLinkedFile() {
    writeFailedValue = false;
    if (!knownLinkedPath.isEmpty()) {
        LinkedFileWriter::shared().cancel(knownLinkedPath);
    }
    setLinkedFileConflict(false);
    if (auto text = readLinkedFile(false, true); text && *text != internalContentValue) {
        internalContentValue = std::move(*text);
        emit contentChanged();
    }
}

void Script::keepMineOverLinkedFile() {
    // Set before the write, so that a conflict reported while it is under way is ignored by
    // setLinkedFileConflict() and does not cancel the write the user asked for.
    overwritingValue = true;
    writeLinkedFileNow(true);
    setLinkedFileConflict(false);
}

// Not a plain getter: for a linked script each call resolves the bookmark and may read the file,
// take over its text and emit linkedFileTextTaken. When the file gives nothing, the text in memory
// is the answer.
QString Script::content() {
    if (auto text = readLinkedFile(true, true); text && *text != internalContentValue) {
        internalContentValue = std::move(*text);
        emit linkedFileTextTaken();
    }
    return internalContentValue;
}

// The order matters. The write takes its text from internalContentValue, so that is set first; and
// it is queued before the signal, since a slot that calls content() with nothing queued would read
// the file's old text back over the new one.
void Script::setContent(const QString& value) {
    internalContentValue = value;
    updateLinkedFileIfNeeded();
    emit contentChanged();
}

void Script::updateLinkedFileIfNeeded() {
    scheduleLinkedFileWrite(false);
}

// True when a write was handed to the writer. `force` passes an open conflict and is given on to
// the writer.
bool Script::scheduleLinkedFileWrite(bool force) {
    if (conflictValue && !force) {
        return false; // kept in the record until the user chooses
    }
    const auto resolution = resolveLinkedFile();
    if (!resolution) {
        return false;
    }
    knownLinkedPath = resolution->filePath;
    LinkedFileWriter::shared().schedule(
        resolution->filePath, internalContentValue, this,
        [this](const LinkedFileWriter::Outcome& outcome) { linkedFileWriteDone(outcome); }, force);
    return true;
}

// Without `overwriteOutsideChanges` this just flushes what is already queued; with it the present
// text is queued first, by force.
void Script::writeLinkedFileNow(bool overwriteOutsideChanges) {
    if (overwriteOutsideChanges && !scheduleLinkedFileWrite(true)) {
        // No write is on its way after all, so later conflicts must count again.
        overwritingValue = false;
    }
    if (!knownLinkedPath.isEmpty()) {
        LinkedFileWriter::shared().flush(knownLinkedPath);
    }
}

// A failed write counts too: the text is then in the record but not in the file.
bool Script::hasUnwrittenLinkedText() const {
    return writeFailedValue ||
           (!knownLinkedPath.isEmpty() && LinkedFileWriter::shared().hasUnwritten(knownLinkedPath));
}

void Script::linkedFileWriteDone(const LinkedFileWriter::Outcome& outcome) {
    if (!hasUnwrittenLinkedText()) {
        overwritingValue = false;
    }
    // Set from each outcome, so a later write that succeeds lets content() read the file again.
    writeFailedValue = outcome.error.has_value();
    if (outcome.error) {
        AppLogger::error(*outcome.error, "updateLinkedFileIfNeeded()", __LINE__);
        return;
    }
    if (outcome.replacedByLink) {
        setLinkedFileRefused(true, outcome.path);
        return;
    }
    if (outcome.conflict) {
        AppLogger::error(QStringLiteral("The linked file %1 changed on disk; the edit was kept in "
                                        "Tarnwick and not written.")
                             .arg(outcome.path));
        setLinkedFileConflict(true);
        return;
    }
    // The replaced file has a new inode: refresh the reference while the path is known.
    if (isLinked()) {
        resolveLinkedFile();
    }
    // Passes the text that was written, not the present one: the user may have typed on since the
    // write was queued.
    emit linkedFileWritten(outcome.text);
}

// Takes the text through content(), so a linked script is copied with its file's text where that
// may be read. The bookmark is not carried over: editing the copy does not write to the original's
// file.
ScriptPtr Script::copy() {
    auto duplicate = Script::create(nameValue + QCoreApplication::translate("Script", " (copy)"),
                                    content(), false);
    duplicate->keepLogValue = keepLogValue;
    duplicate->languageValue = languageValue;
    return duplicate;
}

// A name of blanks alone falls back to a fixed one; "a/b" becomes "a-b.sh".
QString Script::exportFileName() const {
    QString base = nameValue.trimmed();
    if (base.isEmpty()) {
        return QStringLiteral("Tarnwick Script.sh");
    }
    // One file name inside the temporary folder: a separator must not reach another folder.
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    return base + QStringLiteral(".sh");
}

QString Script::pasteboardType() {
    static const QString type = QStringLiteral("application/x-") +
                                QString::fromUtf8(BuildConfig::typeIdentifier) +
                                QStringLiteral(".script");
    return type;
}

namespace {

// The drag files live in a folder of this process's own (mode 0700) in the temporary folder:
// the shared temporary folder would let another user read the text, or plant a link there.
std::optional<QString> privateDragFolder() {
    static QString folder;
    // The folder is made once and reused, but made anew when it has been deleted in the meantime,
    // as temporary folders may be.
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        return folder;
    }
    // mkdtemp() writes the chosen name over the X characters in this buffer, so it must be
    // writable and is what the folder's name is read from.
    QByteArray templ = QFile::encodeName(QDir::tempPath()) + "/tarnwick-drag-XXXXXX";
    if (!::mkdtemp(templ.data())) {
        return std::nullopt;
    }
    folder = QFile::decodeName(templ);
    return folder;
}

} // namespace

// Uses the text in memory rather than content(), so building the drag data does not read the
// linked file or emit signals.
std::unique_ptr<QMimeData> Script::pasteboardItem() const {
    auto item = std::make_unique<QMimeData>();
    const auto folder = privateDragFolder();
    const QString location = folder.value_or(QString()) + QLatin1Char('/') + exportFileName();
    if (!folder) {
        AppLogger::error(
            AppError::fromErrno(errno, QStringLiteral("The drag file couldn't be created.")),
            "pasteboardItem", __LINE__);
    } else if (auto error = FileIO::writeFileAtomically(location, internalContentValue.toUtf8())) {
        AppLogger::error(*error, "pasteboardItem", __LINE__);
    } else {
        item->setUrls({QUrl::fromLocalFile(location)});
    }
    // Set whether or not the file could be made: without the file, the item still carries the
    // record's id.
    item->setData(pasteboardType(), idValue.toUtf8());
    return item;
}

QByteArray Script::encode() {
    QByteArray out;
    encode(out);
    return out;
}

void Script::encode(QByteArray& out) {
    encode(fields(), out);
}

Script::Fields Script::fields() {
    // Called before the other members are read, because it may renew the bookmark on the way and
    // the record should hold the new one.
    const QString text = content();
    return {idValue, nameValue, text, keepLogValue, languageValue, bookmarkValue, categoryValue};
}

// Writes the object by hand, member by member; the names must match those decode() looks for. The
// built-in flag is not part of the record.
void Script::encode(const Fields& fields, QByteArray& out) {
    out.append("{\"id\":");
    JSONText::appendString(out, fields.id);
    out.append(",\"name\":");
    JSONText::appendString(out, fields.name);
    out.append(",\"content\":");
    JSONText::appendString(out, fields.content);
    out.append(fields.keepLog ? ",\"keepLog\":true" : ",\"keepLog\":false");
    out.append(",\"language\":");
    JSONText::appendString(out, fields.language);
    out.append(",\"bookmark\":");
    // decode() reads null as no bookmark. Base64 has no character that JSON needs escaped, so it
    // goes between the quotes as it is.
    if (fields.bookmark.isEmpty()) {
        out.append("null");
    } else {
        out.append('"').append(fields.bookmark.toBase64()).append('"');
    }
    out.append(",\"category\":");
    JSONText::appendString(out, fields.category);
    out.append('}');
}

namespace {

enum class Need { required, optional };

// Reads a string member: missing or null is an error when required, otherwise `fallback`.
bool readString(const json& object, const char* key, Need need, QString& out,
                const QString& fallback, QString* error) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        if (need == Need::required) {
            if (error) {
                *error =
                    QStringLiteral("No value associated with key \"%1\".").arg(QLatin1String(key));
            }
            return false;
        }
        out = fallback;
        return true;
    }
    if (!it->is_string()) {
        if (error) {
            *error =
                QStringLiteral("Expected to decode String for key \"%1\" but found another type.")
                    .arg(QLatin1String(key));
        }
        return false;
    }
    out = QString::fromStdString(it->get<std::string>());
    return true;
}

} // namespace

// Reads into locals and fills the script after the last check, so a bad record gives null. `error`
// may be null. id, name and content are required; a missing or null keepLog is false, and such a
// language is "bash".
ScriptPtr Script::decode(const json& object, QString* error) {
    if (!object.is_object()) {
        if (error) {
            *error = QStringLiteral("Expected to decode a record object but found another type.");
        }
        return nullptr;
    }
    auto script = Script::create(QString(), QString(), false);
    QString id, name, content, language, category, bookmarkText;
    if (!readString(object, "id", Need::required, id, {}, error) ||
        !readString(object, "name", Need::required, name, {}, error) ||
        !readString(object, "content", Need::required, content, {}, error)) {
        return nullptr;
    }
    bool keepLog = false;
    if (const auto it = object.find("keepLog"); it != object.end() && !it->is_null()) {
        if (!it->is_boolean()) {
            if (error) {
                *error = QStringLiteral(
                    "Expected to decode Bool for key \"keepLog\" but found another type.");
            }
            return nullptr;
        }
        keepLog = it->get<bool>();
    }
    if (!readString(object, "language", Need::optional, language, QStringLiteral("bash"), error)) {
        return nullptr;
    }
    QByteArray bookmark;
    if (!readString(object, "bookmark", Need::optional, bookmarkText, {}, error)) {
        return nullptr;
    }
    if (!bookmarkText.isEmpty()) {
        // Stops at the first wrong character; the default decoding would skip it and yield a
        // different bookmark without notice.
        auto decoded = QByteArray::fromBase64Encoding(bookmarkText.toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) {
            if (error) {
                *error =
                    QStringLiteral("Encountered Data is not valid Base64 for key \"bookmark\".");
            }
            return nullptr;
        }
        bookmark = *decoded;
    }
    if (!readString(object, "category", Need::optional, category, QString(), error)) {
        return nullptr;
    }
    // Assigned directly, not through the setters: loading a record must not emit change signals,
    // and setContent() on a linked script would queue a write to its file. The id made by create()
    // is replaced here by the stored one.
    script->idValue = id;
    script->nameValue = name;
    script->internalContentValue = content;
    script->keepLogValue = keepLog;
    script->languageValue = language;
    script->bookmarkValue = bookmark;
    script->categoryValue = category;
    return script;
}
