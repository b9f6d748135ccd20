/*
 * Turns styled text into plain strings that can be compared for equality, and reads pasteboard
 * items into text. A snapshot is built run by run: each attribute becomes a name and a string, and
 * paragraph styles go through their own step. An attribute that has no rule here fails the whole
 * call with an error instead of being dropped. The two readers keep "not present" (an empty
 * optional) apart from "present but unreadable" (an error), so callers have to check both levels.
 */
#include "Vellumark/pages/PagesRichTextSnapshot.h"

#include <algorithm>
#include <cstring>

namespace vm {

QString rawValue(PagesRichTextFormat format) {
    switch (format) {
        case PagesRichTextFormat::rtf:
            return QStringLiteral("rtf");
        case PagesRichTextFormat::html:
            return QStringLiteral("html");
        case PagesRichTextFormat::plainText:
            return QStringLiteral("plainText");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

// Inverts rawValue by trying each format, so the spellings live in one place. A new enumerator has
// to join this list too, or its string will not be recognised. The match is case-sensitive: "RTF"
// gives nothing.
std::optional<PagesRichTextFormat> pagesRichTextFormatFromRawValue(const QString& raw) {
    for (PagesRichTextFormat format :
         {PagesRichTextFormat::rtf, PagesRichTextFormat::html, PagesRichTextFormat::plainText}) {
        if (rawValue(format) == raw)
            return format;
    }
    return std::nullopt;
}

namespace PagesRichTextSafety {

namespace {

// The message tells the user that the document was left unchanged, so this error belongs to checks
// that run before any write.
AppError unsupported(const QString& key) {
    return AppError(QStringLiteral("지원하지 않는 ‘") + key +
                    QStringLiteral("’ 서식이 있어 문서를 바꾸지 않고 중단했습니다."));
}

// Converting to sRGB first lets colours from different colour spaces share one form. The
// components are compared bit for bit, with no rounding, and a colour without sRGB components has
// no form.
std::optional<QString> colorForm(const Color& color) {
    const auto c = color.srgbComponents();
    if (!c)
        return std::nullopt;
    return hexForm((*c)[0]) + u'|' + hexForm((*c)[1]) + u'|' + hexForm((*c)[2]) + u'|' + hexForm((*c)[3]);
}

}  // namespace

const QSet<QString>& unsupportedStructuredTypes() {
    static const QSet<QString> types = {QStringLiteral("com.apple.flat-rtfd"),
                                        QStringLiteral("NSRTFDPboardType")};
    return types;
}

QString hexForm(double value) {
    quint64 bits = 0;
    // Copying the bytes is the defined way to see a double's bits; a pointer cast would break the
    // aliasing rules. 1.0 gives "3ff0000000000000" and 0.0 gives "0", while -0.0 gives
    // "8000000000000000", so the two zeros have different forms.
    std::memcpy(&bits, &value, sizeof bits);
    return QString::number(bits, 16);
}

Result<QString> normalizedParagraph(const ParagraphStyle& s) {
    // Table cells and list items are refused up front, because the string built below has no field
    // for them.
    if (!s.textBlocks.isEmpty() || !s.textLists.isEmpty()) {
        return std::unexpected(AppError(
            QStringLiteral("표·목록 문단이 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")));
    }
    QStringList tabs;
    for (const TextTab& tab : s.tabStops) {
        QString terminators;
        for (auto it = tab.options.constBegin(); it != tab.options.constEnd(); ++it) {
            // Column terminators are the one tab option that has a place in the form; another key
            // ends the call with an error.
            if (it.key() != TextTab::columnTerminatorsOption) {
                return std::unexpected(AppError(
                    QStringLiteral("지원하지 않는 탭 정렬 옵션이 있어 문서를 바꾸지 않고 중단했습니다.")));
            }
            if (const auto* set = std::get_if<CharacterSet>(&it.value())) {
                // The base64 alphabet has no colon, comma or bar, so the bitmap cannot be confused
                // with the separators around it.
                terminators = QString::fromLatin1(set->bitmapRepresentation().toBase64());
            }
        }
        // A tab of alignment 0 at location 1.0 without terminators becomes "0:3ff0000000000000:".
        tabs << QString::number(tab.alignment) + u':' + hexForm(tab.location) + u':' + terminators;
    }
    // The order of the fields is part of the form: strings are compared whole, so a new field
    // changes the form of every paragraph style. The tabs, whose number varies, come last.
    const QStringList fields = {QString::number(s.alignment),
                                QString::number(s.baseWritingDirection),
                                QString::number(s.lineBreakMode),
                                hexForm(s.lineSpacing),
                                hexForm(s.paragraphSpacing),
                                hexForm(s.paragraphSpacingBefore),
                                hexForm(s.firstLineHeadIndent),
                                hexForm(s.headIndent),
                                hexForm(s.tailIndent),
                                hexForm(s.minimumLineHeight),
                                hexForm(s.maximumLineHeight),
                                hexForm(s.lineHeightMultiple),
                                hexForm(double(s.hyphenationFactor)),
                                hexForm(s.defaultTabInterval),
                                tabs.join(u',')};
    return fields.join(u'|');
}

Result<QList<PagesRichTextSnapshot::Attribute>> normalizedAttributes(const Attributes& attributes) {
    static const QSet<QString> colorKeys = {attr::foregroundColor, attr::backgroundColor,
                                            attr::underlineColor, attr::strikethroughColor,
                                            attr::strokeColor};
    // These values are compared by their decimal text, those in the next set by the bits of their
    // double.
    static const QSet<QString> integerKeys = {attr::underlineStyle, attr::strikethroughStyle, attr::ligature,
                                              attr::verticalGlyphForm, attr::superscript};
    static const QSet<QString> realKeys = {attr::kern, attr::baselineOffset, attr::obliqueness,
                                           attr::expansion, attr::strokeWidth};
    QList<PagesRichTextSnapshot::Attribute> out;
    for (auto it = attributes.constBegin(); it != attributes.constEnd(); ++it) {
        const QString& key = it.key();
        const AttributeValue& value = it.value();
        QString form;
        if (key == attr::attachment) {
            return std::unexpected(AppError(
                QStringLiteral("첨부 개체가 포함된 선택 영역은 서식을 안전하게 편집할 수 없습니다.")));
        } else if (key == attr::font) {
            // get_if returns null when the value holds another type, so a known key with an
            // unexpected value type is refused like an unknown key.
            const Font* font = std::get_if<Font>(&value);
            if (!font)
                return std::unexpected(unsupported(key));
            form = font->postScriptName + u'|' + hexForm(font->pointSize) + u'|' +
                   QString::number(font->symbolicTraits);
        } else if (colorKeys.contains(key)) {
            const Color* color = std::get_if<Color>(&value);
            if (!color || !colorForm(*color))
                return std::unexpected(unsupported(key));
            // Dereferencing is fine here because the check above has already made sure that this
            // colour has a form.
            form = *colorForm(*color);
        } else if (key == attr::paragraphStyle) {
            const ParagraphStyle* style = std::get_if<ParagraphStyle>(&value);
            if (!style)
                return std::unexpected(unsupported(key));
            auto paragraph = normalizedParagraph(*style);
            if (!paragraph)
                return std::unexpected(paragraph.error());
            form = *paragraph;
        } else if (integerKeys.contains(key)) {
            const Number* number = std::get_if<Number>(&value);
            if (!number)
                return std::unexpected(unsupported(key));
            form = number->stringValue();
        } else if (realKeys.contains(key)) {
            const Number* number = std::get_if<Number>(&value);
            if (!number)
                return std::unexpected(unsupported(key));
            form = hexForm(number->toDouble());
        } else if (key == attr::writingDirection) {
            const NumberList* list = std::get_if<NumberList>(&value);
            if (!list)
                return std::unexpected(unsupported(key));
            QStringList parts;
            for (const Number& n : *list) parts << n.stringValue();
            form = parts.join(u',');
        } else if (key == attr::link) {
            // A link may be stored as a URL or as a string; both give the bare address, so the two
            // kinds compare equal when the address is the same.
            if (const Url* url = std::get_if<Url>(&value)) {
                form = url->absoluteString;
            } else if (const QString* string = std::get_if<QString>(&value)) {
                form = *string;
            } else {
                return std::unexpected(unsupported(key));
            }
        } else if (key == attr::shadow) {
            const Shadow* shadow = std::get_if<Shadow>(&value);
            if (!shadow)
                return std::unexpected(unsupported(key));
            const std::optional<QString> color = shadow->color ? colorForm(*shadow->color) : std::nullopt;
            form = hexForm(shadow->offsetWidth) + u'|' + hexForm(shadow->offsetHeight) + u'|' +
                   hexForm(shadow->blurRadius) + u'|' + color.value_or(QStringLiteral("none"));
        } else {
            return std::unexpected(unsupported(key));
        }
        out.append(PagesRichTextSnapshot::Attribute{key, form});
    }
    // Runs compare their attribute lists element by element, so a fixed order is needed for equal
    // sets to compare equal.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return a.name != b.name ? a.name < b.name : a.value < b.value;
    });
    return out;
}

Result<PagesRichTextSnapshot> normalizedSnapshot(const AttributedString& text) {
    PagesRichTextSnapshot snapshot;
    snapshot.text = text.string();
    for (const AttributedString::Run& run : text.runs()) {
        auto attributes = normalizedAttributes(run.attributes);
        if (!attributes)
            return std::unexpected(attributes.error());
        // Raw runs can be split where the normal form shows no difference. Touching runs with
        // equal attributes are joined, so 0–3 and 3–5 become 0–5; otherwise the same formatting,
        // split differently, would compare unequal.
        if (!snapshot.runs.isEmpty() && snapshot.runs.back().range.end() == run.range.location &&
            snapshot.runs.back().attributes == *attributes) {
            snapshot.runs.back().range.length += run.range.length;
        } else {
            snapshot.runs.append(PagesRichTextSnapshot::Run{run.range, *attributes});
        }
    }
    return snapshot;
}

// Compares the raw attributes, not their normal forms, so attributes without a normal form cause
// no error here. If no run is visited the answer is true.
bool attributesAreUniform(TextRange range, const AttributedString& text) {
    bool uniform = true;
    std::optional<Attributes> first;
    text.enumerateRuns(range, [&](const TextRange&, const Attributes& attributes) {
        if (!first) {
            first = attributes;
        } else if (!(attributes == *first)) {
            uniform = false;
        }
    });
    return uniform;
}

Result<std::optional<AttributedString>> parsedRichText(const StoredPasteboardItem& item, const QString& type,
                                                       DocumentType documentType) {
    // A missing type is a normal outcome, not a failure: the caller gets an empty optional and can
    // try another representation.
    if (item.dataByType.isEmpty() || !item.dataByType.contains(type))
        return std::optional<AttributedString>();
    auto text = styled::readDocument(item.dataByType.value(type), documentType);
    if (!text) {
        // Data that is present but does not parse is an error, so that formatted text is not
        // silently downgraded to plain text.
        return std::unexpected(
            AppError(QStringLiteral("선택 영역의 ") +
                     (documentType == DocumentType::rtf ? QStringLiteral("RTF") : QStringLiteral("HTML")) +
                     QStringLiteral(" 서식을 해석하지 못해 일반 텍스트로 바꾸지 않고 중단했습니다.")));
    }
    return std::optional<AttributedString>(std::move(*text));
}

Result<std::optional<QString>> parsedPlainText(const StoredPasteboardItem& item) {
    if (!item.dataByType.contains(stringType))
        return std::optional<QString>();
    // Decoding is strict: malformed UTF-8 ends in an error instead of text with replacement
    // characters.
    std::optional<QString> string = styled::strictUtf8(item.dataByType.value(stringType));
    if (!string)
        return std::unexpected(
            AppError(QStringLiteral("선택 영역의 일반 텍스트 인코딩을 해석하지 못했습니다.")));
    return string;
}

}  // namespace PagesRichTextSafety
}  // namespace vm
