/*
 * Writes hot-key bindings to JSON and reads them back. Decoding parses the whole text first, then
 * checks the elements in order and stops at the first fault, so a caller gets either every binding
 * or none. Failures on both sides come back as an empty optional, with details in the caller's
 * AppError if one was passed; on success that error is left untouched.
 */
#include "RegisteredHotKey.h"

#include "JSONText.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

AppError dataError(const QString& description, const QString& reason) {
    AppError error;
    error.description = description;
    error.failureReason = reason;
    error.code = 4864; // the coder's "data corrupted" code
    error.domain = QStringLiteral("NSCocoaErrorDomain");
    return error;
}

// Descriptions for decode(): the first covers bad syntax and wrong types, the second an absent
// key. The failure reason carries the details.
const QString corrupted =
    QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
const QString missing = QStringLiteral("The data couldn’t be read because it is missing.");

// "element 2 (line 1, column 40), "key"": which binding, where it starts and which key.
QString at(const QByteArray& data, std::size_t index, const char* key) {
    return QStringLiteral("element %1 (%2), \"%3\"")
        .arg(index)
        .arg(JSONText::position(data, JSONText::elementOffset(data, qsizetype(index))))
        .arg(QLatin1String(key));
}

// Accepts a JSON number only if it is a whole value that fits 64 unsigned bits, however the parser
// stored it; strings, booleans and null give nothing.
std::optional<std::uint64_t> unsignedValue(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>();
    }
    // The parser stores non-negative integers as unsigned, so what arrives here from parsed text
    // is normally negative, such as -1, and is refused.
    if (value.is_number_integer()) {
        const auto signedValue = value.get<std::int64_t>();
        if (signedValue < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(signedValue);
    }
    if (value.is_number_float()) {
        // 5.0 is a whole number; 5.5 and -1.0 are not values of the flags.
        const double number = value.get<double>();
        // The limit is 2^64, compared with >= because the largest 64-bit value has no exact double
        // and would round up to it. Casting a double outside the range is undefined, so this test
        // must precede the cast. An integer literal too big for 64 bits, such as
        // 18446744073709551616, is also parsed as a double and is refused here.
        if (!std::isfinite(number) || number < 0 || std::floor(number) != number ||
            number >= 18446744073709551616.0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(number);
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> RegisteredHotKey::encode(const std::vector<RegisteredHotKey>& bindings,
                                                   AppError* error) {
    // An ordered array keeps the members in insertion order; with no bindings the result is "[]".
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const auto& binding : bindings) {
        nlohmann::ordered_json object;
        object["id"] = binding.id.toStdString();
        object["key"] = binding.key.toStdString();
        object["modifiers"] = binding.modifiers;
        array.push_back(std::move(object));
    }
    try {
        // dump() throws on a string that is not valid UTF-8, which is why it stands inside the
        // try.
        const std::string text = array.dump();
        return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    } catch (const nlohmann::json::exception& e) {
        if (error) {
            AppError failure;
            failure.description =
                QStringLiteral("The data couldn’t be written because it isn’t in the correct "
                               "format.");
            failure.failureReason = QString::fromUtf8(e.what());
            failure.code = 2048;
            failure.domain = QStringLiteral("NSCocoaErrorDomain");
            *error = failure;
        }
        return std::nullopt;
    }
}

std::optional<std::vector<RegisteredHotKey>> RegisteredHotKey::decode(const QByteArray& data,
                                                                      AppError* error) {
    // Returns std::nullopt itself, so `return fail(...)` converts to decode()'s result type and
    // both reports and leaves in one step.
    auto fail = [&](const QString& description, const QString& reason) {
        if (error) {
            *error = dataError(description, reason);
        }
        return std::nullopt;
    };
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(data.constData(), data.constData() + data.size());
    } catch (const nlohmann::json::exception& e) {
        // Not the reader's own message, which quotes the text it read last.
        return fail(corrupted, QStringLiteral("The given data was not valid JSON: ") +
                                   JSONText::describeFailure(data, e));
    }
    // Needed before the loop: a bare `null` has size 0 and would pass for an empty list, and
    // indexing an object by number would throw outside the try above.
    if (!document.is_array()) {
        return fail(corrupted, QStringLiteral("Expected to decode Array but found another type."));
    }
    std::vector<RegisteredHotKey> bindings;
    bindings.reserve(document.size());
    for (std::size_t index = 0; index < document.size(); ++index) {
        const auto& element = document[index];
        // find() on a non-object just answers end(), so without this test a number or string
        // element would be reported as lacking "id".
        if (!element.is_object()) {
            return fail(corrupted, QStringLiteral("element %1 (%2): expected to decode Dictionary "
                                                  "but found another type.")
                                       .arg(index)
                                       .arg(JSONText::position(
                                           data, JSONText::elementOffset(data, qsizetype(index)))));
        }
        RegisteredHotKey binding;
        for (const char* key : {"id", "key"}) {
            const auto found = element.find(key);
            if (found == element.end()) {
                return fail(missing, QStringLiteral("No value associated with key ") +
                                         at(data, index, key) + QLatin1Char('.'));
            }
            if (!found->is_string()) {
                return fail(corrupted, QStringLiteral("Expected to decode String for ") +
                                           at(data, index, key) + QLatin1Char('.'));
            }
            // Borrowed from the parsed document, not copied. The string_view comparison below
            // looks at the characters, not at the pointers.
            const auto& text = found->get_ref<const std::string&>();
            (std::string_view(key) == "id" ? binding.id : binding.key) =
                QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        const auto modifiers = element.find("modifiers");
        if (modifiers == element.end()) {
            return fail(missing, QStringLiteral("No value associated with key ") +
                                     at(data, index, "modifiers") + QLatin1Char('.'));
        }
        const auto value = unsignedValue(*modifiers);
        if (!value) {
            return fail(corrupted,
                        QStringLiteral("Expected to decode a non-negative whole number for ") +
                            at(data, index, "modifiers") + QLatin1Char('.'));
        }
        binding.modifiers = *value;
        bindings.push_back(std::move(binding));
    }
    return bindings;
}
