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
    // The whole text as the document holds it: one '\n' per line end, so that offsets are
    // document positions (what the highlighter needs). Taken once per change.
    QString string() const;
    // The text exactly as it was set, with the user's edits: every character and every line end
    // (LF, CRLF, CR, U+2029) as it was; a line added takes the line end of its neighbours.
    QString exactString() const;
    // Replaces the whole text (a new version from elsewhere), keeping the cursor, the selection
    // and the scroll position as far as the new text allows.
    void replaceStringKeepingView(const QString& text);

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

    // Line ends: the document keeps one separator per line end, whatever it was, so the ends are
    // kept here, one per separator, and carried through each change the document reports.
    // `shadow` is the document's text with a line feed per separator (what string() answers).
    void followChange(int position, int removed, int added);
    void replaceStretch(qsizetype at, qsizetype removed, const QString& inserted) const;
    void syncLineEnds() const;
    QString documentText(int from, int to) const;
    mutable QString shadow;
    mutable QStringList lineEnds;
    // How many of them are not a line feed: none, and exactString() is string().
    mutable qsizetype specialLineEnds = 0;
    mutable bool lineEndsDirty = false;
    // Whether the text is followed at all: from the first setString() or read of the text.
    mutable bool tracking = false;
    mutable int changeHint = 0;
    mutable QString cachedExact;
    mutable bool cachedExactValid = false;
    bool loadingText = false;
};
