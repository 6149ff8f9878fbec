#include "ThemePreview.h"

#include "BuiltInThemes.h"
#include "SyntaxHighlight.h"
#include "ThemeAttributes.h"

#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The one place that knows which editor widget the preview uses.
QPlainTextEdit* makeEditor(QWidget* parent) {
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName(QStringLiteral("themePreviewEditor"));
    editor->setReadOnly(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setPlainText(ThemePreview::sampleScript());
    editor->setFocusPolicy(Qt::NoFocus);
    return editor;
}

void showTheme(QWidget* widget, SyntaxHighlight& engine, const QString& name, bool enabled) {
    auto* editor = static_cast<QPlainTextEdit*>(widget);
    QPalette palette = editor->style()->standardPalette();
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    QTextCharFormat plain;
    plain.setFont(editor->font());
    cursor.setCharFormat(plain);
    if (enabled) {
        // As the script editor draws it: the theme in the editor's fixed font.
        ThemeAttributes theme = BuiltInThemes::theme(name).value_or(ThemeAttributes());
        theme.fontName = QStringLiteral("Monaco");
        // Smaller than in the editor, so that the sample fits the settings window.
        theme.fontSize = editor->font().pointSizeF();
        if (theme.backgroundColor) {
            palette.setColor(QPalette::Base, theme.backgroundColor->toQColor());
        }
        palette.setColor(QPalette::Text, theme.defaultAttributes.color
                                             ? theme.defaultAttributes.color->toQColor()
                                             : QColor(Qt::black));
        const QList<HighlightRange> ranges =
            engine.highlightRanges(editor->toPlainText(), QStringLiteral("bash"), theme);
        for (const HighlightRange& range : ranges) {
            cursor.setPosition(static_cast<int>(range.range.location));
            cursor.setPosition(static_cast<int>(range.range.location + range.range.length),
                               QTextCursor::KeepAnchor);
            cursor.setCharFormat(range.attributes);
        }
    }
    cursor.endEditBlock();
    editor->setPalette(palette);
}

} // namespace

ThemePreview::ThemePreview(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    editorWidget = makeEditor(this);
    layout->addWidget(editorWidget);
    const int lineHeight = editorWidget->fontMetrics().lineSpacing();
    editorWidget->setMinimumHeight(lineHeight * 9);
    apply();
}

ThemePreview::~ThemePreview() = default;

QString ThemePreview::sampleScript() {
    return QStringLiteral("#!/bin/bash\n"
                          "# Back up the notes folder\n"
                          "target=\"$HOME/Backups/$(date +%F)\"\n"
                          "mkdir -p \"$target\"\n"
                          "for file in \"$HOME\"/Notes/*.txt; do\n"
                          "    cp -- \"$file\" \"$target\" && echo \"copied\"\n"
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
    if (!engine) {
        engine = std::make_unique<SyntaxHighlight>();
    }
    showTheme(editorWidget, *engine, theme, enabled);
}

QColor ThemePreview::backgroundColor() const {
    return editorWidget->palette().color(QPalette::Base);
}

QColor ThemePreview::textColor() const {
    return editorWidget->palette().color(QPalette::Text);
}

QColor ThemePreview::colorAt(int position) const {
    auto* editor = static_cast<QPlainTextEdit*>(editorWidget);
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QTextCharFormat format = cursor.charFormat();
    return format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                            : textColor();
}
