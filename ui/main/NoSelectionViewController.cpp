/*
 * Builds the placeholder pane: a single centred, enlarged label laid out across the widget.
 */
#include "NoSelectionViewController.h"

#include <QLabel>
#include <QVBoxLayout>

const char* const NoSelectionViewController::identifier = "NoSelectionIdentifier";

NoSelectionViewController::NoSelectionViewController(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(identifier));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("No Selection"), this);
    label->setObjectName(QStringLiteral("noSelectionLabel"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    // Relative to the label's default font: 10 points become 14.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    label->setFont(font);
    // A palette role instead of a fixed colour follows palette changes.
    label->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(label);
}
