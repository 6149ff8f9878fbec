#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QAbstractButton;

// Binds a check box to a Boolean preference: the box shows the stored value (and follows every
// change of it, whoever makes it), and a click by the user stores the new state.
class PreferenceCheckBoxBinding : public QObject {
    Q_OBJECT
public:
    // Connects before the caller's own click handlers, so that they read the stored choice.
    PreferenceCheckBoxBinding(QAbstractButton* box, const QString& key);

    QString key() const { return boundKey; }
    // Shows the stored value again.
    void refresh();

private:
    QPointer<QAbstractButton> button;
    QString boundKey;
};
