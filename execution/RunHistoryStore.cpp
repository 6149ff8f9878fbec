/*
 * Keeps a folder of run records and an index.jsonl with one JSON summary per line, and keeps the
 * two in step across processes. prepare() creates the folder and has to succeed before anything
 * else writes, since Lock and the index files are opened inside it. A finished run goes through
 * add(), which appends its line and prunes old runs; recover() rebuilds what the index misses from
 * the records themselves. Methods that change files hold Lock for their whole read, change and
 * write, while list(), listNewest() and find() read without it. Failures come back as sentences,
 * through a return value or an optional error pointer.
 */
#include "RunHistoryStore.h"

#include "BuildConfig.h"
#include "FileIO.h"
#include "HistoryFiles.h"
#include "RunRecordWriter.h"
#include "SettledHistory.h"
#include "UniqueFd.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

// This needs the GNU strerror_r, which returns a pointer to the text. That pointer may be to a
// fixed string and not to buffer, so the returned value is used and buffer is never read directly.
QString errnoText(int errnoValue) {
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(errnoValue, buffer, sizeof buffer));
}

// Run ids name files: only the form the program gives them is accepted.
bool isRunId(const QString& text) {
    // Upper case hex in groups of 8-4-4-4-12, 36 characters in all. A slash or a dot cannot match,
    // so an id joined to the folder path cannot lead to another folder.
    static const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"));
    return form.match(text).hasMatch();
}

// The whole index; empty when there is none yet.
QByteArray indexData(const QString& path, QString* error) {
    QString why;
    // Opened once just to tell a missing index from an unreadable one. errno has to be looked at
    // before any other call can change it. O_NONBLOCK keeps the open from hanging if a pipe lies
    // at that path.
    const UniqueFd probe = HistoryFiles::open(path, O_RDONLY | O_NONBLOCK);
    if (!probe && errno == ENOENT) {
        return {}; // no index yet
    }
    const std::optional<QByteArray> data = HistoryFiles::read(path, &why);
    if (!data) {
        if (error) {
            *error = QStringLiteral("the history index %1 cannot be read: %2").arg(path, why);
        }
        return {};
    }
    return *data;
}

// The text "a\nb\n" splits into "a", "b" and an empty piece after the last newline; the filter
// drops that piece and any blank line between.
QList<QByteArray> linesOf(const QByteArray& data) {
    QList<QByteArray> lines = data.split('\n');
    lines.removeIf([](const QByteArray& line) { return line.trimmed().isEmpty(); });
    return lines;
}

// An empty list can mean no index, an empty one or a failed read. Only a filled error tells the
// last case apart, so callers that go on to write need to pass one.
QList<QByteArray> indexLines(const QString& path, QString* error) {
    return linesOf(indexData(path, error));
}

// The key under which runs are counted for the per-script limit. The prefix keeps a script without
// an id, known by its name, from sharing a count with a script whose id happens to be the same
// text.
QString scriptKey(const RunSummary& summary) {
    return summary.scriptId.isEmpty() ? QStringLiteral("name:") + summary.scriptName
                                      : summary.scriptId;
}

} // namespace

// The lock sits in a file of its own because the index can be renamed while it is held, as
// recover() does. flock belongs to the open file, so a second Lock on the same folder, taken while
// the first lives, waits for ever even in one thread: a method holding it must not call another
// that takes it.
RunHistoryStore::Lock::Lock(const QString& folder)
    : fd(::open(QFile::encodeName(folder + QStringLiteral("/.lock")).constData(),
                O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600)) {
    if (fd) {
        ::fchmod(fd.get(), 0600);
        // A signal can interrupt the wait, and then the lock is not held yet, so it is asked for
        // again.
        while (::flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

RunHistoryStore::RunHistoryStore(QString folder) : folderValue(std::move(folder)) {}

QString RunHistoryStore::defaultFolder() {
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset, empty or relative value is not an absolute path, so all three fall back to
    // .local/state in the home folder.
    if (!QDir::isAbsolutePath(base)) {
        base = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return base + QLatin1Char('/') + QString::fromUtf8(BuildConfig::bundleIdentifier) +
           QStringLiteral("/runs");
}

// Returns nothing on success and a sentence on failure. It can be repeated on an existing folder:
// mkpath then succeeds, and the permissions are changed only if they differ.
std::optional<QString> RunHistoryStore::prepare() const {
    const QFileInfo info(folderValue);
    if (!QDir().mkpath(folderValue)) {
        return QStringLiteral("the history folder %1 cannot be created").arg(folderValue);
    }
    if (auto linked = HistoryFiles::linkedFolder(folderValue)) {
        return linked;
    }
    const QByteArray path = QFile::encodeName(folderValue);
    // The checks and the permission change go through one descriptor, so they concern the same
    // folder even if the path is changed in between.
    const UniqueFd folder = HistoryFiles::open(folderValue, O_RDONLY | O_DIRECTORY);
    struct stat status {};
    if (!folder || ::fstat(folder.get(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        return QStringLiteral("the history folder %1 is not a folder").arg(folderValue);
    }
    // The mask takes in the special bits too: 0755 and 02700 are both set to 0700.
    if ((status.st_mode & 07777) != 0700 && ::fchmod(folder.get(), 0700) != 0) {
        return QStringLiteral("the history folder %1 cannot be made private: %2")
            .arg(folderValue, errnoText(errno));
    }
    // The program's own state folder too, unless it is a link (then left as it is).
    if (const UniqueFd parent =
            HistoryFiles::open(QFileInfo(folderValue).path(), O_RDONLY | O_DIRECTORY)) {
        ::fchmod(parent.get(), 0700);
    }
    // Asked last, because owner permissions alone do not settle it: a file system mounted
    // read-only, for example, refuses here.
    if (::access(path.constData(), W_OK | X_OK) != 0) {
        return QStringLiteral("the history folder %1 cannot be written: %2")
            .arg(folderValue, errnoText(errno));
    }
    return std::nullopt;
}

QString RunHistoryStore::indexPath() const {
    return folderValue + QStringLiteral("/index.jsonl");
}

// Runs come in the order of the index lines, so the last one indexed is at the end. Lines that do
// not parse are passed over without an error; recover() is what drops them.
QList<RunSummary> RunHistoryStore::list(QString* error) const {
    QList<RunSummary> runs;
    if (auto linked = HistoryFiles::linkedFolder(folderValue)) {
        if (error) {
            *error = *linked;
        }
        return runs;
    }
    const QList<QByteArray> lines = indexLines(indexPath(), error);
    runs.reserve(lines.size());
    for (const QByteArray& line : lines) {
        if (std::optional<RunSummary> summary = RunSummary::fromJson(line)) {
            runs.append(std::move(*summary));
        }
    }
    return runs;
}

// Newest here means last in the index, not latest start. The file is read backwards from its end
// and only until enough wanted runs are found, so a short listing of a long index stays cheap.
// Runs that `wanted` refuses do not count towards the limit.
QList<RunSummary> RunHistoryStore::listNewest(int limit,
                                              const std::function<bool(const RunSummary&)>& wanted,
                                              QString* error) const {
    QList<RunSummary> runs;
    const auto take = [&](const QByteArray& line) {
        if (line.trimmed().isEmpty()) {
            return;
        }
        std::optional<RunSummary> summary = RunSummary::fromJson(line);
        if (summary && wanted(*summary)) {
            runs.append(std::move(*summary));
        }
    };
    // Zero or a negative limit means all runs, so the whole index is needed anyway and is read
    // forwards, then walked in reverse.
    if (limit <= 0) {
        const QList<RunSummary> all = list(error);
        for (auto it = all.crbegin(); it != all.crend(); ++it) {
            if (wanted(*it)) {
                runs.append(*it);
            }
        }
        return runs;
    }
    if (auto linked = HistoryFiles::linkedFolder(folderValue)) {
        if (error) {
            *error = *linked;
        }
        return runs;
    }
    // A failure gives an empty list, even when some runs had already been collected from later
    // blocks.
    const auto fail = [&](const QString& why) {
        if (error) {
            *error =
                QStringLiteral("the history index %1 cannot be read: %2").arg(indexPath(), why);
        }
        return QList<RunSummary>{};
    };
    const UniqueFd fd = HistoryFiles::open(indexPath(), O_RDONLY | O_NONBLOCK);
    if (!fd) {
        return errno == ENOENT ? runs : fail(HistoryFiles::reason(errno));
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        return fail(HistoryFiles::reason(errno));
    }
    if (!S_ISREG(status.st_mode)) {
        return fail(QStringLiteral("it is not a regular file"));
    }
    constexpr qint64 block = 64 * 1024;
    QByteArray pending; // the start of a line whose beginning is not read yet
    // The size is taken once, so lines appended meanwhile are not seen. An index of 153600 bytes
    // is read from 88064, then from 22528, then from 0 with a last block of 22528 bytes.
    for (qint64 position = status.st_size; position > 0 && runs.size() < limit;) {
        const qint64 size = std::min(block, position);
        position -= size;
        QByteArray data(size, Qt::Uninitialized);
        qint64 done = 0;
        while (done < size) {
            const ssize_t got =
                ::pread(fd.get(), data.data() + done, size_t(size - done), position + done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            // pread may return fewer bytes than asked, hence the loop around it. Zero means the
            // end of the file came before the size seen at the start, and going on would loop
            // without progress.
            if (got <= 0) {
                return fail(got < 0 ? HistoryFiles::reason(errno)
                                    : QStringLiteral("it became shorter while read"));
            }
            done += got;
        }
        // The carried piece follows this block in the file, so appending it joins a line that the
        // block border had cut.
        data += pending;
        qsizetype end = data.size();
        // With "A\nB\n" the newline at 3 gives an empty piece, which is skipped, the one at 1
        // gives "B", and "A" is left over. The test for end > 0 matters because a start of -1
        // means the last character to lastIndexOf, which would begin the search again at the back.
        for (qsizetype at = data.lastIndexOf('\n', end - 1); at >= 0 && runs.size() < limit;
             at = end > 0 ? data.lastIndexOf('\n', end - 1) : -1) {
            take(data.sliced(at + 1, end - at - 1));
            end = at;
        }
        pending = data.first(end);
        // The first line of the file has no newline before it, so the inner loop can never deliver
        // it; it is taken once the start is reached.
        if (position == 0 && runs.size() < limit) {
            take(pending);
        }
    }
    return runs;
}

// Each line gets its newline, the last one too, so that a later append begins on a line of its
// own. An empty list leaves an empty index.
std::optional<QString> RunHistoryStore::rewriteIndex(const QList<QByteArray>& lines) const {
    QByteArray data;
    for (const QByteArray& line : lines) {
        data += line + '\n';
    }
    if (auto error = HistoryFiles::replace(indexPath(), data)) {
        return QStringLiteral("the history index cannot be written: ") + *error;
    }
    return std::nullopt;
}

void RunHistoryStore::removeRecordFiles(const QString& runId) const {
    // The id may come straight from an index line, and below it becomes part of a path and of a
    // name pattern, so its form is checked first.
    if (!isRunId(runId)) {
        return;
    }
    const QString record = RunRecordWriter::recordPath(folderValue, runId);
    QFile::remove(record);
    const QStringList tails =
        QDir(folderValue)
            .entryList({runId + QStringLiteral(".run.tail*")}, QDir::Files | QDir::Hidden);
    for (const QString& tail : tails) {
        QFile::remove(folderValue + QLatin1Char('/') + tail);
    }
}

// Deletes the record files of runs beyond the limits and takes their lines out of `lines`. The
// index file is not touched: on true the caller has to write `lines` back, and it should hold Lock
// throughout.
bool RunHistoryStore::prune(QList<QByteArray>& lines, const Limits& limits) const {
    struct Entry {
        qsizetype line;
        RunSummary summary;
    };
    // Ours to judge, newest line of each run only, oldest start first.
    std::vector<Entry> entries;
    QSet<QString> seen;
    QList<bool> removed(lines.size(), false);
    bool changed = false;
    // Going from the end makes the first line met for an id its newest, so older doubles are the
    // ones dropped.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        std::optional<RunSummary> summary = RunSummary::fromJson(lines.at(i));
        if (!summary || summary->version > RunSummary::formatVersion) {
            continue; // kept as it is: not ours to judge
        }
        if (seen.contains(summary->id)) {
            // A doubled line counts once, and its record stays: the newer line lists it.
            removed[i] = true;
            changed = true;
            continue;
        }
        seen.insert(summary->id);
        entries.push_back({i, std::move(*summary)});
    }
    // By start: a recovered run is indexed after newer ones but is older than they are.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.summary.start < b.summary.start ||
               (a.summary.start == b.summary.start && a.line < b.line);
    });
    std::map<QString, int> perScript;
    qint64 total = 0;
    // The counts must cover every entry before the first removal, since the next loop subtracts
    // from them.
    for (const Entry& entry : entries) {
        ++perScript[scriptKey(entry.summary)];
        total += entry.summary.recordSize;
    }
    // The oldest go first, until both limits hold.
    for (const Entry& entry : entries) {
        // With two runs per script and three present, the oldest sees a count of 3 and goes; the
        // others see 2 and stay. With sizes 50, 30 and 40 and a total limit of 80, the sum of 120
        // falls to 70 after the first removal. A limit of zero or less is not applied.
        int& count = perScript[scriptKey(entry.summary)];
        const bool tooMany = limits.runsPerScript > 0 && count > limits.runsPerScript;
        const bool tooLarge = limits.totalBytes > 0 && total > limits.totalBytes;
        if (!tooMany && !tooLarge) {
            continue;
        }
        removeRecordFiles(entry.summary.id);
        removed[entry.line] = true;
        changed = true;
        --count;
        total -= entry.summary.recordSize;
    }
    if (changed) {
        QList<QByteArray> kept;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!removed.at(i)) {
                kept.append(lines.at(i));
            }
        }
        lines = kept;
    }
    return changed;
}

// Lock covers reading and writing together; otherwise a line that another process adds in between
// would be lost when the index is rewritten.
std::optional<QString> RunHistoryStore::add(const RunSummary& summary, const Limits& limits) {
    Lock lock(folderValue);
    QString error;
    QList<QByteArray> lines = indexLines(indexPath(), &error);
    if (!error.isEmpty()) {
        // A damaged index is rebuilt from the records at the next recovery; keep this run.
        UniqueFd fd(::open(QFile::encodeName(indexPath()).constData(),
                           O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!fd || !FileIO::writeAll(fd.get(), summary.toJson() + '\n')) {
            return error;
        }
        return std::nullopt;
    }
    lines.append(summary.toJson());
    if (!prune(lines, limits)) {
        // Only this line is new: append it rather than rewrite the whole index.
        UniqueFd fd(::open(QFile::encodeName(indexPath()).constData(),
                           O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                           0600));
        if (fd) {
            ::fchmod(fd.get(), 0600);
        }
        // When prune() returns false it has left `lines` alone, so the last one is still the new
        // run. If the append fails, the full rewrite below is tried.
        if (fd && FileIO::writeAll(fd.get(), lines.last() + '\n')) {
            return std::nullopt;
        }
    }
    return rewriteIndex(lines);
}

// Makes the index agree with the records in the folder. Lines without a record are dropped,
// records without a line are completed and indexed, leftovers are removed, and the limits are
// applied last. The returned sentences tell what was found; the work goes on after each of them.
QStringList RunHistoryStore::recover(const Limits& limits) {
    QStringList problems;
    Lock lock(folderValue);
    QString error;
    const QByteArray data = indexData(indexPath(), &error);
    // What is usually found, cheaply: nothing to do. A listing of a long history then costs
    // what it shows.
    if (error.isEmpty() && SettledHistory::check(folderValue, data, limits)) {
        return problems;
    }
    QList<QByteArray> lines = linesOf(data);
    if (!error.isEmpty()) {
        // Set the unreadable index aside and rebuild it from the records.
        problems.append(error + QStringLiteral("; it is rebuilt from the records"));
        QFile::rename(indexPath(), indexPath() + QStringLiteral(".damaged"));
        lines.clear();
    }
    const QDir dir(folderValue);
    // One listing, taken under the lock, serves all the passes below. Hidden files are included
    // because unfinished headers have names that begin with a dot.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QSet<QString> records;
    for (const QString& name : names) {
        if (name.endsWith(QStringLiteral(".run")) && isRunId(name.chopped(4))) {
            records.insert(name.chopped(4));
        }
    }
    bool changed = false;
    QSet<QString> indexed;
    QList<QByteArray> kept;
    qsizetype damagedLines = 0;
    for (const QByteArray& line : lines) {
        const std::optional<RunSummary> summary = RunSummary::fromJson(line);
        if (!summary) {
            ++damagedLines;
            changed = true;
            continue;
        }
        if (!records.contains(summary->id) || indexed.contains(summary->id)) {
            changed = true; // its record is gone (or the line is doubled)
            continue;
        }
        indexed.insert(summary->id);
        kept.append(line);
    }
    if (damagedLines > 0) {
        problems.append(QStringLiteral("%1 damaged line(s) of the history index were dropped; "
                                       "their runs are indexed again from their records")
                            .arg(damagedLines));
    }
    QList<RunSummary> found;
    for (const QString& id : records) {
        if (indexed.contains(id)) {
            continue;
        }
        QString why;
        QString told;
        const std::optional<RunSummary> summary =
            RunRecordWriter::completeAbandoned(folderValue, id, limits.outputPerRun, &why, &told);
        if (!told.isEmpty()) {
            problems.append(told);
        }
        // There are three outcomes: a summary means the record is complete and can be indexed; no
        // summary and no reason means a live writer has it; a reason means it could not be read.
        // `told` is separate and can come with any of them.
        if (summary) {
            found.append(*summary);
            continue;
        }
        if (why.isEmpty()) {
            continue; // being written
        }
        const QString record = RunRecordWriter::recordPath(folderValue, id);
        // The words of the reason decide the case here. If that message is reworded without "later
        // version", such records are renamed as damaged.
        if (why.contains(QStringLiteral("later version"))) {
            problems.append(QStringLiteral("the record %1 is left as it is: %2").arg(record, why));
            continue;
        }
        // With the new ending the name no longer counts as a record, so the next recovery does not
        // try it again.
        QFile::rename(record, record + QStringLiteral(".damaged"));
        problems.append(
            QStringLiteral("the record %1 cannot be read (%2); it was set aside as %1.damaged")
                .arg(record, why));
    }
    // A QSet has no fixed order, so the found runs are sorted to enter the index oldest start
    // first.
    std::sort(found.begin(), found.end(),
              [](const RunSummary& a, const RunSummary& b) { return a.start < b.start; });
    for (const RunSummary& summary : found) {
        kept.append(summary.toJson());
        changed = true;
    }
    // Headers of records never put in place (the program ended in between), unless a live
    // writer holds them.
    for (const QString& name : names) {
        // The name is a dot, the 36 characters of the id and the 8 of ".run.new", 45 in all;
        // taking off 9 leaves the id.
        if (name.startsWith(QLatin1Char('.')) && name.endsWith(QStringLiteral(".run.new")) &&
            isRunId(name.mid(1, name.size() - 9))) {
            const QString path = folderValue + QLatin1Char('/') + name;
            const UniqueFd fd = HistoryFiles::open(path, O_RDONLY | O_NONBLOCK);
            // LOCK_NB makes the call fail at once when a writer holds the file, where a plain lock
            // would wait for that run to end.
            if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
                QFile::remove(path);
            }
        }
    }
    // Tail segments whose record is gone.
    for (const QString& name : names) {
        const qsizetype at = name.indexOf(QStringLiteral(".run.tail"));
        if (at > 0 && !records.contains(name.left(at))) {
            QFile::remove(folderValue + QLatin1Char('/') + name);
        }
    }
    // prune() stands on the left so that it runs even when `changed` is already true.
    changed = prune(kept, limits) || changed;
    if (changed) {
        if (auto failure = rewriteIndex(kept)) {
            problems.append(*failure);
        }
    }
    return problems;
}

// An empty script matches every line that parses; otherwise the id or the name must be equal, case
// included. The result counts index lines, so records found only by the folder sweep are not in
// it.
int RunHistoryStore::clear(const QString& script, QString* error) {
    Lock lock(folderValue);
    QString readError;
    const QList<QByteArray> lines = indexLines(indexPath(), &readError);
    QList<QByteArray> kept;
    int removed = 0;
    for (const QByteArray& line : lines) {
        const std::optional<RunSummary> summary = RunSummary::fromJson(line);
        const bool matches = summary && (script.isEmpty() || summary->scriptId == script ||
                                         summary->scriptName == script);
        if (matches) {
            removeRecordFiles(summary->id);
            ++removed;
        } else {
            kept.append(line);
        }
    }
    if (script.isEmpty()) {
        // Everything: also records the index misses (except those being written).
        const QStringList names = QDir(folderValue).entryList(QDir::Files, QDir::Name);
        for (const QString& name : names) {
            if (!name.endsWith(QStringLiteral(".run")) || !isRunId(name.chopped(4))) {
                continue;
            }
            const QString path = folderValue + QLatin1Char('/') + name;
            UniqueFd fd(::open(QFile::encodeName(path).constData(),
                               O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            // A read-only descriptor is enough for flock. Getting the lock shows that no writer
            // holds the record, and it is kept until the files are removed.
            if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
                removeRecordFiles(name.chopped(4));
            }
        }
    }
    // With a script that matched nothing the index is left untouched.
    if (removed > 0 || script.isEmpty()) {
        if (auto failure = rewriteIndex(kept)) {
            if (error) {
                *error = *failure;
            }
        }
    }
    return removed;
}

// Ids are tried over the whole index before scripts, so a script named like a run id cannot hide
// that run. Only the id comparison ignores case. Both searches go backwards and give the run
// indexed last.
std::optional<RunSummary> RunHistoryStore::find(const QString& runIdOrScript) const {
    const QList<RunSummary> runs = list();
    const QString upper = runIdOrScript.toUpper();
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        if (it->id == upper) {
            return *it;
        }
    }
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        if (it->scriptId == runIdOrScript || it->scriptName == runIdOrScript) {
            return *it;
        }
    }
    return std::nullopt;
}

// A record and an error can come back together: the error then tells of the damage, and the record
// holds what could be read. Without damage this only reads; a damaged record may be mended on the
// way.
std::optional<RunRecord> RunHistoryStore::readRecord(const QString& runId, QString* error) const {
    if (!isRunId(runId)) {
        if (error) {
            *error = QStringLiteral("no run has the id %1").arg(runId);
        }
        return std::nullopt;
    }
    if (auto linked = HistoryFiles::linkedFolder(folderValue)) {
        if (error) {
            *error = *linked;
        }
        return std::nullopt;
    }
    const QString path = RunRecordWriter::recordPath(folderValue, runId);
    // The index's summary stands for a damaged header.
    const std::optional<RunSummary> known = find(runId);
    std::optional<RunRecord> record = RunRecord::read(path, error, known ? &*known : nullptr);
    if (!record || record->damage.isEmpty()) {
        return record;
    }
    // Told, and mended unless a live writer holds it: the intact part in its place, the whole
    // set aside.
    QString told = QStringLiteral("the record %1 is damaged (%2)").arg(path, record->damage);
    Lock lock(folderValue);
    const UniqueFd fd = HistoryFiles::open(path, O_RDWR | O_NONBLOCK);
    // The history lock is already held here, so waiting for a live writer could block every other
    // user of the folder; if the record is busy it is left as it is.
    if (fd && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
        // Read and parsed again under both locks, because the file may have been completed or
        // mended since the first read. Only damage that is still there is acted on.
        const std::optional<QByteArray> data = FileIO::readOpenFile(fd.get(), path, nullptr);
        const std::optional<RunRecord> again =
            data ? RunRecord::parse(*data, nullptr, known ? &*known : nullptr) : std::nullopt;
        if (again && !again->damage.isEmpty()) {
            told = RunRecordWriter::setAsideDamaged(folderValue, runId, fd.get(), *data, *again);
            // Parsed from the intact bytes in memory, so the caller gets the same part that is
            // kept, without reading the file a third time.
            if (std::optional<RunRecord> mended =
                    RunRecord::parse(again->intactBytes(*data), nullptr)) {
                record = std::move(mended);
            }
        }
    }
    if (error) {
        *error = told;
    }
    return record;
}
