/*
 * Turns the bytes of an RSS feed into AppcastItem records and picks the one worth offering.
 * parse() walks from the root through its channels and hands each item element to readItem(),
 * which consumes it to its end. A single QXmlStreamReader is shared by reference, so each branch
 * has to leave it on the end tag of the element it handled. bestUpdate() works on the finished
 * list and leaves the ordering to VersionComparator.
 */
#include "Appcast.h"

#include "VersionComparator.h"

#include <QXmlStreamReader>

namespace {

// Elements are matched by this namespace URI, not by prefix, so a feed may bind any prefix to it.
const QString sparkleNamespace =
    QStringLiteral("http://www.andymatuschak.org/xml-namespaces/sparkle");

bool isSparkle(const QXmlStreamReader& xml) {
    return xml.namespaceUri() == sparkleNamespace;
}

// Expects the reader on the item's start tag. readNextStartElement() returns false at the item's
// end tag, and also on a reader error, which parse() checks later.
AppcastItem readItem(QXmlStreamReader& xml) {
    AppcastItem item;
    while (xml.readNextStartElement()) {
        const QStringView name = xml.name();
        if (isSparkle(xml)) {
            if (name == QLatin1String("version")) {
                item.version = xml.readElementText().trimmed();
            } else if (name == QLatin1String("shortVersionString")) {
                item.shortVersionString = xml.readElementText().trimmed();
            } else if (name == QLatin1String("releaseNotesLink")) {
                item.releaseNotesLink = QUrl(xml.readElementText().trimmed());
            } else if (name == QLatin1String("minimumSystemVersion")) {
                item.minimumSystemVersion = xml.readElementText().trimmed();
            } else {
                xml.skipCurrentElement();
            }
            // The reader has moved to the end tag by now, so the tests for plain RSS names below
            // must not run on it.
            continue;
        }
        // A foreign element with a familiar local name, such as a title from a media extension,
        // must not overwrite the item's own.
        if (!xml.namespaceUri().isEmpty()) {
            xml.skipCurrentElement();
        } else if (name == QLatin1String("title")) {
            item.title = xml.readElementText().trimmed();
        } else if (name == QLatin1String("description")) {
            // HTML has to be escaped or in CDATA here: a real child element makes
            // readElementText() raise an error, which fails the whole parse.
            item.releaseNotes = xml.readElementText().trimmed();
        } else if (name == QLatin1String("link")) {
            item.link = QUrl(xml.readElementText().trimmed());
        } else if (name == QLatin1String("pubDate")) {
            // A date in another format gives an invalid QDateTime; the item is still kept.
            item.pubDate = QDateTime::fromString(xml.readElementText().trimmed(), Qt::RFC2822Date);
        } else if (name == QLatin1String("enclosure")) {
            const QXmlStreamAttributes attributes = xml.attributes();
            item.enclosureUrl = QUrl(attributes.value(QLatin1String("url")).toString().trimmed());
            // The attribute only fills a gap. A non-empty version element wins in either order,
            // because one that comes after the enclosure overwrites the attribute's value.
            if (item.version.isEmpty()) {
                item.version = attributes.value(sparkleNamespace, QLatin1String("version"))
                                   .toString()
                                   .trimmed();
            }
            if (item.shortVersionString.isEmpty()) {
                item.shortVersionString =
                    attributes.value(sparkleNamespace, QLatin1String("shortVersionString"))
                        .toString()
                        .trimmed();
            }
            xml.skipCurrentElement();
        } else {
            xml.skipCurrentElement();
        }
    }
    return item;
}

} // namespace

// All or nothing: one XML error discards the items already read. `error` may be null and is left
// untouched on success.
std::optional<QList<AppcastItem>> Appcast::parse(const QByteArray& data, QString* error) {
    auto failWith = [error](const QString& message) -> std::optional<QList<AppcastItem>> {
        if (error) {
            *error = message;
        }
        return std::nullopt;
    };
    if (data.trimmed().isEmpty()) {
        return failWith(QStringLiteral("the feed is empty"));
    }
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement()) {
        return failWith(xml.hasError() ? QStringLiteral("the feed is not XML: ") + xml.errorString()
                                       : QStringLiteral("the feed is empty"));
    }
    if (xml.name() != QLatin1String("rss")) {
        return failWith(QStringLiteral("the feed is not an RSS appcast (root element \"%1\")")
                            .arg(xml.name().toString()));
    }
    QList<AppcastItem> items;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        while (xml.readNextStartElement()) {
            // Requiring an empty namespace leaves out item elements of other vocabularies.
            if (xml.name() == QLatin1String("item") && xml.namespaceUri().isEmpty()) {
                AppcastItem item = readItem(xml);
                if (!item.version.isEmpty()) {
                    items.append(item);
                }
            } else {
                xml.skipCurrentElement();
            }
        }
    }
    // The loops end in the same way on an error as at an end tag, so only this check tells a
    // truncated feed from a complete one.
    if (xml.hasError()) {
        return failWith(QStringLiteral("the feed is not well-formed XML: %1 (line %2)")
                            .arg(xml.errorString())
                            .arg(xml.lineNumber()));
    }
    if (items.isEmpty()) {
        return failWith(QStringLiteral("the feed lists no release with a version"));
    }
    return items;
}

// With 1.9 and 1.10 in the list and 1.9 running, 1.10 is returned; with 1.10 running, nothing is.
// Of equal versions the first in the list stays, and an empty list gives none.
std::optional<AppcastItem> Appcast::bestUpdate(const QList<AppcastItem>& items,
                                               const QString& currentVersion) {
    std::optional<AppcastItem> best;
    for (const AppcastItem& item : items) {
        if (!best || VersionComparator::compare(item.version, best->version) > 0) {
            best = item;
        }
    }
    if (best && VersionComparator::compare(best->version, currentVersion) > 0) {
        return best;
    }
    return std::nullopt;
}
