#pragma once

#include <QFrame>
#include <QPointer>
#include <QTextDocument>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The code editor's inline find bar: a search field, find next and previous (wrapping around),
// match case; Return finds the next match, Shift+Return the previous one, Escape closes the bar
// and gives the focus back to the editor.
class HVFindBar : public QFrame {
    Q_OBJECT
public:
    explicit HVFindBar(QPlainTextEdit* editor, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return field; }
    QCheckBox* matchCaseBox() const { return matchCase; }
    QLabel* statusLabel() const { return status; }

    // Shows the bar and focuses its field (with the editor's selection as the search text when
    // it is on one line).
    void open();
    void close();

    // Selects the next (or previous) match; false when there is none.
    bool findNext();
    bool findPrevious();

signals:
    void visibilityChanged(bool visible);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool find(bool backward);
    // The bar lies inside the editor but looks like the rest of the window: the application's
    // palette and font, not the theme's background and the editor's fixed font.
    void useApplicationLook();

    QPointer<QPlainTextEdit> editor;
    QLineEdit* field = nullptr;
    QCheckBox* matchCase = nullptr;
    QToolButton* previousButton = nullptr;
    QToolButton* nextButton = nullptr;
    QToolButton* closeButton = nullptr;
    QLabel* status = nullptr;
};
