#pragma once

#include "RunRecord.h"
#include "RunSummary.h"
#include "UniqueFd.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// The history folder: one record per run ("<run id>.run", see RunRecord) and an index
// ("index.jsonl", one RunSummary per line, oldest first) that lists the completed ones, so that
// listing never opens the records. The index can always be rebuilt from the records: a damaged
// line is skipped and `recover` adds back every complete record it misses. Changes of the index
// are made under a lock file (".lock"), so that an instance and a `tarnwick run` without one
// can both record. Usable from any thread, one call at a time per object.
class RunHistoryStore {
public:
    struct Limits {
        qint64 outputPerRun = qint64(10) << 20; // bytes of output kept whole
        int runsPerScript = 100;
        qint64 totalBytes = qint64(500) << 20;
    };

    // Held while the index changes, the folder is scanned or a record is created.
    class Lock {
    public:
        explicit Lock(const QString& folder);

    private:
        UniqueFd fd;
    };

    explicit RunHistoryStore(QString folder);

    // "$XDG_STATE_HOME/<bundle identifier>/runs" ("~/.local/state/..." by default).
    static QString defaultFolder();
    const QString& folder() const { return folderValue; }

    // Creates the folder (0700, whatever the umask); the error in one sentence.
    std::optional<QString> prepare() const;

    // The completed runs, oldest first. Lines of a later version are listed as far as they can
    // be read. `error`: why the index cannot be read (a missing index is no error).
    QList<RunSummary> list(QString* error = nullptr) const;

    // The newest completed runs that `wanted` accepts, newest first, at most `limit` (0: all):
    // read from the index's end, so that a short listing reads what it shows.
    QList<RunSummary> listNewest(int limit, const std::function<bool(const RunSummary&)>& wanted,
                                 QString* error = nullptr) const;

    // Adds a completed run to the index, then applies the limits.
    std::optional<QString> add(const RunSummary& summary, const Limits& limits);

    // Completes the records of runs that were going when their program ended (marked as ended
    // at an unknown time), indexes complete records the index misses, drops index lines whose
    // record is gone and removes orphan tail segments. Records being written are left alone.
    // A record that cannot be read is set aside ("<name>.damaged") when damaged, kept as it is
    // when of a later version. Answers one sentence per problem.
    QStringList recover(const Limits& limits);

    // Removes the runs of one script (by id or by name), or all runs when `script` is empty.
    // Answers how many were removed; `error` tells when the index cannot be rewritten.
    int clear(const QString& script, QString* error = nullptr);

    // A run by its id, or the last run of a script (by id or name).
    std::optional<RunSummary> find(const QString& runIdOrScript) const;

    // A run's record; nothing and `error` when it cannot be read. A damaged record is answered
    // as far as it is intact, with `error` telling the damage, and mended (see
    // RunRecordWriter::setAsideDamaged) unless it is being written.
    std::optional<RunRecord> readRecord(const QString& runId, QString* error) const;

private:
    QString indexPath() const;
    std::optional<QString> rewriteIndex(const QList<QByteArray>& lines) const;
    void removeRecordFiles(const QString& runId) const;
    // Applies the limits to `lines` (index lines) and removes the records of what falls out.
    bool prune(QList<QByteArray>& lines, const Limits& limits) const;

    QString folderValue;
};
