/*
 * Shows the updater's results as non-modal message boxes. The constructor subscribes to three
 * outcomes of a check; their handlers build a box and hand it to show(), which keeps one dialog at
 * a time by deleting the previous one. A new version is announced after automatic checks too,
 * while the other two outcomes stay silent unless the user asked. Release notes pass through
 * releaseNotesText() and are escaped before display.
 */
#include "UpdateUserDriver.h"

#include "AppActions.h"
#include "Updater.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>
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

// The boxes have no parent, so one that is still open is deleted here. The QPointer is null once a
// box is gone, and deleting null does nothing.
UpdateUserDriver::~UpdateUserDriver() {
    delete dialog.data();
}

QString UpdateUserDriver::upToDateText(const QString& version) {
    return tr("Tarnwick %1 is currently the newest version available.").arg(version);
}

QString UpdateUserDriver::releaseNotesText(const AppcastItem& item) {
    // A feed's HTML is not rendered: its text only, list items marked.
    QString html = item.releaseNotes;
    // The bullet goes in before the conversion, because plain text loses the list markup: an item
    // "Faster start" comes out as "• Faster start".
    html.replace(QStringLiteral("<li>"), QStringLiteral("<li>• "), Qt::CaseInsensitive);
    QString text = QTextDocumentFragment::fromHtml(html).toPlainText().trimmed();
    text.replace(QChar::Nbsp, QLatin1Char(' '));
    return text;
}

QString UpdateUserDriver::updateText(const AppcastItem& item, const QString& currentVersion) {
    // Both values go in through one arg() call, so a percent sequence in the first is not taken
    // for a placeholder.
    return tr("Tarnwick %1 is now available; you have %2.")
        .arg(item.displayVersion(), currentVersion);
}

// Takes ownership of the box, which must be on the heap: it is deleted when closed, by the next
// show() or by the destructor, whichever comes first.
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
        new QMessageBox(QMessageBox::Information, tr("Software Update"),
                        tr("A new version of Tarnwick is available!") + QStringLiteral("\n\n") +
                            updateText(item, updater.currentVersion()));
    box->setTextFormat(Qt::PlainText);
    const QString notes = releaseNotesText(item);
    if (!notes.isEmpty()) {
        // Shown at once; very long notes are cut in the dialog and kept whole in its details.
        QString shown = notes;
        const QStringList lines = notes.split(QLatin1Char('\n'));
        // Cut by lines first, then by characters: 20 short lines keep 15, while 3 lines of 600
        // characters keep 1200 characters in all. The ellipsis comes on top of that limit.
        if (lines.size() > maximumNotesLines || notes.size() > maximumNotesLength) {
            shown =
                lines.mid(0, maximumNotesLines).join(QLatin1Char('\n')).left(maximumNotesLength);
            shown += QStringLiteral("\n…");
            box->setDetailedText(notes);
        }
        // Escaped: whatever the feed says is shown as text, never as markup.
        box->setInformativeText(Qt::convertFromPlainText(
            tr("Release notes:") + QStringLiteral("\n") + shown, Qt::WhiteSpaceNormal));
    }
    const QUrl page = item.downloadPage();
    // Without a valid page only the reminder button is offered. The page is copied into the lambda
    // because the click comes after this call has returned.
    if (page.isValid()) {
        QPushButton* open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        open->setObjectName(QStringLiteral("openDownloadPage"));
        connect(open, &QPushButton::clicked, this, [page] { AppActions::openURL(page); });
    }
    box->addButton(tr("Remind Me Later"), QMessageBox::RejectRole);
    show(box, userInitiated);
}
