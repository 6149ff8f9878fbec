#include "ParallelHighlight.h"

#include <QThread>
#include <algorithm>
#include <array>

namespace {

using Segment = SyntaxHighlight::SegmentResult;

// highlight.js gives up as looping when its main loop has turned more than this many times and
// more than three times per unit of text before the current match.
constexpr qsizetype loopGuardIterations = 100000;

// The first position from `provenFrom` on at which both runs are at rest, or -1.
qsizetype meetingPoint(const Segment& proven, qsizetype provenFrom, const Segment& next) {
    for (const qsizetype position : next.restingPositions) {
        if (position < provenFrom) {
            continue;
        }
        if (position > proven.end) {
            break;
        }
        if (position == proven.end || std::binary_search(proven.restingPositions.begin(),
                                                         proven.restingPositions.end(), position)) {
            return position;
        }
    }
    return -1;
}

// Where a part's second start goes: just past the opening quotes of the first quoted span of its
// first run near its cut (double quotes before backquotes before single quotes: a string in
// double quotes is the likeliest to run over many lines), or -1. A guess only: a second start
// counts only where it meets the proven run.
qsizetype secondStart(const QString& code, const Segment& first, qsizetype cut, qsizetype overlap) {
    static constexpr std::array<char16_t, 3> quotes{u'"', u'`', u'\''};
    std::array<qsizetype, 3> found{-1, -1, -1};
    qsizetype coveredUntil = -1;
    for (const HighlightRange& range : first.ranges) {
        const qsizetype location = range.range.location;
        if (location < coveredUntil) {
            continue; // inside a span already looked at
        }
        coveredUntil = location + range.range.length;
        if (location < cut || range.range.length < 2) {
            continue;
        }
        if (location + 1 >= cut + overlap / 2) {
            break;
        }
        const QChar opening = code.at(location);
        for (std::size_t kind = 0; kind < quotes.size(); ++kind) {
            if (opening == QChar(quotes[kind]) && found[kind] < 0) {
                qsizetype after = location + 1;
                while (after < coveredUntil - 1 && code.at(after) == opening) {
                    ++after; // a delimiter of several quotes, as Python's
                }
                found[kind] = after;
            }
        }
        if (found[0] >= 0) {
            break;
        }
    }
    for (const qsizetype position : found) {
        if (position >= 0) {
            return position;
        }
    }
    return -1;
}

void appendRanges(QList<HighlightRange>& ranges, const Segment& segment, qsizetype from,
                  qsizetype to) {
    for (const HighlightRange& range : segment.ranges) {
        if (range.range.location >= from && range.range.location < to) {
            ranges.append(range);
        }
    }
}

} // namespace

// A thread with an engine of its own, running one job at a time.
class ParallelHighlight::Helper {
public:
    Helper() : thread([this] { run(); }) {}
    ~Helper() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    void start(std::function<void(SyntaxHighlight&)> work) {
        {
            std::lock_guard lock(mutex);
            job = std::move(work);
            done = false;
        }
        wake.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex);
        wake.wait(lock, [this] { return done; });
    }

private:
    void run() {
        std::unique_ptr<SyntaxHighlight> engine;
        for (;;) {
            std::function<void(SyntaxHighlight&)> work;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || job; });
                if (stopping) {
                    return;
                }
                work = std::move(job);
                job = nullptr;
            }
            if (!engine) {
                engine = std::make_unique<SyntaxHighlight>();
            }
            work(*engine);
            {
                std::lock_guard lock(mutex);
                done = true;
            }
            wake.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::function<void(SyntaxHighlight&)> job;
    bool done = true;
    bool stopping = false;
    std::thread thread;
};

ParallelHighlight::ParallelHighlight(int parts, qsizetype minimumPartLength, qsizetype overlap)
    : parts(std::max(parts, 1)), minimumPartLength(std::max<qsizetype>(minimumPartLength, 1)),
      overlap(std::max<qsizetype>(overlap, 1)) {}

ParallelHighlight::~ParallelHighlight() = default;

int ParallelHighlight::defaultParts() {
    return std::clamp(QThread::idealThreadCount() - 1, 1, 4);
}

QList<HighlightRange> ParallelHighlight::highlightRanges(SyntaxHighlight& own, const QString& code,
                                                         const QString& language,
                                                         const ThemeAttributes& theme) {
    statistics = {};
    const qsizetype length = code.size();
    const auto singlePass = [&] {
        statistics.singlePass = true;
        return own.highlightRanges(code, language, theme);
    };
    const int count = static_cast<int>(std::min<qsizetype>(parts, length / minimumPartLength));
    if (wholeTextOnly || count < 2 || language.isEmpty()) {
        return singlePass();
    }
    // Cuts at line starts; the cut after the last part is past the end.
    std::vector<qsizetype> cuts{0};
    for (int i = 1; i < count; ++i) {
        const qsizetype lineBreak = code.indexOf(QLatin1Char('\n'), length * i / count);
        if (lineBreak < 0 || lineBreak + 1 <= cuts.back() + overlap || lineBreak + 1 >= length) {
            break;
        }
        cuts.push_back(lineBreak + 1);
    }
    const auto partCount = static_cast<int>(cuts.size());
    if (partCount < 2) {
        return singlePass();
    }
    const auto cutAfter = [&](int part) {
        return part + 1 < partCount ? cuts[part + 1] : length + 1;
    };
    const auto request = [&](qsizetype from, int part, qsizetype headUntil) {
        const qsizetype next = cutAfter(part);
        return SyntaxHighlight::SegmentRequest{from, next > length ? next : next + overlap,
                                               headUntil, next};
    };
    while (static_cast<int>(helpers.size()) < partCount - 1) {
        helpers.push_back(std::make_unique<Helper>());
    }
    std::vector<Segment> segments(static_cast<std::size_t>(partCount));
    const bool ignoreIllegals = own.ignoreIllegals();
    for (int part = 1; part < partCount; ++part) {
        const SyntaxHighlight::SegmentRequest asked =
            request(cuts[part], part, cuts[part] + overlap);
        Segment* target = &segments[static_cast<std::size_t>(part)];
        helpers[static_cast<std::size_t>(part - 1)]->start(
            [&code, &language, &theme, asked, target, ignoreIllegals](SyntaxHighlight& engine) {
                engine.setIgnoreIllegals(ignoreIllegals);
                *target = engine.highlightSegment(code, language, theme, asked);
            });
    }
    segments[0] = own.highlightSegment(code, language, theme, request(0, 0, 0));
    for (int part = 1; part < partCount; ++part) {
        helpers[static_cast<std::size_t>(part - 1)]->wait();
    }
    statistics.parts = partCount;

    QList<HighlightRange> ranges;
    ranges.append({{0, length}, defaultTextAttributes(theme)});
    Segment proven = std::move(segments[0]);
    qsizetype provenFrom = 0;
    qsizetype iterations = proven.iterations;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        iterations += segments[i].iterations;
    }
    // Where the first run gives way to another: from there on loop counts are per run.
    qsizetype firstHandOver = -1;
    const auto handOver = [&](Segment&& run, qsizetype at) {
        appendRanges(ranges, proven, provenFrom, at);
        proven = std::move(run);
        provenFrom = at;
        firstHandOver = firstHandOver < 0 ? at : firstHandOver;
    };
    // Second starts for the parts, made when a part first fails to meet the run before it.
    std::vector<Segment> alternatives(static_cast<std::size_t>(partCount));
    bool alternativesMade = false;
    int next = 1;
    while (proven.outcome == Segment::Outcome::Finished && proven.end < length) {
        std::optional<Segment> continued;
        if (next < partCount) {
            const auto index = static_cast<std::size_t>(next);
            const qsizetype meeting = meetingPoint(proven, provenFrom, segments[index]);
            if (meeting >= 0) {
                handOver(std::move(segments[index]), meeting);
                ++next;
                continue;
            }
            const qsizetype alternativeMeeting =
                meetingPoint(proven, provenFrom, alternatives[index]);
            if (alternativeMeeting >= 0) {
                ++statistics.alternatives;
                handOver(std::move(alternatives[index]), alternativeMeeting);
                ++next;
                continue;
            }
            if (next + 1 < partCount && proven.end > cuts[index + 1]) {
                ++next; // that part's beginning lies behind the proven run already
                continue;
            }
            if (!alternativesMade) {
                // The parts from here on most likely started in a state other than the pass's
                // (after an unmatched quote, say, the pass is inside a string where they are
                // not): each gets a second start inside a quoted span of its first run, on the
                // helpers, while this thread continues the proven run.
                alternativesMade = true;
                std::vector<Helper*> started;
                for (int part = next; part < partCount; ++part) {
                    const auto at = static_cast<std::size_t>(part);
                    const qsizetype from = secondStart(code, segments[at], cuts[at], overlap);
                    if (from < 0) {
                        continue;
                    }
                    const SyntaxHighlight::SegmentRequest asked =
                        request(from, part, from + overlap);
                    Segment* target = &alternatives[at];
                    Helper* helper = helpers[started.size()].get();
                    helper->start([&code, &language, &theme, asked, target,
                                   ignoreIllegals](SyntaxHighlight& engine) {
                        engine.setIgnoreIllegals(ignoreIllegals);
                        *target = engine.highlightSegment(code, language, theme, asked);
                    });
                    started.push_back(helper);
                }
                continued = own.highlightSegment(code, language, theme,
                                                 request(proven.end, next, proven.end));
                for (Helper* helper : started) {
                    helper->wait();
                }
                for (const Segment& alternative : alternatives) {
                    iterations += alternative.iterations;
                }
                const qsizetype meetingNow = meetingPoint(proven, provenFrom, alternatives[index]);
                if (meetingNow >= 0) {
                    iterations += continued->iterations; // computed, if not needed
                    ++statistics.alternatives;
                    handOver(std::move(alternatives[index]), meetingNow);
                    ++next;
                    continue;
                }
            }
        }
        // The proven run rests where it stopped: a fresh run from there continues it exactly.
        const qsizetype from = proven.end;
        if (!continued) {
            continued = own.highlightSegment(code, language, theme,
                                             request(from, std::min(next, partCount - 1), from));
        }
        ++statistics.continuations;
        iterations += continued->iterations;
        handOver(std::move(*continued), from);
        ++next;
    }
    if (proven.outcome != Segment::Outcome::Finished || proven.end != length) {
        return singlePass(); // the pass fails (or an answer was malformed): as a single pass
    }
    if (firstHandOver >= 0 && iterations > loopGuardIterations && iterations > 3 * firstHandOver) {
        return singlePass(); // highlight.js's loop guard could have fired in a later run
    }
    appendRanges(ranges, proven, provenFrom, length + 1);
    statistics.singlePass = false;
    return ranges;
}
