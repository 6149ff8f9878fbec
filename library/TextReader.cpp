/*
 * Turns the bytes of a file into text, or refuses them. readText() gets the bytes from FileIO and
 * hands them to decode(), which picks the encoding from the first two bytes and falls back to
 * UTF-8.
 */
#include "TextReader.h"

#include "FileIO.h"

#include <QFileInfo>
#include <QStringDecoder>

std::optional<QString> TextReader::decode(const QByteArray& data) {
    QStringDecoder::Encoding encoding = QStringDecoder::Utf8;
    if (data.startsWith("\xFF\xFE")) {
        encoding = QStringDecoder::Utf16LE;
    } else if (data.startsWith("\xFE\xFF")) {
        encoding = QStringDecoder::Utf16BE;
    }
    // A UTF-8 byte-order mark is part of the text: it is written back as it was read.
    const auto flags =
        encoding == QStringDecoder::Utf8
            ? QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom
            : QStringDecoder::Flag::Stateless;
    QStringDecoder decoder(encoding, flags);
    QString text = decoder.decode(data);
    // A zero character is valid in UTF-8 but is taken as a sign of binary data. This also refuses
    // plain English text in UTF-16 without a byte-order mark, where every second byte is zero.
    if (decoder.hasError() || text.contains(QChar(0))) {
        return std::nullopt;
    }
    return text;
}

std::optional<QString> TextReader::readText(const QString& path, AppError* error) {
    auto data = FileIO::readWholeFile(path, error);
    if (!data) {
        return std::nullopt;
    }
    auto text = decode(*data);
    // Only a decoding failure is described here; `error` went to readWholeFile() for a failed
    // read.
    if (!text && error) {
        error->description = QStringLiteral("The file \"%1\" couldn't be opened because the text "
                                            "encoding of its contents can't be determined.")
                                 .arg(QFileInfo(path).fileName());
        error->failureReason = QStringLiteral("The file is not UTF-8 or UTF-16 text.");
        error->code = 264;
        error->domain = QStringLiteral("NSCocoaErrorDomain");
    }
    return text;
}
