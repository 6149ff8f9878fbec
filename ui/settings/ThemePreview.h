#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class SyntaxHighlight;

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
    QWidget* editor() const { return editorWidget; }
    // The colour of the text at a position (the plain-text colour where no span colours it).
    QColor colorAt(int position) const;
    // The background and plain-text colour the editor shows now.
    QColor backgroundColor() const;
    QColor textColor() const;

private:
    void apply();

    std::unique_ptr<SyntaxHighlight> engine;
    QWidget* editorWidget = nullptr;
    QString theme;
    bool enabled = true;
};
