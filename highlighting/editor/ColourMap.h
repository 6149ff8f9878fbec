#pragma once

#include <QList>
#include <QtGlobal>
#include <vector>

// One run of one format inside a line.
struct ColourRun {
    int start = 0;
    int length = 0;
    int format = 0; // index into the highlighter's format table
    bool operator==(const ColourRun&) const = default;
};

// The colours of a text, line by line: each line's length (in UTF-16 units, without its line
// break) and its runs, at offsets from the start of the line.
//
// An edit of the text moves the colours with the characters they belong to: the characters
// that stay keep their colours, removed ones take theirs away, and inserted ones take the colour
// of the character before them (as typed text takes the look of what precedes it), or of the
// character after them when nothing precedes them.
class ColourMap {
public:
    struct Line {
        int length = 0;
        QList<ColourRun> runs;
        bool operator==(const Line&) const = default;
    };

    ColourMap() = default;
    explicit ColourMap(std::vector<Line> lines) : lineList(std::move(lines)) {}

    const std::vector<Line>& lines() const { return lineList; }
    std::vector<Line>& lines() { return lineList; }
    std::size_t lineCount() const { return lineList.size(); }
    // Units of the text: the lines and one break between each two.
    qsizetype characterCount() const;

    // The edit replaces `removed` units at `position` (both in the text before the edit) by a
    // text whose pieces between line breaks have the lengths `addedPieces` (one piece and no
    // break for an insertion within a line). A removal may reach one unit past the end (the
    // text's implicit final break). False, with the map unchanged, when the edit does not fit the
    // text the map describes. `firstLine` and `lastLine` receive the old lines the edit touched.
    bool applyEdit(qsizetype position, qsizetype removed, const QList<int>& addedPieces,
                   std::size_t* firstLine = nullptr, std::size_t* lastLine = nullptr);

private:
    static constexpr int noCharacter = -2;
    int formatAt(std::size_t line, int offset) const;
    // The format of the nearest character before (line, offset), -1 when it has none, or
    // noCharacter when no character precedes it.
    int formatBefore(std::size_t line, int offset) const;

    std::vector<Line> lineList;
};
