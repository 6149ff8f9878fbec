#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QWidget>

class QCheckBox;

// The save dialog's accessory: one check box that decides whether the written file is made
// executable. The check box and `hasExecutionRights` follow each other both ways.
//
// Use: create it (the flag starts false), set `panel` to the dialog that shows it, put the widget
// into the dialog, run the dialog, then read `hasExecutionRights`.
class SaveOptionsViewController : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool hasExecutionRights READ hasExecutionRights WRITE setHasExecutionRights NOTIFY
                   hasExecutionRightsChanged)
public:
    explicit SaveOptionsViewController(QWidget* parent = nullptr);
    ~SaveOptionsViewController() override;

    bool hasExecutionRights() const { return executionRights; }
    void setHasExecutionRights(bool value);

    // The save dialog that shows the accessory; held weakly.
    QFileDialog* panel() const { return panelValue; }
    void setPanel(QFileDialog* panel) { panelValue = panel; }

    QCheckBox* executionRightButton() const { return executionRightButtonValue; }

signals:
    void hasExecutionRightsChanged(bool value);

private:
    QCheckBox* executionRightButtonValue = nullptr;
    bool executionRights = false;
    QPointer<QFileDialog> panelValue;
};
