/*
 * Shows a fixed bash sample in a read-only code editor and reports the colours it is drawn in. The
 * setters store a theme name or the highlighting flag and, when the value differs, call apply(),
 * which hands both to the editor. The colour getters read the editor itself, so they answer for
 * what was last applied.
 */
#include "ThemePreview.h"

#include "HVCodeEditorTextView.h"

#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// The preview is the script editor's own view, read-only, so that a theme looks exactly as it
// will in the editor.
HVCodeEditorTextView* makeEditor(QWidget* parent) {
    auto* editor = new HVCodeEditorTextView(parent);
    editor->setObjectName(QStringLiteral("themePreviewEditor"));
    editor->setReadOnly(true);
    editor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    editor->setFocusPolicy(Qt::NoFocus);
    editor->setLanguage(QStringLiteral("bash"));
    editor->setString(ThemePreview::sampleScript());
    return editor;
}

void showTheme(HVCodeEditorTextView* editor, const QString& name, bool enabled) {
    editor->setSyntaxHighlightEnabled(enabled);
    editor->setThemeName(name);
}

} // namespace

ThemePreview::ThemePreview(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editorWidget = makeEditor(this);
    layout->addWidget(editorWidget);
    const int lineHeight = editorWidget->fontMetrics().lineSpacing();
    // The sample's eight lines end in newlines, which leaves an empty ninth block, hence nine
    // lines: at a spacing of 16 this is 144 pixels.
    editorWidget->setMinimumHeight(lineHeight * 9);
    // Needed because the setters return early on an unchanged value: setHighlightingEnabled(true)
    // on a new preview would not reach the editor.
    apply();
}

ThemePreview::~ThemePreview() = default;

QString ThemePreview::sampleScript() {
    // Short lines: the whole sample fits the settings window in the editor's font.
    return QStringLiteral("#!/bin/bash\n"
                          "# Back up the notes\n"
                          "dest=\"$HOME/Backup/$(date +%F)\"\n"
                          "mkdir -p \"$dest\"\n"
                          "for f in \"$HOME\"/Notes/*.txt; do\n"
                          "    cp -- \"$f\" \"$dest\" && echo ok\n"
                          "done\n"
                          "exit 0\n");
}

void ThemePreview::setThemeName(const QString& name) {
    if (theme == name) {
        return;
    }
    theme = name;
    apply();
}

void ThemePreview::setHighlightingEnabled(bool on) {
    if (enabled == on) {
        return;
    }
    enabled = on;
    apply();
}

void ThemePreview::apply() {
    showTheme(editorWidget, theme, enabled);
}

QColor ThemePreview::backgroundColor() const {
    return editorWidget->palette().color(QPalette::Base);
}

QColor ThemePreview::textColor() const {
    return editorWidget->palette().color(QPalette::Text);
}

QColor ThemePreview::colorAt(int position) const {
    const QTextBlock block = editorWidget->document()->findBlock(position);
    // Format ranges count from the start of their block. The first line takes 12 characters with
    // its newline, so position 14 becomes 2 in the second block.
    const int inBlock = position - block.position();
    QColor color = textColor();
    // The highlighter's colours are the block's additional formats; the last one that covers
    // the position is drawn.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        // The end is exclusive: start 2 and length 3 cover 2, 3 and 4. Formats without a
        // foreground leave the colour as it was.
        if (inBlock >= range.start && inBlock < range.start + range.length &&
            range.format.hasProperty(QTextFormat::ForegroundBrush)) {
            color = range.format.foreground().color();
        }
    }
    return color;
}
