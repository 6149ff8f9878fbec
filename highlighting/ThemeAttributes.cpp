/*
 * Reads a highlighting theme from JSON, writes it back and turns it into Qt text formats. One
 * table pairs each token class's JSON key with its member, and reading, writing and lookup by
 * class name all go through it. Reading passes values through a Reader that remembers the first
 * fault, and the theme is handed out only when there was none. For a span, attributeForClasses
 * merges its class names into one attribute, which classTextAttributes then turns into a font and
 * a colour; plain text takes defaultTextAttributes instead.
 */
#include "ThemeAttributes.h"

#include <QFontDatabase>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

using Attribute = ThemeAttributes::Attribute;
using AttributeField = std::optional<Attribute> ThemeAttributes::*;

// The member pointer lets one loop reach the same field in whichever theme it is applied to.
struct ClassField {
    const char* key;
    AttributeField field;
};

// The class attributes in field order, which is also the order of the class names after "hljs".
constexpr std::array<ClassField, hljsClassNameCount - 1> classFields = {{
    {"comment", &ThemeAttributes::comment},
    {"quote", &ThemeAttributes::quote},
    {"variable", &ThemeAttributes::variable},
    {"templateVariable", &ThemeAttributes::templateVariable},
    {"tag", &ThemeAttributes::tag},
    {"name", &ThemeAttributes::name},
    {"selectorId", &ThemeAttributes::selectorId},
    {"selectorClass", &ThemeAttributes::selectorClass},
    {"regexp", &ThemeAttributes::regexp},
    {"deletion", &ThemeAttributes::deletion},
    {"number", &ThemeAttributes::number},
    {"builtIn", &ThemeAttributes::builtIn},
    {"literal", &ThemeAttributes::literal},
    {"type", &ThemeAttributes::type},
    {"params", &ThemeAttributes::params},
    {"meta", &ThemeAttributes::meta},
    {"link", &ThemeAttributes::link},
    {"attribute", &ThemeAttributes::attribute},
    {"string", &ThemeAttributes::string},
    {"symbol", &ThemeAttributes::symbol},
    {"bullet", &ThemeAttributes::bullet},
    {"addition", &ThemeAttributes::addition},
    {"title", &ThemeAttributes::title},
    {"section", &ThemeAttributes::section},
    {"keyword", &ThemeAttributes::keyword},
    {"selectorTag", &ThemeAttributes::selectorTag},
    {"emphasis", &ThemeAttributes::emphasis},
    {"strong", &ThemeAttributes::strong},
}};

constexpr double defaultFontSize = 13.0;

// This text is for a required value that is absent or null; the one after it is for malformed JSON
// and for values of the wrong type.
const QString missingText = QStringLiteral("The data couldn’t be read because it is missing.");
const QString formatText =
    QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");

// Decoding stops at the first fault; the reason names the key path.
struct Reader {
    // Filled only once failed is set.
    AppError error;
    bool failed = false;

    // Later faults are dropped, because fromJSON goes on to the remaining fields after one. With a
    // numeric "fontName" and no "defaultAttributes", the error names fontName.
    void fail(const QString& description, const QString& reason) {
        if (!failed) {
            failed = true;
            error.description = description;
            error.failureReason = reason;
            error.domain = QStringLiteral("ThemeDecodingError");
        }
    }
    void typeMismatch(const QString& path, const char* expected) {
        fail(formatText,
             QStringLiteral("Expected %1 at \"%2\".").arg(QLatin1String(expected), path));
    }

    // An empty result can mean an absent colour, which is allowed, or a fault; only failed tells
    // the two apart.
    std::optional<Color> color(const QJsonValue& value, const QString& path) {
        if (value.isUndefined() || value.isNull()) {
            return std::nullopt;
        }
        if (!value.isString()) {
            typeMismatch(path, "a colour string");
            return std::nullopt;
        }
        return hexColor(value.toString());
    }

    // Callers must rule out an absent or null value first if the attribute is optional, since here
    // either one is a type mismatch.
    std::optional<Attribute> attribute(const QJsonValue& value, const QString& path) {
        if (!value.isObject()) {
            typeMismatch(path, "an object");
            return std::nullopt;
        }
        const QJsonObject object = value.toObject();
        Attribute result;
        // A fault in the colour does not return at once; the check of failed at the end catches
        // it.
        result.color = color(object.value(QLatin1String("color")), path + QStringLiteral(".color"));
        const QJsonValue traits = object.value(QLatin1String("textAttributes"));
        const QString traitsPath = path + QStringLiteral(".textAttributes");
        // Unlike the colour, the trait list is required: an attribute without traits has to carry
        // an empty array.
        if (traits.isUndefined() || traits.isNull()) {
            fail(missingText, QStringLiteral("No value for \"%1\".").arg(traitsPath));
            return std::nullopt;
        }
        if (!traits.isArray()) {
            typeMismatch(traitsPath, "an array of strings");
            return std::nullopt;
        }
        const QJsonArray array = traits.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!array.at(i).isString()) {
                // The index is part of the path: a number as the second trait of "comment" is
                // reported at "comment.textAttributes[1]".
                typeMismatch(QStringLiteral("%1[%2]").arg(traitsPath).arg(i), "a string");
                return std::nullopt;
            }
            result.textAttributes.append({array.at(i).toString()});
        }
        // The flag covers the whole document, so a sound attribute read after an earlier fault is
        // dropped as well. That loses nothing, as the document is already rejected.
        if (failed) {
            return std::nullopt;
        }
        return result;
    }
};

// ordered_json keeps insertion order, so "color" comes before "textAttributes" in the output.
nlohmann::ordered_json attributeJSON(const Attribute& attribute) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (attribute.color) {
        object["color"] = attribute.color->hexText().toStdString();
    }
    // Created even when there are no traits, because the reader rejects an attribute without this
    // key.
    object["textAttributes"] = nlohmann::ordered_json::array();
    for (const auto& trait : attribute.textAttributes) {
        object["textAttributes"].push_back(trait.rawValue.toStdString());
    }
    return object;
}

// Lives at namespace scope because classAttribute returns a reference, which must stay valid after
// the call.
const std::optional<Attribute> noAttribute;

// The family that CoreText-era theme documents name for their monospaced font; where it is not
// installed the fixed-pitch hint lets fontconfig pick the system's monospace font.
bool wantsFixedPitch(const QString& family) {
    // Whole names are compared without regard to case: "monaco" matches, "Menlo Bold" does not.
    return family.compare(QLatin1String("Monaco"), Qt::CaseInsensitive) == 0 ||
           family.compare(QLatin1String("Menlo"), Qt::CaseInsensitive) == 0;
}

} // namespace

ThemeAttributes::ThemeAttributes() : defaultAttributes{Color(0.0, 0.0, 0.0, 1.0), {}} {}

// Every branch records its faults in the reader, and the single check at the end decides the
// result. On success the caller's error object is left untouched.
std::optional<ThemeAttributes> ThemeAttributes::fromJSON(const QByteArray& json, AppError* error) {
    Reader reader;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    ThemeAttributes theme;
    if (parseError.error != QJsonParseError::NoError) {
        reader.fail(formatText,
                    QStringLiteral("The given data was not valid JSON: %1 at offset %2.")
                        .arg(parseError.errorString())
                        .arg(parseError.offset));
    } else if (!document.isObject()) {
        reader.typeMismatch(QStringLiteral("(top level)"), "an object");
    } else {
        const QJsonObject object = document.object();

        const QJsonValue fontName = object.value(QLatin1String("fontName"));
        if (fontName.isString()) {
            theme.fontName = fontName.toString();
        } else if (!fontName.isUndefined() && !fontName.isNull()) {
            reader.typeMismatch(QStringLiteral("fontName"), "a string");
        }

        const QJsonValue fontSize = object.value(QLatin1String("fontSize"));
        // The range is not checked here: a size of -3 is stored and written back as it is, and
        // themeFont replaces it when a font is made.
        if (fontSize.isDouble()) {
            theme.fontSize = fontSize.toDouble();
        } else if (!fontSize.isUndefined() && !fontSize.isNull()) {
            reader.typeMismatch(QStringLiteral("fontSize"), "a number");
        }

        const QJsonValue defaults = object.value(QLatin1String("defaultAttributes"));
        if (defaults.isUndefined() || defaults.isNull()) {
            reader.fail(missingText, QStringLiteral("No value for \"defaultAttributes\"."));
        } else if (auto attribute =
                       reader.attribute(defaults, QStringLiteral("defaultAttributes"))) {
            theme.defaultAttributes = *attribute;
        }

        theme.backgroundColor = reader.color(object.value(QLatin1String("backgroundColor")),
                                             QStringLiteral("backgroundColor"));

        for (const auto& entry : classFields) {
            const QString key = QString::fromLatin1(entry.key);
            const QJsonValue value = object.value(key);
            // Tested before the call because Reader::attribute would take a missing or null class
            // for a type mismatch.
            if (!value.isUndefined() && !value.isNull()) {
                // The member access binds tighter than the pointer-to-member operator, so
                // entry.field is taken first and then applied to theme.
                theme.*entry.field = reader.attribute(value, key);
            }
        }
    }
    if (reader.failed) {
        if (error) {
            *error = reader.error;
        }
        return std::nullopt;
    }
    return theme;
}

// Uses the same keys and the same table as fromJSON, so a new class attribute needs only its
// member and its row there to be both read and written.
QByteArray ThemeAttributes::toJSON() const {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    if (fontName) {
        object["fontName"] = fontName->toStdString();
    }
    if (fontSize) {
        // A size that is not finite is dumped as null, which fromJSON reads as absent.
        object["fontSize"] = *fontSize;
    }
    object["defaultAttributes"] = attributeJSON(defaultAttributes);
    if (backgroundColor) {
        object["backgroundColor"] = backgroundColor->hexText().toStdString();
    }
    for (const auto& entry : classFields) {
        if (const auto& attribute = this->*entry.field) {
            object[entry.key] = attributeJSON(*attribute);
        }
    }
    return QByteArray::fromStdString(object.dump());
}

// The lookup is by position: the table has no row for hljs, so each class sits one place below its
// enumerator's value, and comment with value 1 is found at index 0. Rows and enumerators must
// therefore stay in the same order. A row left out gives no compile error, only a null member
// pointer at the end of the array.
const std::optional<ThemeAttributes::Attribute>&
ThemeAttributes::classAttribute(HLJSClassName className) const {
    // Must come before the subtraction, which has no valid index for hljs.
    if (className == HLJSClassName::hljs) {
        return noAttribute;
    }
    return this->*classFields[static_cast<std::size_t>(className) - 1].field;
}

// Merges from left to right. If comment has grey and "italic", and keyword has no colour and
// "bold", the pair gives grey with both traits. No class names, or only unknown ones, give an
// attribute without colour or traits.
ThemeAttributes::Attribute ThemeAttributes::attributeForClasses(const QStringList& classes) const {
    Attribute result;
    for (const QString& className : classes) {
        const auto known = hljsClassNameFromText(className);
        if (!known) {
            continue;
        }
        const std::optional<Attribute>& styled = classAttribute(*known);
        // The default stands in for a whole missing attribute, not for a missing colour: a styled
        // class without a colour adds none, and an earlier class's colour remains.
        const Attribute& taken = styled ? *styled : defaultAttributes;
        if (taken.color) {
            result.color = taken.color;
        }
        // Duplicates stay in the list; themeFont only asks whether a trait occurs.
        result.textAttributes.append(taken.textAttributes);
    }
    return result;
}

QFont themeFont(const QList<ThemeAttributes::TextAttribute>& textAttributes,
                const ThemeAttributes& theme) {
    // A size that no font can have (zero, negative, not a number) counts as no size.
    double size = theme.fontSize.value_or(defaultFontSize);
    // The finite test is needed besides the comparison, because NaN <= 0.0 is false and infinity
    // is positive.
    if (!std::isfinite(size) || size <= 0.0) {
        size = defaultFontSize;
    }
    QFont font;
    if (theme.fontName) {
        font.setFamily(*theme.fontName);
        if (wantsFixedPitch(*theme.fontName)) {
            font.setStyleHint(QFont::Monospace);
            font.setFixedPitch(true);
        }
    } else {
        // Only the family is taken from the system font; its size, weight and style are not.
        font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    }
    font.setPointSizeF(size);
    // Without traits, weight and style stay as the default QFont has them. Any trait, even an
    // unknown one, sets both explicitly, so a list with just "italic" also fixes the weight to
    // normal.
    if (!textAttributes.isEmpty()) {
        bool bold = false;
        bool italic = false;
        for (const auto& trait : textAttributes) {
            bold = bold || trait.rawValue == QLatin1String("bold");
            italic = italic || trait.rawValue == QLatin1String("italic");
        }
        font.setWeight(bold ? QFont::Bold : QFont::Normal);
        font.setStyle(italic ? QFont::StyleItalic : QFont::StyleNormal);
    }
    return font;
}

QTextCharFormat defaultTextAttributes(const ThemeAttributes& theme) {
    QTextCharFormat format;
    format.setFont(themeFont({}, theme));
    // Black applies only when defaultAttributes has no colour, so plain text always gets an
    // explicit foreground.
    const Color color = theme.defaultAttributes.color.value_or(Color(0.0, 0.0, 0.0, 1.0));
    format.setForeground(color.toQColor());
    return format;
}

QTextCharFormat classTextAttributes(const ThemeAttributes::Attribute& attribute,
                                    const ThemeAttributes& theme) {
    QTextCharFormat format;
    format.setFont(themeFont(attribute.textAttributes, theme));
    // Without a colour the foreground property stays unset, so merging this format over another
    // keeps the colour already there.
    if (attribute.color) {
        format.setForeground(attribute.color->toQColor());
    }
    return format;
}
