#pragma once

#include "ColourMap.h"
#include "HVCodeEditorSyntaxtHighlighter.h"
#include "ThemeAttributes.h"

#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct HighlightRange;

// The formats of the highlighted text, each stored once; shared by the main thread and the
// worker, only ever appended to, so an index stays valid. Formats go in and come out as copies
// of their own: the table's formats are touched under its lock only.
class HighlightFormatTable {
public:
    int intern(const QTextCharFormat& format);
    QTextCharFormat format(int id) const;
    QList<QTextCharFormat> snapshot() const;

private:
    mutable std::mutex mutex;
    QList<QTextCharFormat> formats;
};

// The colours of a whole text, block by block (one block per line).
struct HighlightResult {
    quint64 pass = 0;
    // True when highlight.js gave nothing: the text keeps the colours it has.
    bool empty = true;
    // True for the colours of a beginning of the text only, sent ahead of the whole.
    bool preview = false;
    ColourMap colours;
};

// Applies the ranges in order, each replacing the format of its range (so an inner span wins
// over the outer ones), and cuts the outcome into runs per line. A range without a colour of
// its own keeps the colour of the text it lies on (as the theme's style sheets do), rather than
// falling back to black, which cannot be read on a dark background.
HighlightResult computeHighlightResult(quint64 pass, const QString& text,
                                       const QList<HighlightRange>& ranges,
                                       HighlightFormatTable& table);

// Runs highlight.js on a thread of its own, with an engine of its own created there. Only the
// newest request waits; a request that is replaced before it started is never computed, but
// every pass that was computed is posted to the highlighter's thread.
class HighlightWorker {
public:
    HighlightWorker(HVCodeEditorSyntaxtHighlighter* owner,
                    std::shared_ptr<HighlightFormatTable> table);
    ~HighlightWorker();
    HighlightWorker(const HighlightWorker&) = delete;
    HighlightWorker& operator=(const HighlightWorker&) = delete;

    // With `previewLength` > 0 the first `previewLength` units are highlighted and posted first
    // (a preview, marked so), then the whole text.
    void request(quint64 pass, QString text, QString language, ThemeAttributes theme,
                 qsizetype previewLength = 0, bool wholeTextOnly = false);

private:
    struct Request {
        quint64 pass = 0;
        QString text;
        QString language;
        ThemeAttributes theme;
        qsizetype previewLength = 0;
        bool wholeTextOnly = false;
    };

    void run();

    HVCodeEditorSyntaxtHighlighter* owner;
    std::shared_ptr<HighlightFormatTable> table;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Request> pending;
    bool stopping = false;
    std::thread thread;
};
