/*
 * Asks a question and turns the answer into a button index, either through an installed responder
 * or through a QMessageBox. The responder is consulted first, so while one is set no dialog is
 * built and its answer is returned unchecked.
 */
#include "PaneAlert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Constructed on first use, so setResponder works even when called during static initialization.
PaneAlert::Responder& responder() {
    static PaneAlert::Responder instance;
    return instance;
}

} // namespace

void PaneAlert::setResponder(Responder value) {
    responder() = std::move(value);
}

int PaneAlert::runModal(QWidget* parent) const {
    if (responder()) {
        return responder()(*this);
    }
    QMessageBox box(parent);
    switch (style) {
    case Style::informational:
        box.setIcon(QMessageBox::Information);
        break;
    case Style::warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Style::critical:
        box.setIcon(QMessageBox::Critical);
        break;
    }
    box.setText(messageText);
    box.setInformativeText(informativeText);
    QList<QAbstractButton*> made;
    for (const QString& title : buttons) {
        const bool isCancel =
            title == QMessageBox::tr("Cancel") || title == QStringLiteral("Cancel");
        QPushButton* button =
            box.addButton(title, isCancel ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
        made.append(button);
        if (isCancel) {
            box.setEscapeButton(button);
        }
    }
    if (!made.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(made.first()));
    }
    box.exec();
    // For buttons "Delete" and "Cancel" this gives 0 or 1; a clicked button that is not in the
    // list, or none, gives -1.
    return static_cast<int>(made.indexOf(box.clickedButton()));
}
