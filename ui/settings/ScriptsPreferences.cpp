/*
 * Builds the Scripts settings pane and ties its controls to stored preferences. The check boxes go
 * through PreferenceCheckBoxBinding; the notification list and the log size field have handlers
 * here that write the user's choice, and a listener on the preferences shows a value again when it
 * changes. The two show methods put a default in place of an unset or unusable value without
 * storing it. Only the built-in scripts box also acts on the script store, and it relies on its
 * binding having stored the new state first.
 */
#include "ScriptsPreferences.h"

#include "LoginEnvironmentStatus.h"
#include "PreferenceCheckBoxBinding.h"
#include "PreferenceKeys.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

ScriptsPreferences::ScriptsPreferences(ScriptsManager* scriptsManager, QWidget* parent)
    : PreferencesPaneViewController(parent),
      store(scriptsManager ? scriptsManager : &ScriptsManager::shared()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(8);

    builtInBox = new QCheckBox(tr("Include built-in scripts"), this);
    builtInBox->setObjectName(QStringLiteral("includeBuiltInScriptsCheckBox"));
    layout->addWidget(builtInBox);
    auto* builtInHint = new QLabel(
        tr("Shows the read-only scripts that come with Tarnwick beside your own."), this);
    builtInHint->setWordWrap(true);
    // A disabled label is drawn greyed, which sets the explanation apart from the control above;
    // the other hints do the same.
    builtInHint->setEnabled(false);
    layout->addWidget(builtInHint);
    layout->addSpacing(8);

    categoriesBox = new QCheckBox(tr("Arrange the status menu by categories"), this);
    categoriesBox->setObjectName(QStringLiteral("arrangeByCategoriesCheckBox"));
    layout->addWidget(categoriesBox);
    auto* categoriesHint =
        new QLabel(tr("Groups the scripts of the tray menu in submenus, one per category."), this);
    categoriesHint->setWordWrap(true);
    categoriesHint->setEnabled(false);
    layout->addWidget(categoriesHint);
    layout->addSpacing(8);

    auto* notificationsRow = new QHBoxLayout;
    auto* notificationsLabel = new QLabel(tr("&Notify when a script ends:"), this);
    notificationsPopUp = new QComboBox(this);
    notificationsPopUp->setObjectName(QStringLiteral("runEndNotificationsPopUp"));
    // The second argument is what gets stored, so these words must stay the same when the labels
    // are translated or reworded. Failure must stay first, because showRunEndNotifications() falls
    // back to index 0.
    notificationsPopUp->addItem(tr("When it fails"), QStringLiteral("failure"));
    notificationsPopUp->addItem(tr("Every time"), QStringLiteral("always"));
    notificationsPopUp->addItem(tr("Never"), QStringLiteral("never"));
    notificationsLabel->setBuddy(notificationsPopUp);
    notificationsRow->addWidget(notificationsLabel);
    notificationsRow->addWidget(notificationsPopUp);
    notificationsRow->addStretch(1);
    layout->addLayout(notificationsRow);
    auto* notificationsHint = new QLabel(
        tr("For scripts started from the tray menu or a hot key: a desktop notification tells "
           "how the run ended, with the last lines of its output. A failure is an exit status "
           "other than 0, a signal, or a start that failed."),
        this);
    notificationsHint->setWordWrap(true);
    notificationsHint->setEnabled(false);
    layout->addWidget(notificationsHint);
    layout->addSpacing(8);

    auto* logMemoryRow = new QHBoxLayout;
    auto* logMemoryLabel = new QLabel(tr("&Log kept in memory per run:"), this);
    logMemoryField = new QSpinBox(this);
    logMemoryField->setObjectName(QStringLiteral("logMemoryPerRunField"));
    // The same limits are checked in showLogMemoryPerRun(); a change here has to be made there as
    // well.
    logMemoryField->setRange(1, 1024);
    logMemoryField->setSuffix(tr(" MiB"));
    logMemoryLabel->setBuddy(logMemoryField);
    logMemoryRow->addWidget(logMemoryLabel);
    logMemoryRow->addWidget(logMemoryField);
    logMemoryRow->addStretch(1);
    layout->addLayout(logMemoryRow);
    auto* logMemoryHint = new QLabel(
        tr("The whole output of each run goes to a log file; the window shows its end, kept in "
           "memory up to this size. Applies to the runs started afterwards."),
        this);
    logMemoryHint->setWordWrap(true);
    logMemoryHint->setEnabled(false);
    layout->addWidget(logMemoryHint);
    layout->addSpacing(8);
    addLoginShellEnvironment(layout);
    layout->addSpacing(8);

    pauseBox = new QCheckBox(tr("&Pause all triggers"), this);
    pauseBox->setObjectName(QStringLiteral("pauseAllTriggersCheckBox"));
    layout->addWidget(pauseBox);
    auto* pauseHint = new QLabel(
        tr("No schedule, login, wake or path trigger starts a script while this is on, and "
           "times passed meanwhile are not caught up. Systemd timers set for when Tarnwick is "
           "closed still run."),
        this);
    pauseHint->setWordWrap(true);
    pauseHint->setEnabled(false);
    layout->addWidget(pauseHint);
    layout->addStretch(1);

    // Each binding hooks up to its box's clicks when it is made. The built-in scripts box must get
    // its binding before the connect() below, because Qt calls slots in the order of connection
    // and changeIncludeBuiltInScripts() reads the stored value.
    new PreferenceCheckBoxBinding(builtInBox, QString::fromLatin1(includeBuiltInScriptsKey));
    new PreferenceCheckBoxBinding(categoriesBox, QString::fromLatin1(arrangeByCategoriesKey));
    new PreferenceCheckBoxBinding(pauseBox, QString::fromLatin1(PreferenceKeys::pauseAllTriggers));
    connect(builtInBox, &QCheckBox::clicked, this,
            &ScriptsPreferences::changeIncludeBuiltInScripts);

    showLogMemoryPerRun();
    connect(logMemoryField, &QSpinBox::valueChanged, this, [this](int value) {
        // Equal values are not written again. An unset preference reads as 0, which the field
        // cannot hold, so the first change is stored.
        if (value !=
            UserDefaults::standard().value(QString::fromLatin1(logMemoryPerRunKey)).toInt()) {
            UserDefaults::standard().setValue(QString::fromLatin1(logMemoryPerRunKey), value);
        }
    });
    showRunEndNotifications();
    // activated() reports only choices made by the user. currentIndexChanged() would also fire
    // from showRunEndNotifications() and write the default into an unset preference.
    connect(notificationsPopUp, &QComboBox::activated, this, [this](int index) {
        UserDefaults::standard().setValue(QString::fromLatin1(runEndNotificationsKey),
                                          notificationsPopUp->itemData(index));
    });
    // Follows the stored value, whoever changes it.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(runEndNotificationsKey)) {
            showRunEndNotifications();
        }
        if (key == QLatin1String(logMemoryPerRunKey)) {
            showLogMemoryPerRun();
        }
    });
}

void ScriptsPreferences::addLoginShellEnvironment(QVBoxLayout* layout) {
    loginShellBox = new QCheckBox(tr("Use my login shell's environment"), this);
    loginShellBox->setObjectName(QStringLiteral("loginShellEnvironmentCheckBox"));
    layout->addWidget(loginShellBox);
    loginShellStatus = new QLabel(this);
    loginShellStatus->setObjectName(QStringLiteral("loginShellEnvironmentStatus"));
    loginShellStatus->setWordWrap(true);
    loginShellStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(loginShellStatus);
    auto* hint = new QLabel(
        tr("Scripts started from the tray, the window, a hot key or \u201Ctarnwick run\u201D get "
           "the PATH and variables your login profile sets, as in a terminal. Read once, when "
           "Tarnwick starts or this is turned on. Without a running Tarnwick, \u201Ctarnwick "
           "run\u201D passes on the terminal's own environment."),
        this);
    hint->setWordWrap(true);
    hint->setEnabled(false);
    layout->addWidget(hint);
    new PreferenceCheckBoxBinding(loginShellBox,
                                  QString::fromLatin1(PreferenceKeys::useLoginShellEnvironment));
    // The callback uses this pane and its label, so the subscription is held in a member rather
    // than dropped at the end of the method.
    loginShellSubscription =
        LoginEnvironmentStatus::shared().subscribe([this](const LoginEnvironmentStatus& status) {
            const bool failed = status.state == LoginEnvironmentStatus::State::failed;
            // A copy of the label's palette is changed, so its other colours survive. The normal
            // colour comes from the pane, not the label, whose own may still be the red of an
            // earlier failure.
            QPalette palette = loginShellStatus->palette();
            palette.setColor(QPalette::WindowText,
                             failed ? QColor(0xc0, 0x1c, 0x28)
                                    : this->palette().color(QPalette::WindowText));
            loginShellStatus->setPalette(palette);
            loginShellStatus->setText(status.text);
            // An empty status takes no space; showing or hiding the line changes the pane's
            // height, and the window controller then fits the window again while this pane is
            // selected.
            loginShellStatus->setVisible(!status.text.isEmpty());
        });
}

void ScriptsPreferences::showRunEndNotifications() {
    // findData() compares the stored word with each item's data, not its label, and gives -1 when
    // none matches.
    const int index = notificationsPopUp->findData(
        UserDefaults::standard().stringValue(QString::fromLatin1(runEndNotificationsKey)));
    // Unset or unknown: the default, on failure.
    notificationsPopUp->setCurrentIndex(index >= 0 ? index : 0);
}

void ScriptsPreferences::showLogMemoryPerRun() {
    bool ok = false;
    // Read through text so that ok tells a number from anything else: "64" gives 64, while an
    // unset value, "abc" or "2048" leads to the default.
    const int stored = UserDefaults::standard()
                           .value(QString::fromLatin1(logMemoryPerRunKey))
                           .toString()
                           .toInt(&ok);
    // Unset or out of range: the default.
    const int value = ok && stored >= 1 && stored <= 1024 ? stored : defaultLogMemoryPerRun;
    // setValue() would otherwise emit valueChanged(), and the handler would store the default that
    // is only meant to be shown.
    const QSignalBlocker quiet(logMemoryField);
    logMemoryField->setValue(value);
}

// Used as the action's object name and data, by which the controller finds the item, so it is not
// translated.
QString ScriptsPreferences::toolbarItemIdentifier() const {
    return QStringLiteral("ScriptsPreference");
}

QIcon ScriptsPreferences::toolbarItemImage() const {
    return themedIcon(QStringLiteral("text-x-script"), QStringLiteral("scripts"));
}

QString ScriptsPreferences::toolbarItemLabel() const {
    return tr("Scripts");
}

void ScriptsPreferences::changeIncludeBuiltInScripts() {
    if (UserDefaults::standard().boolValue(QString::fromLatin1(includeBuiltInScriptsKey))) {
        // Loading again while the built-ins are still listed would list them twice.
        const ScriptList& scripts = store->scripts.value();
        // One built-in script in the list is enough to count as loaded; null entries are skipped.
        const bool listed = std::any_of(scripts.cbegin(), scripts.cend(),
                                        [](const ScriptPtr& s) { return s && s->builtIn(); });
        if (!listed) {
            store->loadBuiltInScripts();
        }
    } else {
        store->removeBuiltInScripts();
    }
}
