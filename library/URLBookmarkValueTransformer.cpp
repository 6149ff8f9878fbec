/*
 * Resolves the bytes of a bookmark to a path, with an empty string for other types, empty bytes
 * and failed resolves.
 */
#include "URLBookmarkValueTransformer.h"

#include "Bookmark.h"

QString URLBookmarkValueTransformer::transformedValue(const QVariant& value) {
    if (value.typeId() != QMetaType::QByteArray) {
        return {};
    }
    const QByteArray bytes = value.toByteArray();
    if (bytes.isEmpty()) {
        return {};
    }
    const auto resolved = Bookmark::resolve(bytes);
    return resolved ? resolved->path : QString();
}
