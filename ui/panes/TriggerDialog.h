#pragma once

#include "Trigger.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QStackedWidget;

// Adds or edits one trigger: its kind and the fields of that kind, "Catch up if missed" and
// "Also when Tarnwick is not running" for the timed ones. What cannot be used is said under
// the fields and OK stays disabled until it is mended.
class TriggerDialog : public QDialog {
    Q_OBJECT
public:
    // `outsideReason` non-empty: systemd cannot be used, the option is disabled and tells why.
    TriggerDialog(const Trigger& initial, const QString& outsideReason, QWidget* parent = nullptr);

    // The trigger as the fields say now.
    Trigger trigger() const;

    QComboBox* kindField() const { return kind; }
    QSpinBox* intervalField() const { return interval; }
    QComboBox* unitField() const { return unit; }
    QLineEdit* timeField() const { return time; }
    QCheckBox* weekdayField(int dayOfWeek) const { return days[dayOfWeek - 1]; }
    QLineEdit* pathField() const { return path; }
    QCheckBox* catchUpField() const { return catchUp; }
    QCheckBox* outsideField() const { return outside; }
    QLabel* message() const { return problem; }
    QDialogButtonBox* buttons() const { return buttonBox; }

private:
    void update();

    const Trigger original;
    QComboBox* kind;
    QStackedWidget* pages;
    QSpinBox* interval;
    QComboBox* unit;
    QLineEdit* time;
    QCheckBox* days[7];
    QLineEdit* path;
    QCheckBox* catchUp;
    QCheckBox* outside;
    QLabel* problem;
    QDialogButtonBox* buttonBox;
};
