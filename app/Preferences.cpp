/*
 * Maps typed identifiers to the stored keys and reads and writes their values through
 * UserDefaults::standard(), keeping no copy of its own. The Boolean accessors share the path
 * through rawValue. The notification choice and the log memory have their own keys and check what
 * they read, so an unusable stored value turns into the default instead of reaching the caller.
 */
#include "Preferences.h"

#include "PreferenceKeys.h"
#include "UserDefaults.h"

#include <QVariantMap>

// A new identifier needs an entry here, a case in rawValue and a larger array size. If only the
// size grows, the spare element is zero-initialized and repeats launchAtStartup.
const std::array<Preferences::Identifier, 7>& Preferences::allCases() {
    static const std::array<Identifier, 7> cases = {
        Identifier::launchAtStartup,
        Identifier::includeBuiltInScripts,
        Identifier::arrangeScriptMenuByCategories,
        Identifier::syntaxtHighlightThemeName,
        Identifier::useSyntaxtHighlighting,
        Identifier::restrictSyntaxHighlight,
        Identifier::mainWindowIsPinned,
    };
    return cases;
}

QString Preferences::rawValue(Identifier identifier) {
    switch (identifier) {
    case Identifier::launchAtStartup:
        return QString::fromLatin1(PreferenceKeys::launchAtStartup);
    case Identifier::includeBuiltInScripts:
        return QString::fromLatin1(PreferenceKeys::includeBuiltInScripts);
    case Identifier::arrangeScriptMenuByCategories:
        return QString::fromLatin1(PreferenceKeys::arrangeScriptMenuByCategories);
    case Identifier::syntaxtHighlightThemeName:
        return QString::fromLatin1(PreferenceKeys::syntaxHighlightThemeName);
    case Identifier::useSyntaxtHighlighting:
        return QString::fromLatin1(PreferenceKeys::useSyntaxHighlighting);
    case Identifier::restrictSyntaxHighlight:
        return QString::fromLatin1(PreferenceKeys::restrictSyntaxHighlight);
    case Identifier::mainWindowIsPinned:
        return QString::fromLatin1(PreferenceKeys::mainWindowIsPinned);
    }
    return {};
}

std::optional<Preferences::Identifier> Preferences::identifier(const QString& key) {
    // Searching through rawValue keeps the key texts in one place, so the two directions cannot
    // disagree.
    for (Identifier candidate : allCases()) {
        if (rawValue(candidate) == key) {
            return candidate;
        }
    }
    return std::nullopt;
}

void Preferences::registerDefaults() {
    UserDefaults::standard().registerDefaults({
        {rawValue(Identifier::useSyntaxtHighlighting),
         PreferenceKeys::useSyntaxHighlightingDefault},
        {rawValue(Identifier::restrictSyntaxHighlight),
         PreferenceKeys::restrictSyntaxHighlightDefault},
    });
}

bool Preferences::boolValue(Identifier identifier) {
    return UserDefaults::standard().boolValue(rawValue(identifier));
}

void Preferences::setBool(bool value, Identifier identifier) {
    UserDefaults::standard().setValue(rawValue(identifier), value);
}

QString Preferences::rawValue(RunEndNotifications value) {
    switch (value) {
    case RunEndNotifications::onFailure:
        return QStringLiteral("failure");
    case RunEndNotifications::onEveryEnd:
        return QStringLiteral("always");
    case RunEndNotifications::never:
        return QStringLiteral("never");
    }
    return {};
}

Preferences::RunEndNotifications Preferences::runEndNotifications() {
    const QString stored =
        UserDefaults::standard().stringValue(QLatin1String(runEndNotificationsKey));
    // onFailure is left out of the search because it is the fallback: "failure", a missing value
    // and an unknown text all end there.
    for (RunEndNotifications candidate :
         {RunEndNotifications::onEveryEnd, RunEndNotifications::never}) {
        if (stored == rawValue(candidate)) {
            return candidate;
        }
    }
    return RunEndNotifications::onFailure;
}

int Preferences::logMemoryPerRun() {
    bool ok = false;
    // Reading through text accepts the number 64 and the text "64" alike, but refuses 2.5 and
    // true, which a direct conversion from the variant would turn into integers.
    const int value =
        UserDefaults::standard().value(QLatin1String(logMemoryPerRunKey)).toString().toInt(&ok);
    // Out of range means the default, not the nearest limit: a stored 2048 is ignored.
    return ok && value >= 1 && value <= maximumLogMemoryPerRun ? value : defaultLogMemoryPerRun;
}

void Preferences::setLogMemoryPerRun(int mebibytes) {
    // Unlike the reader, the setter clamps: 0 is stored as 1 and 2048 as 1024, so what it writes
    // is accepted when read back.
    UserDefaults::standard().setValue(QLatin1String(logMemoryPerRunKey),
                                      qBound(1, mebibytes, maximumLogMemoryPerRun));
}

void Preferences::setRunEndNotifications(RunEndNotifications value) {
    UserDefaults::standard().setValue(QLatin1String(runEndNotificationsKey), rawValue(value));
}
