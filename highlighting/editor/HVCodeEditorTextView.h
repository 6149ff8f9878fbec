#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <memory>

class HVCodeEditorSyntaxtHighlighter;
class HVFindBar;
class QMimeData;

// The plain-text code editor: "Monaco" 13 (any fixed-pitch font where Monaco is missing), plain
// text only from the clipboard and from drops, no automatic substitutions, undo, a find bar
// (Ctrl+F) and syntax highlighting through its own highlighter.
//
// The three highlighting properties start as off, "bash" and "": the highlighter itself starts
// enabled with "bash" and "solarized-dark", so a view that nobody configures still colours.
class HVCodeEditorTextView : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(bool isSyntaxHighlightEnabled READ isSyntaxHighlightEnabled WRITE
                   setSyntaxHighlightEnabled NOTIFY syntaxHighlightEnabledChanged)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY languageChanged)
    Q_PROPERTY(QString themeName READ themeName WRITE setThemeName NOTIFY themeNameChanged)
public:
    explicit HVCodeEditorTextView(QWidget* parent = nullptr);
    ~HVCodeEditorTextView() override;

    // The names of the bindable properties, in order.
    static QStringList exposedBindings();

    bool isSyntaxHighlightEnabled() const { return syntaxHighlightEnabled; }
    void setSyntaxHighlightEnabled(bool value);
    QString language() const { return languageValue; }
    void setLanguage(const QString& value);
    QString themeName() const { return themeNameValue; }
    void setThemeName(const QString& value);

    // Replaces the whole text and colours it at once.
    void setString(const QString& text);
    // The whole text; taken from the document once per change (the highlighter and the editor
    // pane both read it after every keystroke).
    QString string() const;

    void updateBackground();

    HVCodeEditorSyntaxtHighlighter* syntaxtHilighter() const { return highlighter.get(); }
    HVFindBar* findBar() const { return findBarValue; }

    // The fixed font of the editor.
    static QFont editorFont();

    // Ctrl+F: shows the find bar and focuses its field.
    void showFindBar();

signals:
    void syntaxHighlightEnabledChanged(bool value);
    void languageChanged(const QString& value);
    void themeNameChanged(const QString& value);
    // The editor lost the keyboard focus after its text was edited.
    void textDidEndEditing();
    // The text changed (an edit or a new whole text); colouring does not count.
    void stringChanged();

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setUpEditor();
    void resetFontAndColor();
    void placeFindBar();

    bool syntaxHighlightEnabled = false;
    QString languageValue = QStringLiteral("bash");
    QString themeNameValue;
    std::unique_ptr<HVCodeEditorSyntaxtHighlighter> highlighter;
    HVFindBar* findBarValue = nullptr;
    bool editedSinceFocus = false;
    mutable QString cachedString;
    mutable bool cachedStringValid = false;
};
