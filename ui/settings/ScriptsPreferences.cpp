#include "ScriptsPreferences.h"

#include "PreferenceCheckBoxBinding.h"
#include "ScriptsManager.h"
#include "UserDefaults.h"

#include <QCheckBox>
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
    layout->addStretch(1);

    new PreferenceCheckBoxBinding(builtInBox, QString::fromLatin1(includeBuiltInScriptsKey));
    new PreferenceCheckBoxBinding(categoriesBox, QString::fromLatin1(arrangeByCategoriesKey));
    connect(builtInBox, &QCheckBox::clicked, this,
            &ScriptsPreferences::changeIncludeBuiltInScripts);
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
