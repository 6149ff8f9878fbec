#pragma once

#include "AppcastItem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Reads an appcast: RSS 2.0 with the Sparkle namespace. Items without a version are skipped.
class Appcast {
public:
    Appcast() = delete;

    // The items in document order; none (with `error` filled) when the text is not well-formed
    // XML, is not RSS, or has no item with a version.
    static std::optional<QList<AppcastItem>> parse(const QByteArray& xml, QString* error = nullptr);

    // The item with the highest version, when it is newer than `currentVersion`.
    static std::optional<AppcastItem> bestUpdate(const QList<AppcastItem>& items,
                                                 const QString& currentVersion);
};
