#include "SaveLocationPanel.h"

#include "ContentPaneFactory.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace SaveLocationPanel {

namespace {

// The folder of the last save in this session.
QString& lastFolder() {
    static QString folder;
    return folder;
}

} // namespace

std::optional<QString> chooseSaveLocation(QWidget* parent, QWidget* accessory,
                                          const QString& suggestedName) {
    QFileDialog panel(parent);
    // Qt's own dialog: the platform's cannot show an accessory.
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setNameFilters({QFileDialog::tr("Shell scripts (*.sh *.command)")});
    panel.setDefaultSuffix(QStringLiteral("sh"));
    panel.setWindowTitle(QFileDialog::tr("Save script to"));
    panel.setLabelText(QFileDialog::FileName, QFileDialog::tr("Name:"));
    // Not the folder the program was started in.
    const QString folder = lastFolder();
    panel.setDirectory(!folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath());
    if (!suggestedName.isEmpty()) {
        panel.selectFile(suggestedName);
    }
    // Wide enough for the sizes and dates of the file list.
    panel.resize(760, 500);
    if (auto* grid = qobject_cast<QGridLayout*>(panel.layout())) {
        auto* message =
            new QLabel(QFileDialog::tr("Choose a folder and a name to save your script."), &panel);
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
        if (accessory) {
            ContentPaneFactory::attachToPanel(accessory, &panel);
            grid->addWidget(accessory, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    std::optional<QString> chosen;
    if (panel.exec() == QDialog::Accepted && !panel.selectedFiles().isEmpty()) {
        chosen = panel.selectedFiles().first();
        lastFolder() = QFileInfo(*chosen).absolutePath();
    }
    if (accessory) {
        // The caller owns the accessory and reads it after the dialog is gone.
        accessory->setParent(nullptr);
    }
    return chosen;
}

} // namespace SaveLocationPanel
