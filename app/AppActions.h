#pragma once

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QWidget;

// Application-wide actions that hand work to the desktop: the save dialog, the system settings
// and a new e-mail message. No state.
class AppActions {
public:
    static AppActions& shared();

    // Asks where to save a script: a modal save dialog for "sh" and "command" files. The
    // accessory (the save options view) is placed below the dialog's own controls and gets the
    // dialog through its `panel` property when it has one. Answers the chosen file, or none when
    // the user cancels.
    // An accessory is any widget with `setPanel(QFileDialog*)` (the save options view).
    template <typename Accessory>
    std::optional<QString> chooseSaveLocation(Accessory* accessory, QWidget* parent = nullptr) {
        return chooseSaveLocationWith(
            accessory, [accessory](QFileDialog* panel) { accessory->setPanel(panel); }, parent);
    }
    std::optional<QString> chooseSaveLocation() {
        return chooseSaveLocationWith(nullptr, {}, nullptr);
    }

    using PanelSetter = std::function<void(QFileDialog* panel)>;
    std::optional<QString> chooseSaveLocationWith(QWidget* accessory, const PanelSetter& setPanel,
                                                  QWidget* parent);
    // The dialog that `chooseSaveLocation` runs, configured but not shown (tests look at it).
    static std::unique_ptr<QFileDialog>
    makeSaveDialog(QWidget* accessory, const PanelSetter& setPanel, QWidget* parent);

    // Desktops have no system settings location for a pane: the login-items pane
    // ("com.apple.preferences.users") opens the autostart folder in the file manager; any other
    // pane does nothing. Answers the location opened, if any.
    static std::optional<QUrl> openSystemPreferences(const QString& pane);

    // Opens a new message in the user's mail application; a location that cannot be formed is
    // logged as "malformed url: ..." and nothing opens.
    static void sendMail(const QString& to, const QString& subject);
    // The location that `sendMail` opens; none when it cannot be formed.
    static std::optional<QUrl> mailURL(const QString& to, const QString& subject);

    // Opens a location with the desktop's handler (QDesktopServices by default; tests replace it).
    using URLOpener = std::function<bool(const QUrl&)>;
    static void setURLOpener(URLOpener opener);
    static bool openURL(const QUrl& url);
};
