/*
 * Turns Markdown into one HTML page by way of a QTextDocument. Each block first loses its links
 * that start with "../"; a heading with text then gets an anchor name derived from that text. Both
 * steps edit the document in place, so they must come before toHtml(). The exported string is then
 * patched to swap the body's inline style for a few CSS rules.
 */
#include "GuideHtml.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

QString GuideHtml::anchorOf(const QString& heading) {
    static const QRegularExpression dropped(QStringLiteral("[^a-z0-9 _-]"));
    QString anchor = heading.toLower();
    // Needs the lower-cased text, as the pattern would drop capitals too. Spaces are not
    // collapsed: "Keys & mouse" becomes "keys--mouse".
    anchor.remove(dropped);
    anchor.replace(QLatin1Char(' '), QLatin1Char('-'));
    return anchor;
}

namespace {

// A link out of the documentation folder (the README of the sources) leads nowhere once the
// page is installed: its text stays, the link goes.
void dropLinksOutside(QTextDocument& document, const QTextBlock& block) {
    // Collected first, because reformatting changes the fragments that the iterator walks.
    QList<QTextFragment> outside;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().anchorHref().startsWith(QLatin1String("../"))) {
            outside.append(it.fragment());
        }
    }
    for (const QTextFragment& fragment : outside) {
        QTextCursor cursor(&document);
        cursor.setPosition(fragment.position());
        cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
        QTextCharFormat plain = fragment.charFormat();
        plain.setAnchor(false);
        plain.setAnchorHref(QString());
        plain.clearForeground();
        plain.setFontUnderline(false);
        // Replaces the format rather than merging it, since a merge would leave the cleared colour
        // in place.
        cursor.setCharFormat(plain);
    }
}

} // namespace

QString GuideHtml::fromMarkdown(const QString& markdown, const QString& title) {
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Must run before the anchor is set: setAnchor(false) would switch off a heading's new
        // anchor.
        dropLinksOutside(document, block);
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty()) {
            continue;
        }
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat target;
        target.setAnchor(true);
        target.setAnchorNames({anchorOf(block.text())});
        // Merging keeps the heading's own font and any remaining link.
        cursor.mergeCharFormat(target);
    }
    QString html = document.toHtml();
    // The browser's own font and a readable width, instead of the font of the machine that
    // built the page.
    static const QRegularExpression body(QStringLiteral("<body style=\"[^\"]*\">"));
    html.replace(body, QStringLiteral("<body>"));
    // Appended after Qt's own rules, so these win at equal specificity.
    html.replace(
        QStringLiteral("</style>"),
        QStringLiteral("body { font-family: sans-serif; max-width: 50em; margin: 1em auto; "
                       "padding: 0 1em; line-height: 1.4; }\n"
                       "img { max-width: 100%; }\n"
                       "table { border-collapse: collapse; }\n"
                       "td, th { padding: 0.2em 0.5em; }\n</style>"));
    return html;
}
