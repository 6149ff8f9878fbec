// Prints how long parseHighlightedHTML takes for highlight.js-shaped HTML of growing size (the
// HTML of a 1 MB shell script is about 2.7 MB), and for inputs that would make a rescanning
// parser quadratic. Linear time shows as a constant time per MB.
#include "HighlightedHTMLParser.h"

#include <QElapsedTimer>
#include <QString>
#include <algorithm>
#include <cstdio>

namespace {

// Lines like the HTML that highlight.js writes for a shell script: spans, references and plain
// runs, about 2.7 characters of HTML per character of code.
QString shellHTML(qsizetype targetSize) {
    QString html;
    html.reserve(targetSize + 512);
    for (int line = 0; html.size() < targetSize; ++line) {
        html += QStringLiteral(
                    "<span class=\"hljs-keyword\">if</span> [ -f <span class=\"hljs-string\">&quot;"
                    "<span class=\"hljs-variable\">$file_%1</span>&quot;</span> ]; <span "
                    "class=\"hljs-keyword\">then</span> <span class=\"hljs-built_in\">echo</span> "
                    "<span class=\"hljs-string\">&quot;found &amp; ok&quot;</span> &gt; /dev/null; "
                    "<span class=\"hljs-keyword\">fi</span> <span class=\"hljs-comment\"># step "
                    "%1 &lt;done&gt;</span>\n    cp -r /usr/share/doc/package-%1/README.txt "
                    "/srv/backup/target/directory/ &amp;&amp; chmod 0644 /srv/backup/target/"
                    "directory/README.txt || rm -f /srv/backup/target/directory/README.txt\n")
                    .arg(line);
    }
    return html;
}

struct Timing {
    double bestMs;
    qsizetype decodedLength;
    bool parsed;
};

template <typename Fn> Timing measure(Fn&& run, int rounds) {
    Timing timing{1e300, 0, false};
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        const auto [parsed, length] = run();
        timing.bestMs = std::min(timing.bestMs, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timing.parsed = parsed;
        timing.decodedLength = length;
    }
    return timing;
}

Timing parse(const QString& html, int rounds = 9) {
    return measure(
        [&] {
            QString buffer;
            auto root = parseHighlightedHTML(html, buffer);
            return std::pair{root != nullptr, buffer.size()};
        },
        rounds);
}

void report(const char* what, const QString& html, const Timing& t) {
    const double mb = static_cast<double>(html.size()) / 1e6;
    std::printf("%-44s %7.2f M chars  %8.2f ms  %7.2f ms/M  %s, %lld chars decoded\n", what, mb,
                t.bestMs, t.bestMs / mb, t.parsed ? "parsed" : "rejected",
                static_cast<long long>(t.decodedLength));
}

} // namespace

int main() {
    std::printf("parseHighlightedHTML, best of 9 runs\n");
    for (const qsizetype size : {675'000, 1'350'000, 2'700'000, 5'400'000}) {
        const QString html = shellHTML(size);
        report("shell script HTML", html, parse(html));
    }

    const qsizetype big = 2'700'000;
    {
        // One text run full of ampersands that are no references.
        QString html(big, u'&');
        report("ampersands without references", html, parse(html));
    }
    {
        QString html;
        while (html.size() < big) {
            html += QStringLiteral("&abcdefghij &#1234567 &#x12345 ");
        }
        report("incomplete references", html, parse(html));
    }
    {
        // Deep nesting, then the closing tags.
        QString html;
        const int depth = 100'000;
        for (int i = 0; i < depth; ++i) {
            html += QStringLiteral("<span class=\"hljs-string\">x");
        }
        for (int i = 0; i < depth; ++i) {
            html += QStringLiteral("</span>");
        }
        report("100,000 nested spans", html, parse(html));
    }
    {
        // A large document that ends in an opening tag whose quote never comes.
        QString html = shellHTML(big) + QStringLiteral("<span class=\"") + QString(big / 10, u'a');
        report("shell HTML + unterminated opening tag", html, parse(html));
    }
    {
        QString html = shellHTML(big);
        html.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
        report("shell HTML with Windows line endings", html, parse(html));
    }
    return 0;
}
