/*
 * Counts the runs of each script and ranks scripts by them, with the counts held in a hash and
 * copied to a JSON file. The constructor loads the file; recordStart() and recordEnd() change one
 * entry, and save() then hands the whole table to a background writer. The writer asks
 * prepareWrite() first, which can refuse the folder or move away a file that failed to load. The
 * hash stays with the calling thread; what the two threads share is atomic or under asideMutex.
 */
#include "RunStatistics.h"

#include "AppConfig.h"
#include "AppLogger.h"
#include "BackgroundFileWriter.h"
#include "DamagedFile.h"
#include "FileIO.h"
#include "PrivateFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {

constexpr int formatVersion = 1;
constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
// The age at which a run count weighs half in frecency(). The weight is not exponential: it is 1/2
// after 7 days and 1/3 after 14.
constexpr double halfLifeDays = 7.0;

// load() compares with these same words, so both places must change together.
QString outcomeText(const std::optional<bool>& succeeded) {
    if (!succeeded) {
        return {};
    }
    return *succeeded ? QStringLiteral("succeeded") : QStringLiteral("failed");
}

} // namespace

RunStatistics::RunStatistics(const QString& filePath)
    : path(filePath), writer(std::make_unique<BackgroundFileWriter>(
                          [](const QString&, const AppError& error) {
                              AppLogger::error(error, "RunStatistics::save()", __LINE__);
                          },
                          [this](const QString& target) { return prepareWrite(target); })) {
    load();
}

// Waiting writes still call prepareWrite() on this object, so they have to finish while its
// members exist.
RunStatistics::~RunStatistics() {
    waitForWrites();
}

QString RunStatistics::setAsidePath() const {
    const std::lock_guard lock(asideMutex);
    return asidePath;
}

QString RunStatistics::defaultPath() {
    const auto directory = AppConfig::applicationSupportDirectoryURL();
    return directory ? *directory + QLatin1Char('/') + QLatin1String(fileName) : QString();
}

void RunStatistics::load() {
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }
    AppError error;
    bool refused = false;
    // A file that other users can change is not read (and is set aside before the next write).
    const auto data = PrivateFiles::readFile(path, &error, &refused, maximumFileSize);
    QJsonParseError parseError{};
    const QJsonDocument document =
        data ? QJsonDocument::fromJson(*data, &parseError) : QJsonDocument();
    const QJsonObject scripts = document.object().value(QStringLiteral("scripts")).toObject();
    // A missing or non-numeric version reads as 0 and so fails like any other version than
    // formatVersion. The file is then refused whole and the table starts empty.
    if (!data || parseError.error != QJsonParseError::NoError || !document.isObject() ||
        document.object().value(QStringLiteral("version")).toInt() != formatVersion) {
        loadFailed = true;
        AppLogger::error(QStringLiteral("run statistics could not be loaded from ") + path);
        return;
    }
    // Within a file of the right version, entries are read leniently: a wrong type gives 0 runs,
    // an invalid date or no outcome, and a negative count becomes 0.
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        Entry entry;
        entry.runCount = std::max(0, object.value(QStringLiteral("runs")).toInt());
        entry.lastRun = QDateTime::fromString(object.value(QStringLiteral("lastRun")).toString(),
                                              Qt::ISODateWithMs);
        const QString outcome = object.value(QStringLiteral("lastOutcome")).toString();
        if (outcome == QLatin1String("succeeded")) {
            entry.lastSucceeded = true;
        } else if (outcome == QLatin1String("failed")) {
            entry.lastSucceeded = false;
        }
        entries.insert(it.key(), entry);
    }
}

void RunStatistics::save() {
    if (path.isEmpty()) {
        return;
    }
    QJsonObject scripts;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        QJsonObject object{{QStringLiteral("runs"), it->runCount},
                           {QStringLiteral("lastRun"), it->lastRun.toString(Qt::ISODateWithMs)}};
        // Left out while no outcome is known, which load() reads back as absent.
        if (it->lastSucceeded) {
            object.insert(QStringLiteral("lastOutcome"), outcomeText(it->lastSucceeded));
        }
        scripts.insert(it.key(), object);
    }
    const QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("version"), formatVersion},
                                                      {QStringLiteral("scripts"), scripts}})
                                .toJson(QJsonDocument::Compact);
    writer->write(path, data);
}

bool RunStatistics::prepareWrite(const QString& target) {
    // As the library's store: anyone who can change the folder could change what is read back.
    const QString folder = QFileInfo(target).absolutePath();
    // Checked before each write, since the folder's permissions may change while the program runs.
    const auto exposure = PrivateFiles::secureFolder(folder);
    if (!exposure || *exposure == PrivateFiles::Exposure::writableByOthers) {
        // exchange() returns the earlier value, so a row of refused writes logs one message. A
        // write that passes clears the flag, and a later refusal is told again.
        if (!refusalTold.exchange(true)) {
            AppLogger::error(QStringLiteral("run statistics are not saved: the folder ") + folder +
                             (exposure ? QStringLiteral(" can be changed by other users")
                                       : QStringLiteral(" is not there")));
        }
        return false;
    }
    refusalTold = false;
    // exists() is false for a link whose target is gone, so links are asked for separately.
    if (loadFailed.load() && (QFileInfo::exists(target) || QFileInfo(target).isSymLink())) {
        // Moved away first, so that a write never replaces what failed to load.
        const std::optional<QString> aside = DamagedFile::setAside(
            target, QStringLiteral("run statistics could not be loaded; set aside as "),
            QStringLiteral("run statistics could not be loaded and cannot be set aside; not "
                           "saving over "));
        if (!aside) {
            // loadFailed stays set, so the next write tries to move the file again.
            return false;
        }
        const std::lock_guard lock(asideMutex);
        asidePath = *aside;
    }
    loadFailed = false;
    return true;
}

void RunStatistics::recordStart(const QString& scriptId, const QDateTime& when) {
    Entry& entry = entries[scriptId];
    ++entry.runCount;
    entry.lastRun = when;
    // The outcome of the run before would otherwise stand as that of the run now starting.
    entry.lastSucceeded.reset();
    save();
}

void RunStatistics::recordEnd(const QString& scriptId, bool succeeded) {
    // Without an earlier start this makes an entry with 0 runs and no date; frecency() gives 0 for
    // it and mostRecent() leaves it out.
    Entry& entry = entries[scriptId];
    entry.lastSucceeded = succeeded;
    save();
}

std::optional<RunStatistics::Entry> RunStatistics::entry(const QString& scriptId) const {
    const auto found = entries.constFind(scriptId);
    if (found == entries.cend()) {
        return std::nullopt;
    }
    return *found;
}

// Weighs the whole count by the age of the last run alone. 10 runs, the last 7 days ago, give 10 /
// (1 + 7/7) = 5; after 21 days they give 10 / (1 + 3) = 2.5.
double RunStatistics::frecency(const QString& scriptId, const QDateTime& now) const {
    const auto found = entries.constFind(scriptId);
    if (found == entries.cend() || found->runCount == 0) {
        return 0;
    }
    // A last run later than `now`, as after the clock was set back, counts as age 0; a negative
    // age would raise the weight or even divide by zero.
    const double ageDays =
        std::max<qint64>(0, found->lastRun.msecsTo(now)) / (1000.0 * 60 * 60 * 24);
    return found->runCount / (1.0 + ageDays / halfLifeDays);
}

QStringList RunStatistics::mostRecent(int count) const {
    QList<std::pair<QDateTime, QString>> runs;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (it->lastRun.isValid()) {
            runs.append({it->lastRun, it.key()});
        }
    }
    // Equal times are ordered by id, because the hash yields its entries in no fixed order and the
    // list could otherwise differ from one call to the next.
    std::sort(runs.begin(), runs.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    QStringList ids;
    // A count of zero or less gives an empty list.
    for (qsizetype i = 0; i < runs.size() && i < count; ++i) {
        ids.append(runs.at(i).second);
    }
    return ids;
}

void RunStatistics::waitForWrites() {
    writer->waitUntilWritten();
}
