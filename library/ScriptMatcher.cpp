#include "ScriptMatcher.h"

#include <QStringList>
#include <algorithm>

namespace {

// The tiers of a word's match in one text, best last.
enum Tier : int {
    none = 0,
    scattered = 1, // the letters in order, anywhere
    fromStart = 2, // the letters in order, the first one starting the text
    initials = 3,  // the letters in order, each at the start of a word ("bh" in "backup home")
    substring = 4, // inside a word
    wordStart = 5, // at the start of a later word
    prefix = 6,    // at the start of the text
    exact = 7,     // the whole text
};

// Fields rank before tiers: any match in the name outranks any in the category, and so on.
constexpr int nameBase = 16;
constexpr int categoryBase = 8;
constexpr int contentBase = 0;

bool isWordStart(QStringView text, qsizetype index) {
    if (index == 0) {
        return true;
    }
    const QChar before = text.at(index - 1);
    return !before.isLetterOrNumber();
}

// Where the letters of `word` fall, in order, in `text`, preferring word starts; empty when one
// is missing.
QList<qsizetype> scatteredPositions(QStringView word, QStringView text) {
    QList<qsizetype> positions;
    qsizetype position = 0;
    for (const QChar letter : word) {
        // First try the next word start that holds this letter, then any position.
        qsizetype found = -1;
        for (qsizetype i = position; i < text.size(); ++i) {
            if (text.at(i) == letter && isWordStart(text, i)) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            found = text.indexOf(letter, position);
            if (found < 0) {
                return {};
            }
        }
        positions.append(found);
        position = found + 1;
    }
    return positions;
}

// Letters of `word` in order in `text`; initials when all of them fall on word starts.
int scatteredTier(QStringView word, QStringView text) {
    const QList<qsizetype> positions = scatteredPositions(word, text);
    if (positions.isEmpty()) {
        return none;
    }
    const bool allAtWordStarts = std::all_of(positions.cbegin(), positions.cend(),
                                             [&](qsizetype at) { return isWordStart(text, at); });
    if (allAtWordStarts) {
        return initials;
    }
    return positions.first() == 0 ? fromStart : scattered;
}

// Where a word found whole lies in `text`: at a word start when it is at one, else first.
qsizetype substringAt(QStringView word, QStringView text) {
    const qsizetype first = text.indexOf(word);
    for (qsizetype found = first; found >= 0; found = text.indexOf(word, found + 1)) {
        if (isWordStart(text, found)) {
            return found;
        }
    }
    return first;
}

} // namespace

QString ScriptMatcher::fold(const QString& text) {
    return text.toCaseFolded();
}

ScriptMatcher::ScriptMatcher(const ScriptList& scripts) {
    entries.reserve(static_cast<size_t>(scripts.size()));
    for (const ScriptPtr& script : scripts) {
        Entry entry{script, fold(script->name()), fold(script->category()),
                    fold(script->internalContent())};
        entry.contentPairs = pairsOf(entry.content);
        entries.push_back(std::move(entry));
    }
}

namespace {

constexpr std::size_t pairBits = 2048;

std::size_t pairSlot(QChar first, QChar second) {
    return (std::size_t(first.unicode()) * 131u + std::size_t(second.unicode())) % pairBits;
}

} // namespace

ScriptMatcher::PairSet ScriptMatcher::pairsOf(QStringView text) {
    PairSet pairs{};
    for (qsizetype i = 1; i < text.size(); ++i) {
        const std::size_t slot = pairSlot(text.at(i - 1), text.at(i));
        pairs[slot / 64] |= std::uint64_t(1) << (slot % 64);
    }
    return pairs;
}

bool ScriptMatcher::mayContain(const PairSet& pairs, QStringView word) {
    for (qsizetype i = 1; i < word.size(); ++i) {
        const std::size_t slot = pairSlot(word.at(i - 1), word.at(i));
        if (!(pairs[slot / 64] & (std::uint64_t(1) << (slot % 64)))) {
            return false;
        }
    }
    return true;
}

int ScriptMatcher::wordQuality(QStringView word, QStringView text, bool fuzzy) {
    if (word.isEmpty() || text.size() < word.size()) {
        return none;
    }
    if (text == word) {
        return exact;
    }
    qsizetype found = text.indexOf(word);
    if (found == 0) {
        return prefix;
    }
    int best = none;
    while (found > 0) {
        if (isWordStart(text, found)) {
            return wordStart;
        }
        best = substring;
        found = text.indexOf(word, found + 1);
    }
    if (best != none || !fuzzy) {
        return best;
    }
    return scatteredTier(word, text);
}

QList<qsizetype> ScriptMatcher::matchedLetters(const QString& query, const QString& name) {
    const QString folded = fold(name);
    // Positions in the folded text are those of the name only where folding kept its length.
    if (folded.size() != name.size()) {
        return {};
    }
    QList<qsizetype> letters;
    for (const QString& word : fold(query).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (const qsizetype at = substringAt(word, folded); at >= 0) {
            for (qsizetype i = 0; i < word.size(); ++i) {
                letters.append(at + i);
            }
        } else {
            letters += scatteredPositions(word, folded);
        }
    }
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    return letters;
}

QList<ScriptMatcher::Match> ScriptMatcher::match(const QString& query,
                                                 const UsageScore& usage) const {
    const QStringList words = fold(query).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QList<Match> matches;
    for (size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        int quality = 0;
        bool all = true;
        for (const QString& word : words) {
            int best = 0;
            if (const int tier = wordQuality(word, entry.name, true)) {
                best = nameBase + tier;
            } else if (const int tier = wordQuality(word, entry.category, true)) {
                best = categoryBase + tier;
            } else if (mayContain(entry.contentPairs, word)) {
                if (const int tier = wordQuality(word, entry.content, false)) {
                    best = contentBase + tier;
                }
            }
            if (best == 0) {
                all = false;
                break;
            }
            quality += best;
        }
        if (!all) {
            continue;
        }
        matches.append(Match{entry.script, quality, usage ? usage(entry.script->id()) : 0.0});
    }
    // A stable sort: library order breaks the last ties.
    std::vector<int> permutation(static_cast<size_t>(matches.size()));
    for (size_t i = 0; i < permutation.size(); ++i) {
        permutation[i] = static_cast<int>(i);
    }
    std::stable_sort(permutation.begin(), permutation.end(), [&](int a, int b) {
        const Match& left = matches.at(a);
        const Match& right = matches.at(b);
        if (left.quality != right.quality) {
            return left.quality > right.quality;
        }
        return left.usage > right.usage;
    });
    QList<Match> sorted;
    sorted.reserve(matches.size());
    for (const int i : permutation) {
        sorted.append(matches.at(i));
    }
    return sorted;
}
