/*
 * Keeps per-line colour runs in step with text edits by rebuilding just the lines an edit touches.
 * An edit is first located by walking line lengths, counting one unit for each break, and every
 * rejection happens before the stored lines change. The replacement lines are then assembled from
 * the kept head of the first touched line, the inserted pieces in one inherited format, and the
 * kept tail of the last. Finally they are swapped in for the old ones, and later lines need no
 * change because offsets are relative to their own line.
 */
#include "ColourMap.h"

#include <algorithm>
#include <numeric>

namespace {

// The runs of `runs` clipped to [from, to), moved by `shift`.
void appendClipped(QList<ColourRun>& out, const QList<ColourRun>& runs, int from, int to,
                   int shift) {
    for (const ColourRun& run : runs) {
        const int start = qMax(run.start, from);
        const int end = qMin(run.start + run.length, to);
        // A run wholly outside the range ends up with end <= start and is dropped, so no empty
        // runs arise.
        if (end > start) {
            out.append({start + shift, end - start, run.format});
        }
    }
}

// Joins neighbouring runs of one format (an edit can bring two together), as a pass makes them.
void mergeNeighbours(QList<ColourRun>& runs) {
    // Compacts in place: kept never passes i, so no unread run is overwritten.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        // Equal formats are not enough: a gap between two runs is uncoloured text and must stay
        // so.
        if (kept > 0 && runs[kept - 1].format == runs[i].format &&
            runs[kept - 1].start + runs[kept - 1].length == runs[i].start) {
            runs[kept - 1].length += runs[i].length;
        } else {
            runs[kept++] = runs[i];
        }
    }
    runs.resize(kept);
}

} // namespace

qsizetype ColourMap::characterCount() const {
    if (lineList.empty()) {
        return 0;
    }
    // The sum starts at the number of breaks: lines of 3 and 4 units give 1 + 3 + 4 = 8.
    return std::accumulate(lineList.begin(), lineList.end(),
                           static_cast<qsizetype>(lineList.size() - 1),
                           [](qsizetype sum, const Line& line) { return sum + line.length; });
}

int ColourMap::formatAt(std::size_t line, int offset) const {
    for (const ColourRun& run : lineList[line].runs) {
        if (offset >= run.start && offset < run.start + run.length) {
            return run.format;
        }
    }
    return -1;
}

int ColourMap::formatBefore(std::size_t line, int offset) const {
    if (offset > 0) {
        return formatAt(line, offset - 1);
    }
    // Empty lines hold no character to inherit from, so the search goes on upwards past them.
    while (line-- > 0) {
        if (lineList[line].length > 0) {
            return formatAt(line, lineList[line].length - 1);
        }
    }
    return noCharacter;
}

bool ColourMap::applyEdit(qsizetype position, qsizetype removed, const QList<int>& addedPieces,
                          std::size_t* firstLine, std::size_t* lastLine) {
    const std::size_t count = lineList.size();
    if (count == 0 || position < 0 || removed < 0) {
        return false;
    }
    // The line and offset where the edit starts.
    std::size_t first = 0;
    qsizetype firstStart = 0;
    while (first < count && position > firstStart + lineList[first].length) {
        firstStart += lineList[first].length + 1;
        ++first;
    }
    if (first == count) {
        return false;
    }
    // And where it ends; one unit past the last line is the implicit final break.
    const qsizetype end = position + removed;
    std::size_t last = first;
    qsizetype lastStart = firstStart;
    // Stops at the last line even if end lies beyond it; the check below then allows one unit of
    // excess.
    while (last + 1 < count && end > lastStart + lineList[last].length) {
        lastStart += lineList[last].length + 1;
        ++last;
    }
    const qsizetype lastEnd = lastStart + lineList[last].length;
    if (end > lastEnd + 1) {
        return false;
    }
    const int firstOffset = static_cast<int>(position - firstStart);
    const int lastOffset = static_cast<int>(qMin(end, lastEnd) - lastStart);
    const int lastLength = lineList[last].length;

    const QList<int> pieces = addedPieces.isEmpty() ? QList<int>{0} : addedPieces;
    const bool adds = std::any_of(pieces.begin(), pieces.end(), [](int p) { return p > 0; });
    int inherited = -1;
    if (adds) {
        inherited = formatBefore(first, firstOffset);
        // With nothing before the edit, the first surviving character after it gives the format,
        // unless the removal reaches its line's end.
        if (inherited == noCharacter) {
            inherited = lastOffset < lastLength ? formatAt(last, lastOffset) : -1;
        }
    }

    // Built apart from lineList, since first and last may be the same line and both are still
    // read.
    std::vector<Line> fresh(static_cast<std::size_t>(pieces.size()));
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        Line& line = fresh[i];
        const int length = pieces[static_cast<qsizetype>(i)];
        if (i == 0) {
            appendClipped(line.runs, lineList[first].runs, 0, firstOffset, 0);
            line.length = firstOffset;
        }
        if (inherited >= 0 && length > 0) {
            line.runs.append({line.length, length, inherited});
        }
        line.length += length;
        // Replacing 2 units at offset 3 of a 10-unit line by pieces {1, 4} gives lengths 3 + 1 = 4
        // and 4 + 5 = 9; the tail's runs shift by 4 - 5 = -1.
        if (i + 1 == fresh.size()) {
            appendClipped(line.runs, lineList[last].runs, lastOffset, lastLength,
                          line.length - lastOffset);
            line.length += lastLength - lastOffset;
        }
        mergeNeighbours(line.runs);
    }
    if (firstLine) {
        *firstLine = first;
    }
    if (lastLine) {
        *lastLine = last;
    }
    const std::size_t replaced = last - first + 1;
    const std::size_t common = qMin(replaced, fresh.size());
    std::move(fresh.begin(), fresh.begin() + static_cast<std::ptrdiff_t>(common),
              lineList.begin() + static_cast<std::ptrdiff_t>(first));
    if (fresh.size() > replaced) {
        lineList.insert(
            lineList.begin() + static_cast<std::ptrdiff_t>(first + common),
            std::make_move_iterator(fresh.begin() + static_cast<std::ptrdiff_t>(common)),
            std::make_move_iterator(fresh.end()));
    } else if (replaced > fresh.size()) {
        lineList.erase(lineList.begin() + static_cast<std::ptrdiff_t>(first + common),
                       lineList.begin() + static_cast<std::ptrdiff_t>(first + replaced));
    }
    return true;
}
