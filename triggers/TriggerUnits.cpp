/*
 * Keeps the systemd user units in a folder in step with the scripts' triggers, one round at a
 * time. Changes restart a short timer that leads to sync(), which builds the wanted unit texts and
 * hands them to writeFiles() on a worker thread. applied() takes the result back on the
 * application's thread, has systemd drop the removed timers, and installNext() then installs the
 * others one by one until finishRound(). `busy` spans the whole round, and a change meanwhile sets
 * `again` for another one.
 */
#include "TriggerUnits.h"

#include "AppLogger.h"
#include "FileIO.h"
#include "PreferenceKeys.h"
#include "ScriptOptionsStore.h"
#include "SystemdManager.h"
#include "SystemdUnits.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPointer>
#include <QThread>
#include <memory>

namespace {

const char* const dataFolderKey = "CUSTOM_APPLICATION_SUPPORT_DIRECTORY";

} // namespace

TriggerUnits::TriggerUnits(ScriptsManager& scripts, ScriptOptionsStore& options,
                           SystemdManager& manager, QString programPath, QString folder,
                           QObject* parent)
    : QObject(parent), scriptsManager(scripts), optionsStore(options), systemd(manager),
      program(std::move(programPath)),
      unitFolder(folder.isEmpty() ? SystemdUnits::userUnitFolder() : std::move(folder)) {
    // sync() does nothing while systemd is not available, so this is what starts a round once it
    // becomes so.
    connect(&systemd, &SystemdManager::stateChanged, this, [this] {
        emit changed();
        sync();
    });
    // Options change as the user types; one round for a burst of changes.
    coalesce.setSingleShot(true);
    coalesce.setInterval(300);
    connect(&coalesce, &QTimer::timeout, this, &TriggerUnits::sync);
    // The data folder chosen anew: the units must find the library there.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(dataFolderKey) ||
            key == QLatin1String(PreferenceKeys::includeBuiltInScripts)) {
            coalesce.start();
        }
    });
}

// Collects what a unit must carry so that a Tarnwick started by systemd finds the same library as
// this process.
SystemdUnits::Library TriggerUnits::currentLibrary() {
    SystemdUnits::Library library;
    // Given on Tarnwick's command line, these are not in the preferences the timer's command
    // reads; set in the preferences file, that command finds them there itself.
    for (const char* key : {dataFolderKey, PreferenceKeys::includeBuiltInScripts}) {
        const QVariant value = UserDefaults::standard().argumentValue(QLatin1String(key));
        if (!value.isValid()) {
            continue;
        }
        QString text = value.toString();
        // Comparing the pointers is enough, since the loop's list holds `dataFolderKey` itself. A
        // path with "~" is passed on as it is.
        if (key == dataFolderKey && !text.startsWith(QLatin1Char('~')) &&
            QDir::isRelativePath(text)) {
            text = QDir(text).absolutePath(); // systemd starts it in another folder
        }
        // Two separate arguments, the key with a dash before it and then its value.
        library.launchArguments << QLatin1Char('-') + QLatin1String(key) << text;
    }
    // systemd's environment need not be this process's: the folders that hold the library
    // and the preferences go with the unit.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) {
            library.environment << QLatin1String(variable) + QLatin1Char('=') + value;
        }
    }
    return library;
}

TriggerUnits::~TriggerUnits() {
    *alive = false;
}

void TriggerUnits::start() {
    // Both subscriptions only restart the delay, so scripts and options changing together lead to
    // one round.
    scriptsSubscription =
        scriptsManager.scripts.subscribe([this](const ScriptList&) { coalesce.start(); });
    optionsSubscription = optionsStore.revision.subscribe([this](quint64) { coalesce.start(); });
    systemd.probe();
}

bool TriggerUnits::isAvailable() const {
    return systemd.state() == SystemdManager::State::available;
}

QString TriggerUnits::unavailableReason() const {
    return systemd.state() == SystemdManager::State::unknown ? tr("Asking systemd's user instance…")
                                                             : systemd.unavailableReason();
}

void TriggerUnits::sync() {
    if (!isAvailable()) {
        return;
    }
    // Two rounds at once would write the same files; the change is remembered and finishRound()
    // begins again with the options as they are then.
    if (busy) {
        again = true;
        return;
    }
    std::vector<Wanted> wanted;
    const SystemdUnits::Library chosen = library ? library() : SystemdUnits::Library{};
    for (const ScriptPtr& script : scriptsManager.scripts.value()) {
        const std::vector<Trigger> triggers = optionsStore.options(script->id()).triggers;
        const QString timer = SystemdUnits::timerText(script->id(), script->name(), triggers);
        // An empty text means that no timer is wanted for this script. Left out of the list, its
        // files from an earlier round are removed by writeFiles().
        if (!timer.isEmpty()) {
            wanted.push_back(
                {script->id(), timer,
                 SystemdUnits::serviceText(script->id(), script->name(), program, chosen)});
        }
    }
    busy = true;
    again = false;
    QPointer<TriggerUnits> self(this);
    const QString folder = unitFolder;
    // Read and cleared here and passed on as a copy, so the worker thread never touches the
    // member.
    const bool first = firstRound;
    firstRound = false;
    // Written files are flushed to the disk: not on the caller's thread.
    QThread* thread = QThread::create([self, folder, wanted, first] {
        const Written written = writeFiles(folder, wanted, first);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, written] {
                if (self) {
                    self->applied(written);
                }
            },
            Qt::QueuedConnection);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// Runs on the worker thread and so uses no members. Each wanted script ends in exactly one of
// failures, fresh, rewritten or unchanged, and applied() decides from that what systemd is asked.
TriggerUnits::Written TriggerUnits::writeFiles(const QString& folder,
                                               const std::vector<Wanted>& wanted, bool firstRound) {
    Written written;
    const bool madeFolder = QDir().mkpath(folder);
    QSet<QString> kept;
    for (const Wanted& unit : wanted) {
        const QString base = folder + QLatin1Char('/') + SystemdUnits::baseName(unit.scriptId);
        // Entered before anything can fail, so the removal below also passes over the files of a
        // script whose units could not be written.
        kept.insert(SystemdUnits::baseName(unit.scriptId));
        bool existed = true;
        bool differs = false;
        QString failure;
        // Each file is read once. Neither is written while either is a unit of the user's.
        QMap<QString, QByteArray> present;
        for (const QString& suffix : {QStringLiteral(".service"), QStringLiteral(".timer")}) {
            QFile current(base + suffix);
            if (!current.exists()) {
                continue;
            }
            const bool readable = current.open(QIODevice::ReadOnly);
            present.insert(suffix, readable ? current.readAll() : QByteArray());
            // A file that cannot be read counts as the user's own, since nothing shows that it was
            // written here. Both files are looked at before either is written.
            if (!readable || !SystemdUnits::isOurs(present.value(suffix).left(4096))) {
                failure = tr("\u201C%1\u201D is a unit of your own: Tarnwick does not replace it.")
                              .arg(current.fileName());
            }
        }
        // The service goes first: if it cannot be written, the loop ends and no new timer is
        // written that would refer to it.
        for (const auto& [suffix, text] : {std::pair{QStringLiteral(".service"), unit.service},
                                           std::pair{QStringLiteral(".timer"), unit.timer}}) {
            const QString path = base + suffix;
            // Stays true only when both files were there; a script with just one of them counts as
            // fresh.
            existed = existed && present.contains(suffix);
            const QByteArray data = text.toUtf8();
            const QByteArray before = present.value(suffix);
            // A file that already has the wanted text is not written again.
            if (before == data) {
                continue;
            }
            differs = true;
            // A failure found while reading stops the loop here, before the first write.
            if (!failure.isEmpty()) {
                break;
            }
            if (!madeFolder) {
                failure = tr("The folder \u201C%1\u201D cannot be made.").arg(folder);
                break;
            }
            if (const auto error =
                    FileIO::writeFileAtomically(path, data, FileIO::Permissions::userFile)) {
                failure = tr("\u201C%1\u201D cannot be written: %2")
                              .arg(path, error->failureReason.isEmpty() ? error->description
                                                                        : error->failureReason);
                break;
            }
        }
        if (!failure.isEmpty()) {
            written.failures.insert(unit.scriptId, failure);
        } else if (firstRound || !existed) {
            written.fresh << unit.scriptId;
        } else if (differs) {
            written.rewritten << unit.scriptId;
        } else {
            written.unchanged.insert(unit.scriptId);
        }
    }
    const QStringList ours =
        QDir(folder).entryList({QLatin1String(SystemdUnits::prefix) + QStringLiteral("*.timer"),
                                QLatin1String(SystemdUnits::prefix) + QStringLiteral("*.service")},
                               QDir::Files);
    // Looks for units of scripts that no longer want any, including those left by an earlier run
    // of the program.
    for (const QString& name : ours) {
        const QString id = SystemdUnits::scriptIdOf(name);
        if (id.isEmpty() || kept.contains(SystemdUnits::baseName(id))) {
            continue;
        }
        const QString path = folder + QLatin1Char('/') + name;
        QFile unit(path);
        // The name alone does not decide: the start of the file must show that it was written here
        // before it is deleted.
        if (!unit.open(QIODevice::ReadOnly) || !SystemdUnits::isOurs(unit.read(4096))) {
            continue; // a unit of the user's with a name like ours
        }
        unit.close();
        // Services are deleted as well, but only timers are reported, since those are the units
        // systemd is asked to uninstall.
        if (QFile::remove(path) && name.endsWith(".timer")) {
            written.removed << name;
        }
    }
    return written;
}

void TriggerUnits::applied(const Written& written) {
    // What is not wanted any more, and what failed, is not run by systemd.
    QSet<QString> stillInstalled;
    for (const QString& id : installed) {
        // Only unchanged units stay listed. Fresh and rewritten ones come back in installNext(),
        // once systemd has accepted them.
        if (written.unchanged.contains(id)) {
            stillInstalled.insert(id);
        }
    }
    installed = stillInstalled;
    for (auto it = problems.begin(); it != problems.end();) {
        // An unchanged unit is not installed anew, so a problem recorded for it still stands; the
        // others get a new verdict in this round. erase() returns the next entry, which is why the
        // loop header does not advance.
        it = written.unchanged.contains(it.key()) ? std::next(it) : problems.erase(it);
    }
    for (auto it = written.failures.begin(); it != written.failures.end(); ++it) {
        problems.insert(it.key(), it.value());
        AppLogger::error(QStringLiteral("trigger units: ") + it.value());
    }
    emit changed();
    const QStringList fresh = written.fresh;
    const QStringList rewritten = written.rewritten;
    if (written.removed.isEmpty()) {
        // Nothing went: systemd is not asked to reload for nothing.
        installNext(fresh, rewritten);
        return;
    }
    // Removal comes before installing. An error here is only logged and the round goes on, as
    // otherwise `busy` would stay set and no later change would be applied.
    systemd.uninstall(written.removed,
                      [this, token = alive, fresh, rewritten](const QString& error) {
                          if (!*token) {
                              return;
                          }
                          if (!error.isEmpty()) {
                              AppLogger::error(QStringLiteral("trigger units: ") + error);
                          }
                          installNext(fresh, rewritten);
                      });
}

// The lists are passed by value and get one shorter with each call; the callback holds what is
// left and calls again. With one fresh script and one rewritten, the third call finds both lists
// empty and ends the round.
void TriggerUnits::installNext(QStringList fresh, QStringList rewritten) {
    // One script at a time, so that systemd refusing one leaves the others installed.
    QString id;
    bool isFresh = !fresh.isEmpty();
    if (isFresh) {
        id = fresh.takeFirst();
    } else if (!rewritten.isEmpty()) {
        id = rewritten.takeFirst();
    } else {
        finishRound();
        return;
    }
    const QString timer = SystemdUnits::baseName(id) + QStringLiteral(".timer");
    // Exactly one of the two lists holds the timer: the first for a fresh unit, the second for one
    // whose text changed.
    systemd.install(isFresh ? QStringList{timer} : QStringList{},
                    isFresh ? QStringList{} : QStringList{timer},
                    [this, token = alive, id, fresh, rewritten](const QString& error) {
                        if (!*token) {
                            return;
                        }
                        if (error.isEmpty()) {
                            installed.insert(id);
                            problems.remove(id);
                        } else {
                            problems.insert(id, error);
                            AppLogger::error(QStringLiteral("trigger units: ") + error);
                        }
                        // Sent after each script, so that a display can follow the round before it
                        // ends.
                        emit changed();
                        installNext(fresh, rewritten);
                    });
}

void TriggerUnits::finishRound() {
    // Cleared before sync() is called, which would otherwise only set `again` and return.
    // settled() is held back while another round is wanted.
    busy = false;
    if (again) {
        sync();
        return;
    }
    emit settled();
}
