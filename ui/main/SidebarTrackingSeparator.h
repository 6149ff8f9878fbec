#pragma once

#include <QPointer>
#include <QWidget>

// A toolbar separator that keeps its right edge over the sidebar's right edge, so that the
// items after it line up with the content pane: its width follows the sidebar's.
class SidebarTrackingSeparator : public QWidget {
    Q_OBJECT
public:
    explicit SidebarTrackingSeparator(QWidget* parent = nullptr);

    void setTrackedWidget(QWidget* sidebar);
    // Recomputes the width from the tracked widget's current place.
    void updateWidth();

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> tracked;
};
