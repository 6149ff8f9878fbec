#pragma once

#include "Trigger.h"
#include "TriggerDialog.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;

// The triggers of one script in the "Run options" section: a list with each one's next time
// ("Daily at 23:00 · next: today 23:00"), and Add…, Edit… and Remove. A change is told with the
// whole new list; the section stores it.
class TriggersEditor : public QWidget {
    Q_OBJECT
public:
    explicit TriggersEditor(QString scriptId, QWidget* parent = nullptr);

    void setTriggers(std::vector<Trigger> value);
    const std::vector<Trigger>& triggers() const { return current; }

    QListWidget* list() const { return listWidget; }
    QPushButton* addButton() const { return add; }
    QPushButton* editButton() const { return edit; }
    QPushButton* removeButton() const { return remove; }
    QLabel* problemLabel() const { return problem; }
    // The dialog open now (none: closed).
    TriggerDialog* dialog() const { return openDialog; }

    // "Daily at 23:00 · next: today 23:00 · catch up", as the list shows it.
    QString rowText(size_t index) const;

signals:
    void triggersChanged(const std::vector<Trigger>& triggers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void fitHeight();
    void openEditor(int row);

    const QString id;
    std::vector<Trigger> current;
    QListWidget* listWidget;
    QPushButton* add;
    QPushButton* edit;
    QPushButton* remove;
    QLabel* problem;
    QPointer<TriggerDialog> openDialog;
};
