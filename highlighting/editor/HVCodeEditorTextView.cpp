#include "HVCodeEditorTextView.h"

#include "HVCodeEditorSyntaxtHighlighter.h"
#include "HVFindBar.h"
#include "ThemeChoice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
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
    connect(document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) {
                if (loadingText || (highlighter && highlighter->isApplyingColours())) {
                    return;
                }
                followChange(position, removed, added);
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

} // namespace

QString HVCodeEditorTextView::string() const {
    syncLineEnds();
    return shadow;
}

QString HVCodeEditorTextView::exactString() const {
    syncLineEnds();
    if (specialLineEnds == 0) {
        return shadow; // every line end is a line feed: the same text
    }
    if (!cachedExactValid) {
        QString text;
        text.reserve(shadow.size() + specialLineEnds);
        qsizetype start = 0;
        qsizetype index = 0;
        for (qsizetype i = shadow.indexOf(QLatin1Char('\n')); i >= 0;
             i = shadow.indexOf(QLatin1Char('\n'), i + 1)) {
            text.append(QStringView(shadow).mid(start, i - start));
            text.append(index < lineEnds.size() ? lineEnds.at(index) : QStringLiteral("\n"));
            ++index;
            start = i + 1;
        }
        text.append(QStringView(shadow).mid(start));
        cachedExact = std::move(text);
        cachedExactValid = true;
    }
    return cachedExact;
}

QString HVCodeEditorTextView::documentText(int from, int to) const {
    QTextCursor range(document());
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    return range.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void HVCodeEditorTextView::followChange(int position, int removed, int added) {
    cachedExactValid = false;
    cachedExact = QString();
    if (!tracking) {
        // Nobody has set or read the whole text yet (the log viewer only appends): no copy of it
        // is kept until someone asks.
        lineEndsDirty = true;
        changeHint = 0;
        return;
    }
    if (lineEndsDirty) {
        changeHint = std::min(changeHint, position);
        return;
    }
    const int length = document()->characterCount() - 1;
    // The document sometimes reports more than the change (up to its whole text); the stretch
    // is then compared with what it was, below.
    if (position < 0 || removed < 0 || added < 0 || position + removed > shadow.size() ||
        position + added > length || shadow.size() - removed + added != length) {
        lineEndsDirty = true;
        changeHint = position;
        return;
    }
    replaceStretch(position, removed, documentText(position, position + added));
}

void HVCodeEditorTextView::replaceStretch(qsizetype at, qsizetype removed,
                                          const QString& inserted) const {
    const QStringView before = QStringView(shadow).mid(at, removed);
    const QStringView now(inserted);
    // Only what really changed: an inserted line end next to an equal one goes on the side of
    // the reported start.
    const qsizetype shortest = std::min(before.size(), now.size());
    qsizetype prefix = 0;
    while (prefix < shortest && before.at(prefix) == now.at(prefix)) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shortest - prefix &&
           before.at(before.size() - 1 - suffix) == now.at(now.size() - 1 - suffix)) {
        ++suffix;
    }
    const QChar separator = QLatin1Char('\n');
    const qsizetype gone = before.mid(prefix, before.size() - prefix - suffix).count(separator);
    const qsizetype come = now.mid(prefix, now.size() - prefix - suffix).count(separator);
    if (gone != 0 || come != 0) {
        // The line ends before the change: the document, whose text up to there is unchanged,
        // counts them (in its blocks) faster than the text would.
        const qsizetype first = document()->findBlock(static_cast<int>(at + prefix)).blockNumber();
        if (first < 0 || first + gone > lineEnds.size()) {
            // Never expected: start again from the document, every line end a line feed.
            shadow.replace(at, removed, inserted);
            lineEnds = QStringList(shadow.count(separator), QStringLiteral("\n"));
            specialLineEnds = 0;
            return;
        }
        const QStringList old = lineEnds.mid(first, gone);
        // A new line takes the end of the line it was split from, else of the line before it.
        QString neighbour = QStringLiteral("\n");
        if (first + gone < lineEnds.size()) {
            neighbour = lineEnds.at(first + gone);
        } else if (first > 0) {
            neighbour = lineEnds.at(first - 1);
        } else if (!old.isEmpty()) {
            neighbour = old.last();
        }
        for (const QString& end : old) {
            specialLineEnds -= end != QLatin1String("\n");
        }
        lineEnds.remove(first, gone);
        for (qsizetype i = 0; i < come; ++i) {
            const QString& end = i < old.size() ? old.at(i) : neighbour;
            specialLineEnds += end != QLatin1String("\n");
            lineEnds.insert(first + i, end);
        }
    }
    shadow.replace(at, removed, inserted);
}

void HVCodeEditorTextView::syncLineEnds() const {
    tracking = true;
    if (!lineEndsDirty) {
        return;
    }
    lineEndsDirty = false;
    const QString now =
        document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // The changed stretch: what both texts share at the start (not past the first change the
    // document reported) and at the end.
    const qsizetype shortest = std::min(shadow.size(), now.size());
    const qsizetype limit = std::clamp<qsizetype>(changeHint, 0, shortest);
    qsizetype prefix = 0;
    while (prefix < limit && shadow.at(prefix) == now.at(prefix)) {
        ++prefix;
    }
    qsizetype suffix = 0;
    while (suffix < shortest - prefix &&
           shadow.at(shadow.size() - 1 - suffix) == now.at(now.size() - 1 - suffix)) {
        ++suffix;
    }
    replaceStretch(prefix, shadow.size() - prefix - suffix,
                   now.mid(prefix, now.size() - prefix - suffix));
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
    // The text is known before the document's change notifications go out, so that whoever
    // reads it then (the highlighter) gets the new one.
    loadingText = true;
    tracking = true;
    lineEnds.clear();
    specialLineEnds = 0;
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            lineEnds.append(QStringLiteral("\r\n"));
            ++i;
        } else if (isSeparator(ch)) {
            lineEnds.append(QString(ch));
        } else {
            plain.append(ch);
            continue;
        }
        specialLineEnds += lineEnds.last() != QLatin1String("\n");
        plain.append(QLatin1Char('\n'));
    }
    shadow = std::move(plain);
    lineEndsDirty = false;
    cachedExact = text;
    cachedExactValid = true;
    // setPlainText starts a new undo history; the pass follows the change notification.
    setPlainText(text);
    loadingText = false;
    if (document()->characterCount() - 1 != shadow.size()) {
        // The document made something else of a character: follow the document from here on.
        shadow = document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        lineEnds = QStringList(shadow.count(QLatin1Char('\n')), QStringLiteral("\n"));
        specialLineEnds = 0;
        cachedExactValid = false;
    }
}

void HVCodeEditorTextView::replaceStringKeepingView(const QString& text) {
    // The cursor and the selection stay on the same lines and columns, as far as the new text
    // has them.
    const QTextCursor before = textCursor();
    const auto place = [this](int offset) {
        const QTextBlock block = document()->findBlock(offset);
        return std::pair<int, int>{block.blockNumber(), offset - block.position()};
    };
    const auto [anchorLine, anchorColumn] = place(before.anchor());
    const auto [line, column] = place(before.position());
    const int vertical = verticalScrollBar()->value();
    const int horizontal = horizontalScrollBar()->value();
    setString(text);
    const auto offset = [this](int lineNumber, int columnNumber) {
        QTextBlock block = document()->findBlockByNumber(lineNumber);
        if (!block.isValid()) {
            block = document()->lastBlock();
        }
        return block.position() + std::min(columnNumber, std::max(0, block.length() - 1));
    };
    QTextCursor cursor(document());
    cursor.setPosition(offset(anchorLine, anchorColumn));
    cursor.setPosition(offset(line, column), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    verticalScrollBar()->setValue(vertical);
    horizontalScrollBar()->setValue(horizontal);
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
