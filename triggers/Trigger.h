#pragma once

#include <QString>
#include <QTime>
#include <nlohmann/json.hpp>
#include <optional>

// One thing that starts a script without a hand on it: a clock ("every" N minutes or hours,
// "daily" at a time on chosen weekdays), the start of Tarnwick ("login"), the end of a suspend
// ("wake") or a change under a path ("path"). Stored in the "triggers" list of the script's
// run options; keys this version does not know are kept.
class Trigger {
public:
    enum class Kind { every, daily, login, wake, path };
    enum class Unit { seconds, minutes, hours }; // seconds: not offered in the window

    Kind kind = Kind::every;
    int interval = 0; // every: in `unit`
    Unit unit = Unit::minutes;
    QTime time;       // daily: minutes precision
    int weekdays = 0; // daily: bit (1 << (day - 1)), Monday is day 1 as in QDate
    QString path;     // path: a file or folder, "~" for the home folder
    // Timed kinds: a time missed (Tarnwick closed, the computer asleep) runs once when noticed.
    bool catchUp = false;
    // Timed kinds: a systemd user timer runs it while Tarnwick is closed too.
    bool alsoWhenNotRunning = false;
    nlohmann::json unknown = nlohmann::json::object();

    static constexpr int everyDay = 0x7f;

    bool isTimed() const { return kind == Kind::every || kind == Kind::daily; }
    qint64 intervalSeconds() const;
    bool hasWeekday(int dayOfWeek) const { return (weekdays & (1 << (dayOfWeek - 1))) != 0; }
    // The path with "~" expanded.
    QString expandedPath() const;

    // "Every 15 minutes", "Daily at 23:00 (Mon–Fri)", "At login", "On wake", "When ~/in changes".
    QString describe() const;
    // Why it cannot be used, empty when it can ("The interval must be at least 1.").
    QString problem() const;

    bool operator==(const Trigger& other) const;

    static QString kindKey(Kind kind);
    // The message names the place in the entry ("trigger 2: ...").
    static std::optional<Trigger> fromJson(const nlohmann::json& value, QString* error);
    nlohmann::json toJson() const;
};
