/*
 * Defines equality for the reading banner's values and decides which of its actions are offered.
 * Snapshots compare by case first and then by payload, with texts under canonical equivalence. The
 * action policy reads a snapshot's content, so a state without content offers no action.
 */
#include "suitekit/OrvelTopReading.h"

#include "suitekit/OrvelText.h"

namespace vm {

std::optional<double> OrvelReadingSizeMode::pointSize() const {
    if (const auto* p = std::get_if<Points>(&m_value))
        return p->value;
    return std::nullopt;
}

bool OrvelReadingSizeMode::operator==(const OrvelReadingSizeMode& other) const {
    // A system size equals only another system size. Past this check both sides hold points, so
    // neither optional dereferenced below is empty.
    if (isSystem() || other.isSystem())
        return isSystem() && other.isSystem();
    return *pointSize() == *other.pointSize();
}

bool OrvelTopReadingContent::operator==(const OrvelTopReadingContent& o) const {
    using orvel::sameText;
    // A NaN readingSize makes the content unequal even to itself.
    return sameText(translationID, o.translationID) && sameText(title, o.title) &&
           sameText(previewID, o.previewID) && sameText(fullReadingID, o.fullReadingID) &&
           canChooseAnother == o.canChooseAnother && canOpenFullReading == o.canOpenFullReading &&
           sameText(previewText, o.previewText) && sameText(reference, o.reference) &&
           sameText(translationName, o.translationName) && readingSize == o.readingSize;
}

bool OrvelTopReadingSnapshot::operator==(const OrvelTopReadingSnapshot& other) const {
    // Must come first: with equal indexes, the std::get calls and the dereference of
    // other.content() below cannot meet a different case.
    if (m_value.index() != other.m_value.index())
        return false;
    if (const auto* u = std::get_if<Unavailable>(&m_value)) {
        return orvel::sameText(u->reason, std::get<Unavailable>(other.m_value).reason);
    }
    if (const auto* f = std::get_if<Failed>(&m_value)) {
        return orvel::sameText(f->message, std::get<Failed>(other.m_value).message);
    }
    if (const auto* c = content())
        return *c == *other.content();
    return true;  // both preparing
}

namespace OrvelTopReadingActionPolicy {

// QString::trimmed drops what QChar::isSpace names: the Unicode separators and the control
// white space, line breaks included.
bool isBlankPreview(const QString& previewText) {
    return previewText.trimmed().isEmpty();
}

namespace {
// Shared by both actions, with the flag passed as a member pointer. The null check covers
// snapshots that are not ready. A set flag is not enough: with a preview of " \n" the action is
// still withheld.
bool offered(const OrvelTopReadingSnapshot& snapshot, bool OrvelTopReadingContent::*flag) {
    const auto* content = snapshot.content();
    return content && content->*flag && !isBlankPreview(content->previewText);
}
}  // namespace

bool canChooseAnother(const OrvelTopReadingSnapshot& snapshot) {
    return offered(snapshot, &OrvelTopReadingContent::canChooseAnother);
}

bool canOpenFullReading(const OrvelTopReadingSnapshot& snapshot) {
    return offered(snapshot, &OrvelTopReadingContent::canOpenFullReading);
}

}  // namespace OrvelTopReadingActionPolicy

}  // namespace vm
