#pragma once

#include "ScriptsManager.h"
#include "Subscription.h"
#include "SystemdUnits.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

class ScriptOptionsStore;
class SystemdManager;

// Keeps the systemd user units of the scripts' "also when Tarnwick is not running" triggers in
// step with their options: written beside the user's other units, enabled and started through
// the user's systemd; removed, stopped and disabled when the trigger or the script goes. Files
// are written on a thread of their own and the bus is never waited for. A failure (a folder that
// cannot be written, systemd refusing) is kept for that script alone; its timed triggers are
// then fired by Tarnwick itself while it runs.
class TriggerUnits : public QObject {
    Q_OBJECT
public:
    TriggerUnits(ScriptsManager& scripts, ScriptOptionsStore& options, SystemdManager& systemd,
                 QString program, QString folder = {}, QObject* parent = nullptr);
    ~TriggerUnits() override;

    // Asks whether systemd answers, then follows the options.
    void start();
    bool isAvailable() const;
    QString unavailableReason() const;
    // A systemd timer runs this script's outside triggers now.
    bool isInstalled(const QString& scriptId) const { return installed.contains(scriptId); }
    // What went wrong at the last attempt for this script, empty when nothing.
    QString problem(const QString& scriptId) const { return problems.value(scriptId); }
    QString folder() const { return unitFolder; }

    // What makes the command line find this library: read at each round, so that a change of
    // the data folder rewrites the units (replaceable for tests).
    std::function<SystemdUnits::Library()> library = currentLibrary;
    // The launch arguments and environment that chose this process's library.
    static SystemdUnits::Library currentLibrary();

signals:
    // Availability, the installed scripts or their problems changed.
    void changed();
    // A round of writing and telling systemd ended (nothing left to do).
    void settled();

private:
    struct Wanted {
        QString scriptId;
        QString timer;
        QString service;
    };
    struct Written {
        QStringList fresh;     // script ids whose units are new (or all, at the first round)
        QStringList rewritten; // script ids whose units changed
        QStringList removed;   // timer names whose files were removed
        QHash<QString, QString> failures; // script id: message
        QSet<QString> unchanged;
    };
    void sync();
    static Written writeFiles(const QString& folder, const std::vector<Wanted>& wanted,
                              bool firstRound);
    void applied(const Written& written);
    void installNext(QStringList fresh, QStringList rewritten);
    void finishRound();

    ScriptsManager& scriptsManager;
    ScriptOptionsStore& optionsStore;
    SystemdManager& systemd;
    const QString program;
    const QString unitFolder;
    QSet<QString> installed;
    QHash<QString, QString> problems;
    QTimer coalesce;
    bool busy = false;
    bool again = false;
    bool firstRound = true;
    // Callbacks that outlive this object find it false.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    Subscription scriptsSubscription;
    Subscription optionsSubscription;
};
