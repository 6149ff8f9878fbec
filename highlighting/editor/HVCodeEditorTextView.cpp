#include "HVCodeEditorTextView.h"

#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVFindBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <algorithm>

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

    // Connected before the highlighter, so that it reads the new text. Colouring changes no
    // character.
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int) {
        if (loadingText || (highlighter && highlighter->isApplyingColours())) {
            return;
        }
        changeHint = lineEndsDirty ? std::min(changeHint, position) : position;
        lineEndsDirty = true;
        cachedStringValid = false;
        cachedString = QString();
        cachedExactValid = false;
        cachedExact = QString();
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

namespace {

bool isSeparator(QChar ch) {
    // What the document makes a block separator of, besides a CR LF pair.
    return ch == u'\n' || ch == u'\r' || ch == QChar::ParagraphSeparator || ch == u'\xFDD0' ||
           ch == u'\xFDD1';
}

// The line ends of `text`, in order, as the document splits it.
QStringList lineEndsOf(const QString& text) {
    QStringList ends;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            ends.append(QStringLiteral("\r\n"));
            ++i;
        } else if (isSeparator(ch)) {
            ends.append(QString(ch));
        }
    }
    return ends;
}

} // namespace

QString HVCodeEditorTextView::string() const {
    if (!cachedStringValid) {
        syncLineEnds();
        cachedString = rawShadow;
        cachedString.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        cachedStringValid = true;
    }
    return cachedString;
}

QString HVCodeEditorTextView::exactString() const {
    if (!cachedExactValid) {
        syncLineEnds();
        QString text;
        text.reserve(rawShadow.size() + lineEnds.size());
        qsizetype start = 0;
        qsizetype index = 0;
        for (qsizetype i = 0; i < rawShadow.size(); ++i) {
            if (rawShadow.at(i) == QChar::ParagraphSeparator) {
                text.append(QStringView(rawShadow).mid(start, i - start));
                text.append(index < lineEnds.size() ? lineEnds.at(index) : QStringLiteral("\n"));
                ++index;
                start = i + 1;
            }
        }
        text.append(QStringView(rawShadow).mid(start));
        cachedExact = std::move(text);
        cachedExactValid = true;
    }
    return cachedExact;
}

void HVCodeEditorTextView::syncLineEnds() const {
    if (!lineEndsDirty) {
        return;
    }
    lineEndsDirty = false;
    const QString now = document()->toRawText();
    const QString& before = rawShadow;
    // The changed stretch: what both texts share at the start (not past the first change the
    // document reported, which places an inserted line end on the right side of an equal one)
    // and at the end.
    const qsizetype shortest = std::min(before.size(), now.size());
    qsizetype prefix = 0;
    const qsizetype prefixLimit = std::min<qsizetype>(shortest, std::max(0, changeHint));
    while (prefix < prefixLimit && before.at(prefix) == now.at(prefix)) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shortest - prefix &&
           before.at(before.size() - 1 - suffix) == now.at(now.size() - 1 - suffix)) {
        ++suffix;
    }
    const QChar separator = QChar::ParagraphSeparator;
    const qsizetype first = QStringView(before).left(prefix).count(separator);
    const qsizetype removed =
        QStringView(before).mid(prefix, before.size() - prefix - suffix).count(separator);
    const qsizetype added =
        QStringView(now).mid(prefix, now.size() - prefix - suffix).count(separator);
    if (first + removed > lineEnds.size()) {
        // Never expected; the ends no longer match the document, so start again from it.
        lineEnds = QStringList(now.count(separator), QStringLiteral("\n"));
        rawShadow = now;
        return;
    }
    const QStringList old = lineEnds.mid(first, removed);
    // A new line takes the end of the line it was split from, else of the line before it.
    QString neighbour = QStringLiteral("\n");
    if (first + removed < lineEnds.size()) {
        neighbour = lineEnds.at(first + removed);
    } else if (first > 0) {
        neighbour = lineEnds.at(first - 1);
    } else if (!old.isEmpty()) {
        neighbour = old.last();
    }
    QStringList replacement;
    for (qsizetype i = 0; i < added; ++i) {
        replacement.append(i < old.size() ? old.at(i) : neighbour);
    }
    lineEnds.remove(first, removed);
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        lineEnds.insert(first + i, replacement.at(i));
    }
    rawShadow = now;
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
    highlighter->themeName = value;
    highlighter->loadTheme();
    highlighter->highlight();
    updateBackground();
    if (changed) {
        emit themeNameChanged(value);
    }
}

void HVCodeEditorTextView::setString(const QString& text) {
    // The text is known before the document's change notifications go out, so that whoever
    // reads it then (the highlighter) gets the new one.
    loadingText = true;
    lineEnds = lineEndsOf(text);
    lineEndsDirty = false;
    cachedExact = text;
    cachedExactValid = true;
    {
        // The document's form of it: one separator per line end.
        QString raw;
        raw.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
                raw.append(QChar::ParagraphSeparator);
                ++i;
            } else {
                raw.append(isSeparator(ch) ? QChar::ParagraphSeparator : ch);
            }
        }
        rawShadow = std::move(raw);
    }
    cachedString = rawShadow;
    cachedString.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    cachedStringValid = true;
    // setPlainText starts a new undo history; the pass follows the change notification.
    setPlainText(text);
    loadingText = false;
    if (document()->toRawText() != rawShadow) {
        // The document made something else of a character: follow the document from here on.
        rawShadow = document()->toRawText();
        lineEnds = QStringList(rawShadow.count(QChar::ParagraphSeparator), QStringLiteral("\n"));
        cachedStringValid = false;
        cachedExactValid = false;
    }
}

void HVCodeEditorTextView::replaceStringKeepingView(const QString& text) {
    const QTextCursor before = textCursor();
    const int anchor = before.anchor();
    const int position = before.position();
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    setString(text);
    const int end = std::max(0, document()->characterCount() - 1);
    QTextCursor cursor(document());
    cursor.setPosition(std::min(anchor, end));
    cursor.setPosition(std::min(position, end), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
}

void HVCodeEditorTextView::resetFontAndColor() {
    document()->setDefaultFont(editorFont());
    highlighter->clearColours();
}

void HVCodeEditorTextView::updateBackground() {
    QPalette palette = QApplication::palette(this);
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
    // Shift+Return would put a U+2028 line separator into the script: it makes a new line too.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() & Qt::ShiftModifier) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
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
