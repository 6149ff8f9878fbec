#include "HVCodeEditorTextView.h"

#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVFindBar.h"
#include "ThemeChoice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QTextDocumentFragment>

HVCodeEditorTextView::HVCodeEditorTextView(QWidget* parent) : QPlainTextEdit(parent) {
    setUpEditor();
}

HVCodeEditorTextView::~HVCodeEditorTextView() {
    // The highlighter goes first: it refers to this view and its document.
    highlighter.reset();
}

QStringList HVCodeEditorTextView::exposedBindings() {
    return {QStringLiteral("isSyntaxHighlightEnabled"), QStringLiteral("language"),
            QStringLiteral("themeName")};
}

QFont HVCodeEditorTextView::editorFont() {
    // The same font the highlighter's colours carry, so that colouring never changes the
    // metrics; where Monaco is not installed the fixed-pitch hint makes fontconfig choose the
    // system's monospace font.
    QFont font(QStringLiteral("Monaco"));
    font.setPointSizeF(13.0);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

void HVCodeEditorTextView::setUpEditor() {
    setObjectName(QStringLiteral("codeEditor"));
    // Plain text in the fixed font, in the standard text colour.
    document()->setDefaultFont(editorFont());
    setFont(editorFont());
    setReadOnly(false);
    setTextInteractionFlags(Qt::TextEditorInteraction);
    setUndoRedoEnabled(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabStopDistance(QFontMetricsF(editorFont()).horizontalAdvance(QLatin1Char(' ')) * 4);
    // No automatic substitutions exist in this view: quotes, dashes, links and spelling stay
    // as typed.
    setAcceptDrops(true);

    auto* bar = new HVFindBar(this, this);
    findBarValue = bar;
    connect(bar, &HVFindBar::visibilityChanged, this, [this](bool visible) {
        setViewportMargins(0, visible ? findBarValue->sizeHint().height() : 0, 0, 0);
        placeFindBar();
    });

    // Connected before the highlighter, so that it reads the new text.
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        cachedStringValid = false;
        cachedString = QString();
    });
    highlighter = std::make_unique<HVCodeEditorSyntaxtHighlighter>(this);
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!highlighter || !highlighter->isApplyingColours()) {
            editedSinceFocus = true;
            emit stringChanged();
        }
    });
    updateBackground();
}

QString HVCodeEditorTextView::string() const {
    if (!cachedStringValid) {
        cachedString = toPlainText();
        cachedStringValid = true;
    }
    return cachedString;
}

void HVCodeEditorTextView::setSyntaxHighlightEnabled(bool value) {
    const bool changed = syntaxHighlightEnabled != value;
    syntaxHighlightEnabled = value;
    highlighter->enabled = value;
    // Clears the colouring; when highlighting stays on, the pass below replaces it anyway.
    if (!value || changed) {
        resetFontAndColor();
    }
    updateBackground();
    highlighter->highlight();
    viewport()->update();
    if (changed) {
        emit syntaxHighlightEnabledChanged(value);
    }
}

void HVCodeEditorTextView::setLanguage(const QString& value) {
    const bool changed = languageValue != value;
    languageValue = value;
    highlighter->language = value;
    highlighter->highlight();
    if (changed) {
        emit languageChanged(value);
    }
}

void HVCodeEditorTextView::setThemeName(const QString& value) {
    const bool changed = themeNameValue != value;
    themeNameValue = value;
    highlighter->themeName = ThemeChoice::effectiveThemeName(value, palette());
    highlighter->loadTheme();
    highlighter->highlight();
    updateBackground();
    if (changed) {
        emit themeNameChanged(value);
    }
}

void HVCodeEditorTextView::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    // Without a chosen theme the colours follow the desktop's light or dark palette.
    const bool paletteChanged =
        event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange;
    if (paletteChanged && themeNameValue.isEmpty() &&
        highlighter->themeName != ThemeChoice::automaticThemeName(palette())) {
        setThemeName(themeNameValue);
    }
}

void HVCodeEditorTextView::setString(const QString& text) {
    // setPlainText starts a new undo history; the pass follows the change notification.
    setPlainText(text);
}

void HVCodeEditorTextView::resetFontAndColor() {
    document()->setDefaultFont(editorFont());
    highlighter->clearColours();
}

void HVCodeEditorTextView::updateBackground() {
    // Only the theme's background is set here; every other role follows the desktop's palette.
    QPalette palette;
    const ThemeAttributes& theme = highlighter->themeAttributes();
    if (syntaxHighlightEnabled && theme.backgroundColor) {
        const QColor color = theme.backgroundColor->toQColor();
        if (color.isValid()) {
            palette.setColor(QPalette::Base, color);
        }
    }
    setPalette(palette);
    viewport()->update();
}

bool HVCodeEditorTextView::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasText() || source->hasHtml();
}

void HVCodeEditorTextView::insertFromMimeData(const QMimeData* source) {
    // Only the characters: rich text loses its fonts and colours.
    QString text;
    if (source->hasText()) {
        text = source->text();
    } else if (source->hasHtml()) {
        text = QTextDocumentFragment::fromHtml(source->html()).toPlainText();
    } else {
        return;
    }
    textCursor().insertText(text);
    ensureCursorVisible();
}

QMimeData* HVCodeEditorTextView::createMimeDataFromSelection() const {
    auto* data = new QMimeData; // the caller (the clipboard or the drag) owns it
    data->setText(textCursor()
                      .selectedText()
                      .replace(QChar::ParagraphSeparator, QLatin1Char('\n'))
                      .replace(QChar::LineSeparator, QLatin1Char('\n')));
    return data;
}

void HVCodeEditorTextView::showFindBar() {
    findBarValue->open();
    setViewportMargins(0, findBarValue->sizeHint().height(), 0, 0);
    placeFindBar();
}

void HVCodeEditorTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Find)) {
        showFindBar();
        return;
    }
    if (event->matches(QKeySequence::FindNext) && !findBarValue->searchField()->text().isEmpty()) {
        findBarValue->findNext();
        return;
    }
    if (event->matches(QKeySequence::FindPrevious) &&
        !findBarValue->searchField()->text().isEmpty()) {
        findBarValue->findPrevious();
        return;
    }
    if (event->key() == Qt::Key_Escape && findBarValue->isVisible()) {
        findBarValue->close();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void HVCodeEditorTextView::focusInEvent(QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason) {
        editedSinceFocus = false;
    }
    QPlainTextEdit::focusInEvent(event);
}

void HVCodeEditorTextView::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // A context menu takes the focus only for a moment: editing goes on.
    if (event->reason() == Qt::PopupFocusReason) {
        return;
    }
    if (editedSinceFocus) {
        editedSinceFocus = false;
        emit textDidEndEditing();
    }
}

void HVCodeEditorTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    placeFindBar();
}

void HVCodeEditorTextView::placeFindBar() {
    if (!findBarValue) {
        return;
    }
    const QRect area = contentsRect();
    findBarValue->setGeometry(area.left(), area.top(), area.width(),
                              findBarValue->sizeHint().height());
}
