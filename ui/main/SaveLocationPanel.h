#pragma once

#include <QString>
#include <optional>

class QWidget;

// The modal dialog that asks where to save a script: ".sh" and ".command" files, folders can be
// created, the extension shown, with an optional accessory below the file browser.
namespace SaveLocationPanel {

// The chosen file, or nothing when the user cancels. The dialog opens in the folder chosen last
// (the home folder the first time) with `suggestedName` in its name field.
std::optional<QString> chooseSaveLocation(QWidget* parent, QWidget* accessory,
                                          const QString& suggestedName = {});

} // namespace SaveLocationPanel
