#pragma once

#include "ScriptExecutorManager.h"
#include "ScriptsManager.h"
#include "Subscription.h"

#include <QWidget>

class QLabel;
class QListWidget;
class QPushButton;

// A small window listing the library's scripts with a Start button: the application's window
// while the full main window is not wired in, so that the user is never without a way in.
class ScriptsWindow : public QWidget {
    Q_OBJECT
public:
    ScriptsWindow(ScriptsManager& scriptsManager, ScriptExecutorManager& executor,
                  QWidget* parent = nullptr);
    ~ScriptsWindow() override;

    QListWidget* list() const { return listWidget; }
    void startSelected();

private:
    void reload(const ScriptList& scripts);

    ScriptsManager& scriptsManager;
    ScriptExecutorManager& executor;
    QListWidget* listWidget = nullptr;
    QPushButton* startButton = nullptr;
    QLabel* emptyLabel = nullptr;
    Subscription subscription;
};
