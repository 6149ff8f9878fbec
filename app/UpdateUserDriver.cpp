#include "UpdateUserDriver.h"

#include "AppActions.h"
#include "Updater.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocumentFragment>

UpdateUserDriver::UpdateUserDriver(Updater& updaterRef, QObject* parent)
    : QObject(parent), updater(updaterRef) {
    connect(&updater, &Updater::updateFound, this, &UpdateUserDriver::updateFound);
    connect(&updater, &Updater::noUpdateFound, this,
            [this](const QString& version, bool userInitiated) {
                if (!userInitiated) {
                    return;
                }
                auto* box = new QMessageBox(QMessageBox::Information, tr("You're up to date!"),
                                            upToDateText(version), QMessageBox::Ok);
                show(box, true);
            });
    connect(&updater, &Updater::checkFailed, this,
            [this](const QString& message, bool userInitiated) {
                if (!userInitiated) {
                    return; // logged by the updater; an automatic check does not interrupt the user
                }
                auto* box = new QMessageBox(QMessageBox::Warning, tr("Update Error!"),
                                            tr("Tarnwick could not check for updates.") +
                                                QStringLiteral("\n\n") + message,
                                            QMessageBox::Ok);
                show(box, true);
            });
}

UpdateUserDriver::~UpdateUserDriver() {
    delete dialog.data();
}

QString UpdateUserDriver::upToDateText(const QString& version) {
    return tr("Tarnwick %1 is currently the newest version available.").arg(version);
}

QString UpdateUserDriver::updateText(const AppcastItem& item, const QString& currentVersion) {
    return tr("Tarnwick %1 is now available; you have %2.")
        .arg(item.displayVersion(), currentVersion);
}

void UpdateUserDriver::show(QMessageBox* box, bool userInitiated) {
    delete dialog.data();
    dialog = box;
    box->setObjectName(QStringLiteral("updateDialog"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // What a scheduled check finds is told gently: the dialog does not take the keyboard from
    // whatever the user is typing into.
    box->setAttribute(Qt::WA_ShowWithoutActivating, !userInitiated);
    box->show();
    if (userInitiated) {
        box->raise();
        box->activateWindow();
    }
}

void UpdateUserDriver::updateFound(const AppcastItem& item, bool userInitiated) {
    auto* box =
        new QMessageBox(QMessageBox::Information, tr("A new version of Tarnwick is available!"),
                        updateText(item, updater.currentVersion()));
    // Release notes as plain text: a feed's HTML is not rendered.
    const QString notes =
        QTextDocumentFragment::fromHtml(item.releaseNotes).toPlainText().trimmed();
    if (!notes.isEmpty()) {
        box->setInformativeText(tr("Release notes:"));
        box->setDetailedText(notes);
    }
    const QUrl page = item.downloadPage();
    if (page.isValid()) {
        QPushButton* open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("openDownloadPage"));
        connect(open, &QPushButton::clicked, this, [page] { AppActions::openURL(page); });
    }
    box->addButton(tr("Remind Me Later"), QMessageBox::RejectRole);
    show(box, userInitiated);
}
