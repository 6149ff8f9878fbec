#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>
#include <optional>

class GuideNoticeLine;
class QToolBar;
class QVBoxLayout;

// The settings window: an optional toolbar above a content view. Closing or Escape only hides
// it; its position and size are kept in the preferences under "PreferencesWindow".
class PreferencesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int initialWidth = 420;
    static constexpr int initialHeight = 300;
    static const char* const frameAutosaveName; // "PreferencesWindow"

    PreferencesWindow();
    ~PreferencesWindow() override;

    // The view that holds the shown pane.
    QWidget* contentView() const { return content; }

    // Installs the toolbar above the content (the window owns it); nullptr removes the current
    // one.
    void setToolbar(QToolBar* toolbar);
    QToolBar* toolbar() const { return bar; }

    // Height of everything above the content view (toolbar, its separator, a notice about
    // the user guide).
    int chromeHeight() const;

    // Tells why F1 opened no guide, above the pane.
    GuideNoticeLine* guideNotice() const { return notice; }

    // The frame saved under the autosave name, if any.
    static std::optional<QRect> savedFrame();
    // Writes the current geometry under the autosave name now.
    void saveFrame() const;

signals:
    // Something above the content view appeared or went: the window's height must follow.
    void chromeChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeInitially();

    QVBoxLayout* layout = nullptr;
    QToolBar* bar = nullptr;
    QWidget* separator = nullptr;
    GuideNoticeLine* notice = nullptr;
    QWidget* content = nullptr;
    QTimer saveTimer;
};
