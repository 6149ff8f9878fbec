#pragma once

#include <QString>
#include <utility>

// One entry of the language pop-up: a highlight.js identifier and its display name.
class LanguageObject {
public:
    LanguageObject(QString identifier, QString name)
        : identifier(std::move(identifier)), name(std::move(name)) {}

    QString identifier;
    QString name;

    bool operator==(const LanguageObject&) const = default;
};
