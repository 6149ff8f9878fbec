#pragma once

#include "ScriptsManager.h"
#include "Subscription.h"

#include <QWidget>
#include <functional>

class GuideNoticeLine;
class QLineEdit;
class QListView;
class QuickLauncherModel;
class RunStatistics;

// A frameless search box centred on the screen: typing filters the library (ScriptMatcher),
// Up and Down choose, Enter runs the choice, Ctrl+Enter opens it in the main window, Escape or
// another window taking the focus closes it.
class QuickLauncher : public QWidget {
    Q_OBJECT
public:
    QuickLauncher(ScriptsManager& scriptsManager, const RunStatistics& statistics,
                  std::function<QString(const QString& scriptId)> hotKeyText,
                  QWidget* parent = nullptr);
    ~QuickLauncher() override;

    std::function<void(const ScriptPtr&)> onRun;
    std::function<void(const ScriptPtr&)> onOpen;

    // Shows it empty, with the first row chosen, centred on the screen under the pointer, and
    // takes the focus.
    void present();

    QLineEdit* searchField() const { return field; }
    QListView* resultList() const { return list; }
    QuickLauncherModel* model() const { return rows; }
    GuideNoticeLine* guideNotice() const { return notice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void queryChanged(const QString& text);
    void moveSelection(int delta);
    void activate(bool openInMainWindow);

    ScriptsManager& store;
    QuickLauncherModel* rows = nullptr;
    QLineEdit* field = nullptr;
    QListView* list = nullptr;
    GuideNoticeLine* notice = nullptr;
    bool libraryChanged = true;
    Subscription librarySubscription;
};
