/*
 * Runs the modal dialog that picks the file for a script, opens the autostart folder, and builds
 * and opens mailto links. The folder and the mail link both leave through openURL, which prefers a
 * replaceable function, held in a static for the whole process, and otherwise uses
 * QDesktopServices. The dialog is built in makeSaveDialog and run in chooseSaveLocationWith, which
 * borrows the caller's accessory widget and detaches it again before the dialog is destroyed.
 */
#include "AppActions.h"

#include "AppLogger.h"
#include "AutoLaunch.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QUrlQuery>

namespace {

AppActions::URLOpener& urlOpener() {
    static AppActions::URLOpener opener;
    return opener;
}

QString localized(const char* text) {
    return QCoreApplication::translate("AppActions", text);
}

} // namespace

AppActions& AppActions::shared() {
    static AppActions instance;
    return instance;
}

// Takes effect for the whole process; an empty function makes openURL use the desktop's handler
// again.
void AppActions::setURLOpener(URLOpener opener) {
    urlOpener() = std::move(opener);
}

bool AppActions::openURL(const QUrl& url) {
    if (urlOpener()) {
        return urlOpener()(url);
    }
    return QDesktopServices::openUrl(url);
}

std::unique_ptr<QFileDialog>
AppActions::makeSaveDialog(QWidget* accessory, const PanelSetter& setPanel, QWidget* parent) {
    auto dialog = std::make_unique<QFileDialog>(parent);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog: the accessory goes into its layout, which a desktop's dialog would not
    // allow.
    dialog->setOption(QFileDialog::DontUseNativeDialog, true);
    dialog->setNameFilters({localized("Shell scripts (*.sh *.command)")});
    dialog->setDefaultSuffix(QStringLiteral("sh"));
    dialog->setWindowTitle(localized("Save script to"));
    dialog->setLabelText(QFileDialog::FileName, localized("Name:"));
    dialog->setLabelText(QFileDialog::Accept, localized("Save"));

    // The message, above the dialog's own controls.
    auto* grid = qobject_cast<QGridLayout*>(dialog->layout());
    auto* message =
        new QLabel(localized("Choose a folder and a name to save your script."), dialog.get());
    message->setObjectName(QStringLiteral("saveDialogMessage"));
    message->setWordWrap(true);
    if (accessory) {
        // From here the dialog owns the accessory and would delete it along with itself, so
        // whoever runs the dialog must detach the widget first.
        accessory->setParent(dialog.get());
        if (setPanel) {
            setPanel(dialog.get());
        }
    }
    if (grid) {
        // Move the dialog's rows down by one to make room for the message.
        QList<std::tuple<QLayoutItem*, int, int, int, int>> items;
        while (grid->count() > 0) {
            int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
            // The position is read before takeAt, since a taken item has none in the grid any
            // more. Index 0 is right each time because the remaining items move up.
            grid->getItemPosition(0, &row, &column, &rowSpan, &columnSpan);
            items.append({grid->takeAt(0), row, column, rowSpan, columnSpan});
        }
        int lastRow = 0;
        for (const auto& [item, row, column, rowSpan, columnSpan] : items) {
            grid->addItem(item, row + 1, column, rowSpan, columnSpan);
            // In the shifted numbering this is the item's last row: from row 3 with span 1 it
            // moves to row 4, and 3 + 1 = 4. The accessory then goes one row below the largest of
            // these.
            lastRow = std::max(lastRow, row + rowSpan);
        }
        grid->addWidget(message, 0, 0, 1, grid->columnCount());
        if (accessory) {
            grid->addWidget(accessory, lastRow + 1, 0, 1, grid->columnCount());
        }
    }
    return dialog;
}

std::optional<QString> AppActions::chooseSaveLocationWith(QWidget* accessory,
                                                          const PanelSetter& setPanel,
                                                          QWidget* parent) {
    auto dialog = makeSaveDialog(accessory, setPanel, parent);
    const int response = dialog->exec();
    std::optional<QString> chosen;
    if (response == QDialog::Accepted && !dialog->selectedFiles().isEmpty()) {
        QString file = dialog->selectedFiles().constFirst();
        // Only the two script types may be written.
        const QString suffix = QFileInfo(file).suffix();
        // The comparison is case-sensitive, and the ending is added, not replaced: "notes.txt"
        // becomes "notes.txt.sh" and "run.SH" becomes "run.SH.sh".
        if (suffix != QLatin1String("sh") && suffix != QLatin1String("command")) {
            file += QStringLiteral(".sh");
        }
        chosen = file;
    }
    if (accessory) {
        // The accessory belongs to the caller, who reads its state after the dialog.
        accessory->hide();
        // Must come before the return, where the dialog goes out of scope and deletes its
        // children.
        accessory->setParent(nullptr);
    }
    return chosen;
}

std::optional<QUrl> AppActions::openSystemPreferences(const QString& pane) {
    if (pane != QLatin1String("com.apple.preferences.users")) {
        return std::nullopt;
    }
    const QString folder = AutoLaunch::autostartDirectory();
    // Creates the folder when it does not exist yet, so that the file manager has something to
    // show.
    QDir().mkpath(folder);
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!openURL(url)) {
        AppLogger::error(QStringLiteral("openSystemPreferences(_:): unable to open ") + folder);
    }
    return url;
}

std::optional<QUrl> AppActions::mailURL(const QString& to, const QString& subject) {
    QUrl url(QStringLiteral("mailto:") + to, QUrl::StrictMode);
    // A "?" or "#" in the address would start a query or a fragment, so such an address is
    // refused.
    if (!url.isValid() || to.trimmed().isEmpty() || to.contains(QLatin1Char('?')) ||
        to.contains(QLatin1Char('#'))) {
        return std::nullopt;
    }
    if (!subject.isEmpty()) {
        QUrlQuery query;
        // Encoded in full so that "&", "+" and "=" stay part of the subject.
        query.addQueryItem(QStringLiteral("subject"),
                           QString::fromLatin1(QUrl::toPercentEncoding(subject)));
        // The subject "a&b" gives "subject=a%26b"; a bare "&" would split it into two items.
        url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    }
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

void AppActions::sendMail(const QString& to, const QString& subject) {
    const auto url = mailURL(to, subject);
    if (!url) {
        AppLogger::error(QStringLiteral("malformed url: ") +
                         (to.isEmpty() ? QStringLiteral("nil") : QStringLiteral("mailto:") + to));
        return;
    }
    openURL(*url);
}
