/*
 * Turns a citation's target description and a host's failure into JSON objects and back. Writing
 * reports no errors; reading goes through readObject, whose callback takes the fields in turn and
 * builds the value only once they have all been read. The first field that fails ends the read
 * with its error.
 */
#include "doctrinecore/CitationHost.h"

namespace vm {

using namespace doctrine_detail;

QJsonObject CitationTargetDescription::toJson() const {
    QJsonObject out{
        {QStringLiteral("kind"), rawValue(kind)},
        {QStringLiteral("documentDisplayName"), documentDisplayName},
        {QStringLiteral("displayDescription"), displayDescription},
    };
    writeOptional(out, QStringLiteral("selectedTextPreview"), selectedTextPreview,
                  [](const QString& s) { return QJsonValue(s); });
    return out;
}

json::JsonResult<CitationTargetDescription> CitationTargetDescription::fromJson(const QJsonValue& value,
                                                                                const json::Path& path) {
    return readObject<CitationTargetDescription>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<CitationTargetDescription> {
            VM_DOCTRINE_TRY(kind, requiredEnum<CitationTargetKind>(r, QStringLiteral("kind")));
            VM_DOCTRINE_TRY(document, r.requiredString(QStringLiteral("documentDisplayName")));
            VM_DOCTRINE_TRY(description, r.requiredString(QStringLiteral("displayDescription")));
            // Two layers: the result says whether the field could be read, the optional inside it
            // whether there is a preview. Only the result is unwrapped, so a missing preview
            // reaches the struct as an empty optional.
            const auto preview = r.optionalString(QStringLiteral("selectedTextPreview"));
            if (!preview) return std::unexpected(preview.error());
            // Filled by position: document and description are both strings, so swapping them
            // would still compile.
            return CitationTargetDescription{kind, document, description, *preview};
        });
}

QJsonObject CitationHostFailure::toJson() const {
    return QJsonObject{{QStringLiteral("code"), rawValue(code)}, {QStringLiteral("message"), message}};
}

json::JsonResult<CitationHostFailure> CitationHostFailure::fromJson(const QJsonValue& value,
                                                                    const json::Path& path) {
    return readObject<CitationHostFailure>(
        value, path, [](const json::ObjectReader& r) -> json::JsonResult<CitationHostFailure> {
            VM_DOCTRINE_TRY(code, requiredEnum<CitationHostFailure::Code>(r, QStringLiteral("code")));
            VM_DOCTRINE_TRY(message, r.requiredString(QStringLiteral("message")));
            return CitationHostFailure{code, message};
        });
}

}  // namespace vm
