#include "ScriptsPreferences.h"

#include "PreferenceCheckBoxBinding.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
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
    layout->addStretch(1);

    new PreferenceCheckBoxBinding(builtInBox, QString::fromLatin1(includeBuiltInScriptsKey));
    new PreferenceCheckBoxBinding(categoriesBox, QString::fromLatin1(arrangeByCategoriesKey));
    connect(builtInBox, &QCheckBox::clicked, this,
            &ScriptsPreferences::changeIncludeBuiltInScripts);

    showRunEndNotifications();
    connect(notificationsPopUp, &QComboBox::activated, this, [this](int index) {
        UserDefaults::standard().setValue(QString::fromLatin1(runEndNotificationsKey),
                                          notificationsPopUp->itemData(index));
    });
    // Follows the stored value, whoever changes it.
    connect(&UserDefaults::standard(), &UserDefaults::changed, this, [this](const QString& key) {
        if (key == QLatin1String(runEndNotificationsKey)) {
            showRunEndNotifications();
        }
    });
}

void ScriptsPreferences::showRunEndNotifications() {
    const int index = notificationsPopUp->findData(
        UserDefaults::standard().stringValue(QString::fromLatin1(runEndNotificationsKey)));
    // Unset or unknown: the default, on failure.
    notificationsPopUp->setCurrentIndex(index >= 0 ? index : 0);
}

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
        const bool listed = std::any_of(scripts.cbegin(), scripts.cend(),
                                        [](const ScriptPtr& s) { return s && s->builtIn(); });
        if (!listed) {
            store->loadBuiltInScripts();
        }
    } else {
        store->removeBuiltInScripts();
    }
}
