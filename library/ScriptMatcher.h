#pragma once

#include "ScriptsManager.h"

#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Finds scripts by what the user types: every word of the query must match the name or the
// category (fuzzily: its letters in order) or the text (as a substring). Results are ranked by
// how well they match (the name above the category, the category above the text; whole and
// leading matches above scattered letters), then by how often and how recently the script ran,
// then by library order. Build it once per library change; `match` is then cheap per keystroke.
class ScriptMatcher {
public:
    // How often and how recently a script ran: its frecency. Higher ranks first.
    using UsageScore = std::function<double(const QString& scriptId)>;

    struct Match {
        ScriptPtr script;
        int quality = 0;
        double usage = 0;
    };

    ScriptMatcher() = default;
    // Takes the names, categories and texts now (a linked script's stored text, so that no file
    // is read while typing).
    explicit ScriptMatcher(const ScriptList& scripts);

    // An empty query answers every script, by usage then library order.
    QList<Match> match(const QString& query, const UsageScore& usage = {}) const;

    // How well one word (already folded to lower case) matches one text (folded too): 0 for no
    // match, higher for better. Exposed for the tests of the ranking.
    static int wordQuality(QStringView word, QStringView text, bool fuzzy);

    static QString fold(const QString& text);

    // The letters of a name that the query's words match there (whole words where they are
    // found whole, else their letters in order), in ascending order: what the launcher marks.
    static QList<qsizetype> matchedLetters(const QString& query, const QString& name);

private:
    // Which pairs of adjacent characters the text holds, hashed into 2,048 bits: a word with a
    // pair the text lacks is not in it, found without reading the text (most texts, most
    // keystrokes).
    using PairSet = std::array<std::uint64_t, 32>;
    static PairSet pairsOf(QStringView text);
    static bool mayContain(const PairSet& pairs, QStringView word);

    struct Entry {
        ScriptPtr script;
        QString name;
        QString category;
        QString content;
        PairSet contentPairs{};
    };
    std::vector<Entry> entries;
};
