#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

// A bar across a pane that tells the user something about what the pane shows, with up to two
// actions ("Reload", "Keep mine") and a close button. Hidden until shown with a message.
class PaneNoticeBar : public QFrame {
    Q_OBJECT
public:
    explicit PaneNoticeBar(QWidget* parent = nullptr);

    // Shows `message` with the actions whose titles are not empty.
    void showNotice(const QString& message, const QString& firstAction = QString(),
                    const QString& secondAction = QString());
    void dismiss();

    QString message() const;
    QPushButton* firstButton() const { return first; }
    QPushButton* secondButton() const { return second; }

signals:
    void firstActionTriggered();
    void secondActionTriggered();

private:
    QLabel* label = nullptr;
    QPushButton* first = nullptr;
    QPushButton* second = nullptr;
    QPushButton* close = nullptr;
};
