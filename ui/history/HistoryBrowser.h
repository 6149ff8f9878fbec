#pragma once

#include "RunSummary.h"

#include <QWidget>
#include <functional>

class HistoryBrowserModel;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeView;
class RunHistory;

// The window with every recorded run ("Show All…" under the sidebar's History rows): a list,
// newest first, narrowed by the script's name, the outcome and the date, read a page at a time
// as it is scrolled. Enter or a double click on a run shows it in the main window.
class HistoryBrowser : public QWidget {
    Q_OBJECT
public:
    explicit HistoryBrowser(RunHistory* history, QWidget* parent = nullptr);

    // Called with the run chosen (Enter, double click).
    void setRunChosen(std::function<void(const RunSummary&)> chosen) {
        onChosen = std::move(chosen);
    }
    // Reads the history again (it is read when the window is made and after each new run).
    void reload();
    bool isLoaded() const { return loaded; }

    HistoryBrowserModel* model() const { return rows; }
    QTreeView* listView() const { return list; }
    QLineEdit* textField() const { return text; }
    QComboBox* outcomeChoice() const { return outcome; }
    QComboBox* periodChoice() const { return period; }
    QLabel* countLabel() const { return count; }

signals:
    void reloaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyQuery();
    void updateCount();
    void choose(const QModelIndex& index);

    RunHistory* history;
    HistoryBrowserModel* rows = nullptr;
    QTreeView* list = nullptr;
    QLineEdit* text = nullptr;
    QComboBox* outcome = nullptr;
    QComboBox* period = nullptr;
    QLabel* count = nullptr;
    QString loadError;
    bool loaded = false;
    std::function<void(const RunSummary&)> onChosen;
};
