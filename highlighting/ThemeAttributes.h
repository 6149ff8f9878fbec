#pragma once

#include "AppError.h"
#include "Color.h"
#include "HLJSClassName.h"

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTextCharFormat>
#include <optional>

// A highlighting theme: font, plain-text colour, background and one attribute per token class.
// The field names are the keys of the theme's JSON document.
class ThemeAttributes {
public:
    // A font trait; "bold" and "italic" have an effect, any other text is kept and ignored.
    struct TextAttribute {
        QString rawValue;
        bool operator==(const TextAttribute&) const = default;
    };

    struct Attribute {
        std::optional<Color> color;
        QList<TextAttribute> textAttributes;
        bool operator==(const Attribute&) const = default;
    };

    // The default theme: black text, nothing else.
    ThemeAttributes();

    std::optional<QString> fontName;
    std::optional<double> fontSize;
    Attribute defaultAttributes;
    std::optional<Color> backgroundColor;
    std::optional<Attribute> comment;
    std::optional<Attribute> quote;
    std::optional<Attribute> variable;
    std::optional<Attribute> templateVariable;
    std::optional<Attribute> tag;
    std::optional<Attribute> name;
    std::optional<Attribute> selectorId;
    std::optional<Attribute> selectorClass;
    std::optional<Attribute> regexp;
    std::optional<Attribute> deletion;
    std::optional<Attribute> number;
    std::optional<Attribute> builtIn;
    std::optional<Attribute> literal;
    std::optional<Attribute> type;
    std::optional<Attribute> params;
    std::optional<Attribute> meta;
    std::optional<Attribute> link;
    std::optional<Attribute> attribute;
    std::optional<Attribute> string;
    std::optional<Attribute> symbol;
    std::optional<Attribute> bullet;
    std::optional<Attribute> addition;
    std::optional<Attribute> title;
    std::optional<Attribute> section;
    std::optional<Attribute> keyword;
    std::optional<Attribute> selectorTag;
    std::optional<Attribute> emphasis;
    std::optional<Attribute> strong;

    bool operator==(const ThemeAttributes&) const = default;

    // Reads a theme document (UTF-8 JSON). Unknown keys are ignored, null counts as absent; a
    // missing or non-object "defaultAttributes", an attribute without "textAttributes" or any
    // value of the wrong type rejects the whole document (`error` then says why).
    static std::optional<ThemeAttributes> fromJSON(const QByteArray& json,
                                                   AppError* error = nullptr);
    // Compact JSON in field order, absent fields left out.
    QByteArray toJSON() const;

    // The class attribute of a class name ("hljs" has none here: it is styled by
    // defaultAttributes).
    const std::optional<Attribute>& classAttribute(HLJSClassName className) const;

    // Resolves a span's class names: unknown names are skipped, a known one that the theme does
    // not style counts as defaultAttributes; the last colour wins and all traits are collected.
    Attribute attributeForClasses(const QStringList& classes) const;
};

// The theme's font (fontName or the system font, fontSize or 13 points) with "bold" and "italic"
// from the trait list. "Monaco" falls back to the system's fixed-pitch font where it is missing.
QFont themeFont(const QList<ThemeAttributes::TextAttribute>& textAttributes,
                const ThemeAttributes& theme);

// Plain text: the theme font without traits and the default colour (black without one).
QTextCharFormat defaultTextAttributes(const ThemeAttributes& theme);

// One span: the theme font with the attribute's traits, and its colour only when it has one.
QTextCharFormat classTextAttributes(const ThemeAttributes::Attribute& attribute,
                                    const ThemeAttributes& theme);
