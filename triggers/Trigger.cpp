/*
 * Reads a script's trigger from JSON and writes it back, checks it and describes it in words.
 * fromJson() finds the kind first, takes only the keys which belong to that kind, keeps the others
 * in `unknown` and lets problem() judge the result as a whole. toJson() starts from `unknown` and
 * lays the known keys over it, so reading and writing again loses no key. The same problem() also
 * serves triggers that were not read from JSON.
 */
#include "Trigger.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QStringList>

namespace {

// Indexed by the enum values: the order must follow Kind and Unit, or stored triggers would be
// read as another kind or unit.
const char* const kindKeys[] = {"every", "daily", "login", "wake", "path"};
const char* const unitKeys[] = {"seconds", "minutes", "hours"};
// Monday first: the index is also the day's bit in `weekdays`, and Qt's day number less one.
const char* const dayKeys[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};

QString tr(const char* text) {
    return QCoreApplication::translate("Trigger", text);
}

// get() throws on anything but a string, so callers check the type first.
QString text(const nlohmann::json& value) {
    return QString::fromStdString(value.get<std::string>());
}

// Turns a key into its place in the table, as the enum value or, with int, as the bare index. The
// match is exact: "Mon" is not "mon".
template <typename Enum, size_t N>
std::optional<Enum> fromKey(const char* const (&keys)[N], const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const std::string key = value.get<std::string>();
    for (size_t i = 0; i < N; ++i) {
        if (key == keys[i]) {
            return static_cast<Enum>(i);
        }
    }
    return std::nullopt;
}

// Gives the days with a space in front, to be put straight after the time. Bits 0 to 4 (0x1f) are
// Monday to Friday, bits 5 and 6 (0x60) the weekend; Monday and Wednesday, 0x05, are listed as "
// (Mon, Wed)".
QString dayRange(int weekdays) {
    if (weekdays == Trigger::everyDay) {
        return {};
    }
    if (weekdays == 0x1f) {
        return tr(" (Mon–Fri)");
    }
    if (weekdays == 0x60) {
        return tr(" (weekends)");
    }
    QStringList names;
    for (int day = 1; day <= 7; ++day) {
        if ((weekdays & (1 << (day - 1))) != 0) {
            names << QLocale::c().dayName(day, QLocale::ShortFormat);
        }
    }
    return QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QLatin1Char(')');
}

} // namespace

qint64 Trigger::intervalSeconds() const {
    switch (unit) {
    case Unit::seconds:
        return interval;
    case Unit::minutes:
        // Widened before multiplying: 1000000 hours are 3600000000 seconds, more than a 32-bit int
        // holds.
        return qint64(interval) * 60;
    case Unit::hours:
        return qint64(interval) * 3600;
    }
    return interval;
}

QString Trigger::expandedPath() const {
    // Only the user's own home is expanded. "~name/file" stays as it is, and problem() then
    // refuses it as not absolute.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        return QDir::homePath() + path.mid(1);
    }
    return path;
}

QString Trigger::describe() const {
    switch (kind) {
    case Kind::every: {
        const char* const one[] = {"Every second", "Every minute", "Every hour"};
        const char* const many[] = {"Every %1 seconds", "Every %1 minutes", "Every %1 hours"};
        const int index = static_cast<int>(unit);
        return interval == 1 ? tr(one[index]) : tr(many[index]).arg(interval);
    }
    case Kind::daily:
        return tr("Daily at %1").arg(time.toString(QStringLiteral("HH:mm"))) + dayRange(weekdays);
    case Kind::login:
        return tr("At login");
    case Kind::wake:
        return tr("On wake");
    case Kind::path:
        return tr("When %1 changes").arg(path);
    }
    return {};
}

QString Trigger::problem() const {
    switch (kind) {
    case Kind::every:
        if (interval < 1) {
            return tr("The interval must be at least 1.");
        }
        // A leap year, 366 days: 8784 hours still pass, 8785 do not.
        if (intervalSeconds() > qint64(366) * 24 * 3600) {
            return tr("The interval must be at most a year.");
        }
        return {};
    case Kind::daily:
        if (!time.isValid()) {
            return tr("The time is not HH:MM.");
        }
        // Masked, so that a bit beyond the seven days does not count as a chosen day.
        if ((weekdays & everyDay) == 0) {
            return tr("Choose at least one weekday.");
        }
        return {};
    case Kind::path:
        if (path.trimmed().isEmpty()) {
            return tr("Give a file or folder to watch.");
        }
        if (!QDir::isAbsolutePath(expandedPath())) {
            return tr("The path must start with / or ~/.");
        }
        return {};
    case Kind::login:
    case Kind::wake:
        return {};
    }
    return {};
}

// Compares fields the kind does not use as well, and `unknown` too, so a change in a key that is
// merely carried along makes two triggers differ.
bool Trigger::operator==(const Trigger& other) const {
    return kind == other.kind && interval == other.interval && unit == other.unit &&
           time == other.time && weekdays == other.weekdays && path == other.path &&
           catchUp == other.catchUp && alsoWhenNotRunning == other.alsoWhenNotRunning &&
           unknown == other.unknown;
}

QString Trigger::kindKey(Kind kind) {
    return QLatin1String(kindKeys[static_cast<int>(kind)]);
}

// Stops at the first fault and returns nothing, with the reason in `error` if one is given; no
// half-read trigger gets out.
std::optional<Trigger> Trigger::fromJson(const nlohmann::json& value, QString* error) {
    const auto fail = [&](const QString& what) -> std::optional<Trigger> {
        if (error) {
            *error = what;
        }
        return std::nullopt;
    };
    if (!value.is_object()) {
        return fail(QStringLiteral("not an object"));
    }
    // Asked with contains() first, because [] on a const object must not be used with a key that
    // is absent.
    const auto kind =
        value.contains("kind") ? fromKey<Kind>(kindKeys, value["kind"]) : std::nullopt;
    if (!kind) {
        return fail(QStringLiteral("\"kind\" is not one of every, daily, login, wake, path"));
    }
    Trigger trigger;
    trigger.kind = *kind;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const nlohmann::json& item = it.value();
        if (key == "kind") {
            continue;
        }
        if (key == "interval" && trigger.kind == Kind::every) {
            // Checked as long long before it is read as int, so a number too large is refused and
            // not cut down.
            if (!item.is_number_integer() || item.get<long long>() < 1 ||
                item.get<long long>() > 1000000) {
                return fail(QStringLiteral("\"interval\" is not a whole number above 0"));
            }
            trigger.interval = item.get<int>();
        } else if (key == "unit" && trigger.kind == Kind::every) {
            const auto unit = fromKey<Unit>(unitKeys, item);
            if (!unit) {
                return fail(QStringLiteral("\"unit\" is not one of seconds, minutes, hours"));
            }
            trigger.unit = *unit;
        } else if (key == "time" && trigger.kind == Kind::daily) {
            const QTime time =
                item.is_string() ? QTime::fromString(text(item), QStringLiteral("HH:mm")) : QTime();
            // text() is reached only with a valid time, which means that the item is a string.
            if (!time.isValid() || text(item).size() != 5) {
                return fail(QStringLiteral("\"time\" is not HH:MM"));
            }
            trigger.time = time;
        } else if (key == "weekdays" && trigger.kind == Kind::daily) {
            if (!item.is_array()) {
                return fail(QStringLiteral("\"weekdays\" is not a list of mon … sun"));
            }
            for (const auto& day : item) {
                const auto index = fromKey<int>(dayKeys, day);
                if (!index) {
                    return fail(QStringLiteral("\"weekdays\" is not a list of mon … sun"));
                }
                // Bits are joined, so order and repeats do not matter: "mon" and "fri" set 0x01
                // and 0x10, together 0x11.
                trigger.weekdays |= 1 << *index;
            }
        } else if (key == "path" && trigger.kind == Kind::path) {
            if (!item.is_string()) {
                return fail(QStringLiteral("\"path\" is not a text"));
            }
            trigger.path = text(item);
        } else if ((key == "catchUp" || key == "alsoWhenNotRunning") && trigger.isTimed()) {
            if (!item.is_boolean()) {
                return fail(
                    QStringLiteral("\"%1\" is not true or false").arg(QString::fromStdString(key)));
            }
            (key == "catchUp" ? trigger.catchUp : trigger.alsoWhenNotRunning) = item.get<bool>();
        } else {
            // Also takes known keys that do not fit the kind, such as "interval" on a daily
            // trigger; toJson() writes them back.
            trigger.unknown[key] = item;
        }
    }
    if (trigger.kind == Kind::every && !value.contains("interval")) {
        return fail(QStringLiteral("no \"interval\""));
    }
    if (trigger.kind == Kind::daily && !value.contains("time")) {
        return fail(QStringLiteral("no \"time\""));
    }
    if (trigger.kind == Kind::daily && !value.contains("weekdays")) {
        trigger.weekdays = everyDay;
    }
    // Catches what no single key shows: 1000000 passes as an interval, but with hours as the unit
    // it is far above a year.
    const QString problem = trigger.problem();
    if (!problem.isEmpty()) {
        return fail(problem);
    }
    return trigger;
}

nlohmann::json Trigger::toJson() const {
    // The known keys are set after this copy and so win over equal ones in `unknown`.
    nlohmann::json item = unknown.is_object() ? unknown : nlohmann::json::object();
    item["kind"] = kindKey(kind).toStdString();
    switch (kind) {
    case Kind::every:
        item["interval"] = interval;
        item["unit"] = unitKeys[static_cast<int>(unit)];
        break;
    case Kind::daily: {
        item["time"] = time.toString(QStringLiteral("HH:mm")).toStdString();
        nlohmann::json days = nlohmann::json::array();
        // Written from Monday on, whatever order was read: "fri", "mon" comes back as "mon",
        // "fri".
        for (int day = 1; day <= 7; ++day) {
            if (hasWeekday(day)) {
                days.push_back(dayKeys[day - 1]);
            }
        }
        item["weekdays"] = days;
        break;
    }
    case Kind::path:
        item["path"] = path.toStdString();
        break;
    case Kind::login:
    case Kind::wake:
        break;
    }
    // The same condition as in fromJson(), so for other kinds these keys stay whatever `unknown`
    // holds.
    if (isTimed()) {
        item["catchUp"] = catchUp;
        item["alsoWhenNotRunning"] = alsoWhenNotRunning;
    }
    return item;
}
