/*
 * Turns a store's answer into the line for a form and builds an item's label, both translated in
 * one context.
 */
#include "SecretStore.h"

#include <QCoreApplication>

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("SecretStore", text);
}

} // namespace

QString SecretStore::explain(const Answer& answer) {
    switch (answer.status) {
    case Status::found:
        return {};
    case Status::missing:
        return tr("Not in the keyring yet: saved there when you run the script from this form.");
    case Status::locked:
        return tr("The keyring stayed locked, so the saved value could not be read.");
    case Status::unavailable:
        return tr("No keyring answers on this desktop (no Secret Service), so it is asked "
                  "each time.");
    case Status::failed:
        return tr("The keyring could not be read: %1").arg(answer.reason);
    }
    // Without a default case above, compilers can warn about a status that is not handled.
    return {};
}

QString SecretStore::itemLabel(const QString& scriptName, const QString& parameterLabel) {
    // One call fills both places, so a "%2" within the parameter's label is not replaced by the
    // script's name.
    return tr("Tarnwick: %1 of \u201C%2\u201D").arg(parameterLabel, scriptName);
}
