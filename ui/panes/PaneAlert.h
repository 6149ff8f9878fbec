#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// A modal alert of the panes, with a hook that answers instead of the user (tests install one
// so that no dialog ever blocks them).
class PaneAlert {
public:
    enum class Style { informational, warning, critical };

    Style style = Style::informational;
    QString messageText;
    QString informativeText;
    // In order; the first is the default button, the one named "Cancel" (localized) also
    // answers Escape.
    QStringList buttons;

    // Shows the alert and answers the index of the chosen button (-1 when closed otherwise).
    int runModal(QWidget* parent) const;

    using Responder = std::function<int(const PaneAlert& alert)>;
    // Replaces every dialog by `responder` until reset with an empty one.
    static void setResponder(Responder responder);
};
