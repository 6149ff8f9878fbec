#include "ThemePreview.h"

#include "BuiltInThemes.h"
#include "ThemeAttributes.h"

#include <QFontDatabase>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStyle>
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

void showTheme(QWidget* widget, const QString& name, bool enabled) {
    auto* editor = static_cast<QPlainTextEdit*>(widget);
    QPalette palette = editor->style()->standardPalette();
    if (enabled) {
        const ThemeAttributes theme = BuiltInThemes::theme(name).value_or(ThemeAttributes());
        if (theme.backgroundColor) {
            palette.setColor(QPalette::Base, theme.backgroundColor->toQColor());
        }
        palette.setColor(QPalette::Text, theme.defaultAttributes.color
                                             ? theme.defaultAttributes.color->toQColor()
                                             : QColor(Qt::black));
    }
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
                          "# Back up the documents folder\n"
                          "target=\"$HOME/Backups/$(date +%F)\"\n"
                          "mkdir -p \"$target\"\n"
                          "for file in \"$HOME\"/Documents/*.txt; do\n"
                          "    cp -- \"$file\" \"$target\" && echo \"copied $file\"\n"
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
