#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class HVCodeEditorTextView;

// A small read-only editor that shows a sample script in a theme, so that a theme can be judged
// before it is kept.
class ThemePreview : public QWidget {
    Q_OBJECT
public:
    explicit ThemePreview(QWidget* parent = nullptr);
    ~ThemePreview() override;

    static QString sampleScript();

    void setThemeName(const QString& name);
    QString themeName() const { return theme; }
    void setHighlightingEnabled(bool enabled);
    bool isHighlightingEnabled() const { return enabled; }

    // The editor inside (for tests and screenshots).
    HVCodeEditorTextView* editor() const { return editorWidget; }
    // The colour of the text at a position (the plain-text colour where no span colours it).
    QColor colorAt(int position) const;
    // The background and the standard text colour of the editor (the theme's colours are in
    // the highlighter's formats, see colorAt()).
    QColor backgroundColor() const;
    QColor textColor() const;

private:
    void apply();

    HVCodeEditorTextView* editorWidget = nullptr;
    QString theme;
    bool enabled = true;
};
