/*
 * Keeps a check box and a flag equal by signals in both directions. A click reaches the setter
 * through toggled, and a call to the setter reaches the box through the change signal; the flag is
 * what the dialog's caller reads.
 */
#include "SaveOptionsViewController.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QVBoxLayout>

SaveOptionsViewController::SaveOptionsViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SaveOptionsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    auto* box = new QCheckBox(tr("Make the file executable"), this);
    box->setObjectName(QStringLiteral("executionRightButton"));
    box->setToolTip(tr("Adds execute permission for the owner, the group and others"));
    layout->addWidget(box);
    executionRightButtonValue = box;

    // The box and the flag follow each other.
    box->setChecked(executionRights);
    connect(box, &QCheckBox::toggled, this, &SaveOptionsViewController::setHasExecutionRights);
    connect(this, &SaveOptionsViewController::hasExecutionRightsChanged, box, [box](bool value) {
        if (box->isChecked() != value) {
            box->setChecked(value);
        }
    });
}

SaveOptionsViewController::~SaveOptionsViewController() = default;

void SaveOptionsViewController::setHasExecutionRights(bool value) {
    // Stops the round trip: setting the flag ticks the box, whose toggled signal calls back here
    // with the value already stored.
    if (executionRights == value) {
        return;
    }
    executionRights = value;
    emit hasExecutionRightsChanged(value);
}
