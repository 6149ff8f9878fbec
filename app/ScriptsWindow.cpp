/*
 * Shows the library as a plain list and starts the chosen script. A library change rebuilds the
 * list through reload, and the Start button or activating a row leads to startSelected, which
 * hands the script at that row to the executor. Rows and library positions must therefore
 * correspond, which holds because reload adds one row per script in list order.
 */
#include "ScriptsWindow.h"

#include "AppLogger.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

ScriptsWindow::ScriptsWindow(ScriptsManager& manager, ScriptExecutorManager& executorRef,
                             QWidget* parent)
    : QWidget(parent), scriptsManager(manager), executor(executorRef) {
    setWindowTitle(QStringLiteral("Tarnwick"));
    setObjectName(QStringLiteral("scriptsWindow"));
    auto* layout = new QVBoxLayout(this);
    emptyLabel = new QLabel(tr("Your library has no scripts yet."), this);
    listWidget = new QListWidget(this);
    listWidget->setObjectName(QStringLiteral("scriptsList"));
    startButton = new QPushButton(tr("Start"), this);
    startButton->setObjectName(QStringLiteral("startButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(startButton);
    layout->addWidget(emptyLabel);
    layout->addWidget(listWidget);
    layout->addLayout(buttons);
    connect(startButton, &QPushButton::clicked, this, &ScriptsWindow::startSelected);
    connect(listWidget, &QListWidget::itemActivated, this, [this] { startSelected(); });
    resize(420, 360);
    // Subscribed last, since reload uses the label, list and button made above.
    subscription =
        scriptsManager.scripts.subscribe([this](const ScriptList& scripts) { reload(scripts); });
}

ScriptsWindow::~ScriptsWindow() = default;

void ScriptsWindow::reload(const ScriptList& scripts) {
    listWidget->clear();
    for (const ScriptPtr& script : scripts) {
        auto* item = new QListWidgetItem(script->name(), listWidget);
        item->setData(Qt::UserRole, script->id());
    }
    emptyLabel->setVisible(scripts.isEmpty());
    startButton->setEnabled(!scripts.isEmpty());
}

void ScriptsWindow::startSelected() {
    const int row = listWidget->currentRow();
    const ScriptList& scripts = scriptsManager.scripts.value();
    // Without a current row currentRow() is -1; the upper bound covers a row past the end of the
    // library.
    if (row < 0 || row >= scripts.size()) {
        return;
    }
    const ExecutionResult result = executor.startExecution(scripts.at(row));
    if (!result) {
        AppLogger::error(result.error(), "startSelected()", __LINE__);
    }
}
