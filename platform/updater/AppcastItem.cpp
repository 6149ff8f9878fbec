/*
 * Chooses the page to open for a release: the first of its three locations that is http or https
 * with a host, else an empty URL.
 */
#include "AppcastItem.h"

namespace {

bool isWebLocation(const QUrl& url) {
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
}

} // namespace

QUrl AppcastItem::downloadPage() const {
    for (const QUrl& candidate : {link, releaseNotesLink, enclosureUrl}) {
        if (isWebLocation(candidate)) {
            return candidate;
        }
    }
    return {};
}
