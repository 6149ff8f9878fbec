#include "HighlightWorker.h"

#include "ParallelHighlight.h"
#include "SyntaxHighlight.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <algorithm>
#include <vector>

namespace {

// A copy that shares no data with `format`. A format caches its hash (and its font) the first
// time it is compared or read, which writes to the data that all its copies share: two threads
// comparing copies of one format at once corrupt that cache, and the format then compares unequal
// to an equal one. So no format data ever crosses a thread here.
QTextCharFormat unshared(const QTextCharFormat& format) {
    QTextCharFormat copy;
    const QMap<int, QVariant> properties = format.properties();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        copy.setProperty(it.key(), it.value());
    }
    return copy;
}

} // namespace

int HighlightFormatTable::intern(const QTextCharFormat& format) {
    const QTextCharFormat own = unshared(format);
    std::lock_guard lock(mutex);
    for (qsizetype i = formats.size() - 1; i >= 0; --i) {
        if (formats[i] == own) {
            return static_cast<int>(i);
        }
    }
    formats.append(own);
    return static_cast<int>(formats.size() - 1);
}

QTextCharFormat HighlightFormatTable::format(int id) const {
    std::lock_guard lock(mutex);
    return id >= 0 && id < formats.size() ? unshared(formats[id]) : QTextCharFormat();
}

QList<QTextCharFormat> HighlightFormatTable::snapshot() const {
    std::lock_guard lock(mutex);
    QList<QTextCharFormat> copies;
    copies.reserve(formats.size());
    for (const QTextCharFormat& format : formats) {
        copies.append(unshared(format));
    }
    return copies;
}

HighlightResult computeHighlightResult(quint64 pass, const QString& text,
                                       const QList<HighlightRange>& ranges,
                                       HighlightFormatTable& table) {
    HighlightResult result;
    result.pass = pass;
    if (ranges.isEmpty()) {
        return result;
    }
    result.empty = false;
    const qsizetype length = text.size();
    // The format of every position; -1 where no range reaches (none, the first range covers
    // the whole text).
    std::vector<int> owner(static_cast<std::size_t>(length), -1);
    // A pass has few distinct formats and many ranges: each format, and each merge of a
    // colourless format with the colour below it, goes to the table once per pass.
    struct Known {
        QTextCharFormat attributes;
        int below = -1; // for a merge: the format below
        int id = -1;
    };
    std::vector<Known> interned;
    std::vector<Known> merges;
    for (const HighlightRange& range : ranges) {
        const qsizetype start = qBound<qsizetype>(0, range.range.location, length);
        const qsizetype end =
            qBound<qsizetype>(start, range.range.location + range.range.length, length);
        if (start == end && length > 0) {
            continue;
        }
        if (!range.attributes.hasProperty(QTextFormat::ForegroundBrush)) {
            // No colour of its own: each stretch keeps the colour it has so far.
            qsizetype at = start;
            while (at < end) {
                const int below = owner[static_cast<std::size_t>(at)];
                qsizetype stretchEnd = at + 1;
                while (stretchEnd < end && owner[static_cast<std::size_t>(stretchEnd)] == below) {
                    ++stretchEnd;
                }
                auto found = std::find_if(merges.begin(), merges.end(), [&](const Known& known) {
                    return known.below == below && known.attributes == range.attributes;
                });
                if (found == merges.end()) {
                    QTextCharFormat format = range.attributes;
                    const QTextCharFormat under = table.format(below);
                    if (under.hasProperty(QTextFormat::ForegroundBrush)) {
                        format.setForeground(under.foreground());
                    }
                    merges.push_back({range.attributes, below, table.intern(format)});
                    found = merges.end() - 1;
                }
                std::fill(owner.begin() + at, owner.begin() + stretchEnd, found->id);
                at = stretchEnd;
            }
            continue;
        }
        auto known = std::find_if(interned.begin(), interned.end(),
                                  [&](const Known& k) { return k.attributes == range.attributes; });
        if (known == interned.end()) {
            interned.push_back({range.attributes, -1, table.intern(range.attributes)});
            known = interned.end() - 1;
        }
        const int id = known->id;
        std::fill(owner.begin() + start, owner.begin() + end, id);
    }
    const QChar* chars = text.constData();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i <= length; ++i) {
        if (i < length && chars[i] != QLatin1Char('\n')) {
            continue;
        }
        ColourMap::Line line;
        line.length = static_cast<int>(i - lineStart);
        QList<ColourRun>& runs = line.runs;
        qsizetype runStart = lineStart;
        while (runStart < i) {
            const int id = owner[static_cast<std::size_t>(runStart)];
            qsizetype runEnd = runStart + 1;
            while (runEnd < i && owner[static_cast<std::size_t>(runEnd)] == id) {
                ++runEnd;
            }
            if (id >= 0) {
                runs.append({static_cast<int>(runStart - lineStart),
                             static_cast<int>(runEnd - runStart), id});
            }
            runStart = runEnd;
        }
        result.colours.lines().push_back(std::move(line));
        lineStart = i + 1;
    }
    return result;
}

HighlightWorker::HighlightWorker(HVCodeEditorSyntaxtHighlighter* owner,
                                 std::shared_ptr<HighlightFormatTable> table)
    : owner(owner), table(std::move(table)), thread([this] { run(); }) {}

HighlightWorker::~HighlightWorker() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
        pending.reset();
    }
    wake.notify_all();
    thread.join();
}

void HighlightWorker::request(quint64 pass, QString text, QString language, ThemeAttributes theme,
                              qsizetype previewLength, bool wholeTextOnly) {
    {
        std::lock_guard lock(mutex);
        pending = Request{pass,          std::move(text), std::move(language), std::move(theme),
                          previewLength, wholeTextOnly};
    }
    wake.notify_one();
}

void HighlightWorker::run() {
    // The engine belongs to this thread: created, used and destroyed here.
    std::unique_ptr<SyntaxHighlight> engine;
    // A long text's pass is split over helper threads (with the result of one pass).
    ParallelHighlight parallel(ParallelHighlight::defaultParts());
    for (;;) {
        Request job;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || pending.has_value(); });
            if (stopping) {
                break;
            }
            job = std::move(*pending);
            pending.reset();
        }
        if (!engine) {
            engine = std::make_unique<SyntaxHighlight>();
        }
        if (job.previewLength > 0 && job.previewLength < job.text.size()) {
            const QString beginning = job.text.left(job.previewLength);
            HighlightResult preview = computeHighlightResult(
                job.pass, beginning, engine->highlightRanges(beginning, job.language, job.theme),
                *table);
            preview.preview = true;
            auto* target = owner;
            QMetaObject::invokeMethod(
                target,
                [target, preview = std::move(preview)] { target->workerFinished(preview, 0.0); },
                Qt::QueuedConnection);
        }
        QElapsedTimer timer;
        timer.start();
        parallel.setWholeTextOnly(job.wholeTextOnly);
        const QList<HighlightRange> ranges =
            parallel.highlightRanges(*engine, job.text, job.language, job.theme);
        const double elapsed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // The cost of a single pass per unit (what a pass on the main thread would cost); a
        // split pass's time says nothing of that.
        const double perUnit = job.text.size() >= 2000 && parallel.lastStatistics().singlePass
                                   ? elapsed / static_cast<double>(job.text.size())
                                   : 0.0;
        {
            // A finished pass is delivered even when a newer one waits: the highlighter maps it
            // through the edits made since, so the colours shown never fall more than a pass
            // behind while typing goes on.
            std::lock_guard lock(mutex);
            if (stopping) {
                break;
            }
        }
        HighlightResult result = computeHighlightResult(job.pass, job.text, ranges, *table);
        auto* target = owner;
        QMetaObject::invokeMethod(
            target,
            [target, result = std::move(result), perUnit] {
                target->workerFinished(result, perUnit);
            },
            Qt::QueuedConnection);
    }
}
