#pragma once

#include <QFrame>

class QLabel;

// A line across a window that tells why F1 opened no guide, with a close button. Hidden until
// told something.
class GuideNoticeLine : public QFrame {
    Q_OBJECT
public:
    explicit GuideNoticeLine(QWidget* parent = nullptr);

    void tell(const QString& message);
    void dismiss();
    // Makes the window as tall as its content now needs at its width (a dialog does not grow
    // for a line that wraps by itself).
    void growWindowToFit();
    // The text shown; empty while hidden.
    QString message() const;

signals:
    // Shown or hidden: windows that size themselves to their content make room for it.
    void visibilityChanged(bool visible);

private:
    QLabel* label = nullptr;
};
