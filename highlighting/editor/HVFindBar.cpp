/*
 * Builds a search strip for a plain-text editor and runs its searches through the editor's own
 * document and cursor. Buttons and keys lead to one shared search routine, which selects the match
 * in the editor, so the editor's cursor is the only record of where the search stands. Opening and
 * closing move the keyboard focus between the search field and the editor, and report a change of
 * visibility by signal so that the owner can make room for the strip.
 */
#include "HVFindBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>
#include <QToolButton>

namespace {

// A null icon means the desktop's icon theme lacks the name; the style's standard pixmap then
// keeps the button from being blank.
QIcon themedIcon(const QString& name, QStyle* style, QStyle::StandardPixmap fallback) {
    QIcon icon = QIcon::fromTheme(name);
    return icon.isNull() ? style->standardIcon(fallback) : icon;
}

} // namespace

HVFindBar::HVFindBar(QPlainTextEdit* editor, QWidget* parent) : QFrame(parent), editor(editor) {
    setObjectName(QStringLiteral("findBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    useApplicationLook();

    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("findField"));
    field->setPlaceholderText(tr("Find"));
    field->setClearButtonEnabled(true);
    field->setAccessibleName(tr("Find"));

    previousButton = new QToolButton(this);
    previousButton->setObjectName(QStringLiteral("findPrevious"));
    previousButton->setIcon(themedIcon(QStringLiteral("go-up"), style(), QStyle::SP_ArrowUp));
    previousButton->setToolTip(tr("Find previous (Shift+Return)"));
    previousButton->setAccessibleName(tr("Find previous"));

    nextButton = new QToolButton(this);
    nextButton->setObjectName(QStringLiteral("findNext"));
    nextButton->setIcon(themedIcon(QStringLiteral("go-down"), style(), QStyle::SP_ArrowDown));
    nextButton->setToolTip(tr("Find next (Return)"));
    nextButton->setAccessibleName(tr("Find next"));

    matchCase = new QCheckBox(tr("Match case"), this);
    matchCase->setObjectName(QStringLiteral("matchCase"));

    status = new QLabel(this);
    status->setObjectName(QStringLiteral("findStatus"));

    closeButton = new QToolButton(this);
    closeButton->setObjectName(QStringLiteral("findClose"));
    closeButton->setAutoRaise(true);
    closeButton->setIcon(
        themedIcon(QStringLiteral("window-close"), style(), QStyle::SP_DialogCloseButton));
    closeButton->setToolTip(tr("Close the find bar (Escape)"));
    closeButton->setAccessibleName(tr("Close the find bar"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(4);
    layout->addWidget(field, 1);
    layout->addWidget(previousButton);
    layout->addWidget(nextButton);
    layout->addWidget(matchCase);
    layout->addWidget(status);
    layout->addWidget(closeButton);

    connect(previousButton, &QToolButton::clicked, this, &HVFindBar::findPrevious);
    connect(nextButton, &QToolButton::clicked, this, &HVFindBar::findNext);
    connect(closeButton, &QToolButton::clicked, this, &HVFindBar::close);
    // A "Not found" message belongs to the text searched for, so editing the field clears it.
    connect(field, &QLineEdit::textChanged, this, [this] { status->clear(); });
    // Without an explicit hide, the bar would appear together with its parent. No
    // visibilityChanged goes out here.
    hide();
}

// A child widget inherits its parent's font and palette, here the editor's fixed font and theme
// background. Setting every bit of the resolve mask marks all attributes as chosen by the bar
// itself, which stops that inheritance.
void HVFindBar::useApplicationLook() {
    QPalette palette = QApplication::palette(this);
    palette.setResolveMask(~QPalette::ResolveMask(0));
    setPalette(palette);
    QFont font = QApplication::font(this);
    font.setResolveMask(QFont::AllPropertiesResolved);
    setFont(font);
}

void HVFindBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange ||
        event->type() == QEvent::ApplicationFontChange) {
        // The full masks also keep out later application-wide changes, so the look is fetched
        // again. The setters raise PaletteChange and FontChange, not the two types tested here, so
        // this does not recurse.
        useApplicationLook();
    }
}

void HVFindBar::open() {
    if (editor) {
        const QString selected = editor->textCursor().selectedText();
        // A selection across several lines can't serve a one-line field; the previous search text
        // then stays.
        if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator)) {
            field->setText(selected);
        }
    }
    // Read before show(), so that opening a bar already on screen only refocuses the field and
    // emits nothing.
    const bool wasVisible = isVisible();
    show();
    raise();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
    if (!wasVisible) {
        emit visibilityChanged(true);
    }
}

void HVFindBar::close() {
    const bool wasVisible = isVisible();
    hide();
    status->clear();
    if (editor) {
        editor->setFocus(Qt::OtherFocusReason);
    }
    if (wasVisible) {
        emit visibilityChanged(false);
    }
}

bool HVFindBar::findNext() {
    return find(false);
}

bool HVFindBar::findPrevious() {
    return find(true);
}

// A forward search starts after the current selection and a backward one before it, so repeated
// calls step through the matches. In "ab ab" with the cursor at 0, searching "ab" selects 0–2,
// then 3–5, then wraps to 0–2.
bool HVFindBar::find(bool backward) {
    if (!editor || field->text().isEmpty()) {
        return false;
    }
    QTextDocument::FindFlags flags;
    if (backward) {
        flags |= QTextDocument::FindBackward;
    }
    if (matchCase->isChecked()) {
        flags |= QTextDocument::FindCaseSensitively;
    }
    const QString text = field->text();
    QTextDocument* document = editor->document();
    QTextCursor found = document->find(text, editor->textCursor(), flags);
    if (found.isNull()) {
        // Wrap around.
        QTextCursor start(document);
        // The second pass covers the whole document from the opposite end, so a sole match that is
        // already selected is found again.
        start.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = document->find(text, start, flags);
    }
    if (found.isNull()) {
        status->setText(tr("Not found"));
        return false;
    }
    status->clear();
    editor->setTextCursor(found);
    editor->ensureCursorVisible();
    return true;
}

void HVFindBar::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & Qt::ShiftModifier) {
            findPrevious();
        } else {
            findNext();
        }
        // Returning with the event still accepted keeps it from travelling on to the parent
        // editor, where Return would insert a line. Other keys go to the base class, which lets
        // them pass.
        return;
    default:
        QFrame::keyPressEvent(event);
    }
}
