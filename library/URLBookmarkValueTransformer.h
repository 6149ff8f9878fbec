#pragma once

#include <QString>
#include <QVariant>

// Shows a bookmark as the linked file's path; anything that does not resolve shows as "".
class URLBookmarkValueTransformer {
public:
    static QString transformedValue(const QVariant& value);
};
