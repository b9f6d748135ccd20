/*
 * A combo box that starts with one item for the current selection and fills its menu in showPopup,
 * just before the list first opens. Each item shows a label and carries the family name as its
 * data, and selections are matched by that data. The names come from a replaceable source, and
 * their sorted list sits in a cache shared by all pickers.
 */
#include "Vellumark/common/views/VLDeferredFontFamilyPicker.h"

#include <QCollator>
#include <QFontDatabase>
#include <algorithm>
#include <optional>

#include "platform/core/Unicode.h"

namespace vm {

namespace {

QStringList installedFamilies() {
    return QFontDatabase::families();
}

std::function<QStringList()>& familySource() {
    static std::function<QStringList()> source = installedFamilies;
    return source;
}

std::optional<QList<VLDeferredFontFamilyPicker::FontFamily>>& familyCache() {
    static std::optional<QList<VLDeferredFontFamilyPicker::FontFamily>> cache;
    return cache;
}

}  // namespace

VLDeferredFontFamilyPicker::VLDeferredFontFamilyPicker(const QString& selection, const QString& label,
                                                       const QString& identifier, QWidget* parent)
    : QComboBox(parent), m_selection(selection) {
    setAccessibleName(label);
    setObjectName(identifier);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Qt emits activated only for a person's choice, so the setCurrentIndex calls in selectCurrent
    // never reach choose or emit selectionChosen.
    connect(this, &QComboBox::activated, this, &VLDeferredFontFamilyPicker::choose);
    selectCurrent();
}

void VLDeferredFontFamilyPicker::setFamilySource(std::function<QStringList()> source) {
    familySource() = source ? std::move(source) : installedFamilies;
    // The next availableFontFamilies call reads the new source. References it returned earlier are
    // invalid from here, and menus already filled keep their items.
    familyCache().reset();
}

const QList<VLDeferredFontFamilyPicker::FontFamily>& VLDeferredFontFamilyPicker::availableFontFamilies() {
    auto& cache = familyCache();
    if (!cache) {
        QList<FontFamily> families;
        for (const QString& name : familySource()()) families.append({name, name});
        const QCollator collator = unicode::localizedStandardCollator();
        std::stable_sort(families.begin(), families.end(),
                         [&collator](const FontFamily& a, const FontFamily& b) {
                             return collator.compare(a.label, b.label) < 0;
                         });
        cache = std::move(families);
    }
    return *cache;
}

void VLDeferredFontFamilyPicker::setSelection(const QString& selection) {
    m_selection = selection;
    selectCurrent();
}

void VLDeferredFontFamilyPicker::selectCurrent() {
    // The index test matters for an empty combo: its missing data also reads as an empty string
    // and would pass for the default font.
    if (currentIndex() >= 0 && currentData().toString() == m_selection) return;
    for (int index = 0; index < count(); ++index) {
        if (itemData(index).toString() == m_selection) {
            setCurrentIndex(index);
            return;
        }
    }
    // Before the menu is filled, the single item is replaced. Afterwards an unknown family is
    // appended and the rest stay.
    if (!m_populated) clear();
    addItem(m_selection.isEmpty() ? kDefaultFontTitle : m_selection, m_selection);
    setCurrentIndex(count() - 1);
}

void VLDeferredFontFamilyPicker::populate() {
    m_populated = true;
    clear();
    QList<FontFamily> choices{{QString(), kDefaultFontTitle}};
    choices.append(availableFontFamilies());
    const auto found = std::find_if(choices.cbegin(), choices.cend(),
                                    [this](const FontFamily& choice) { return choice.name == m_selection; });
    const FontFamily current =
        found != choices.cend()
            ? *found
            : FontFamily{m_selection, m_selection.isEmpty() ? kDefaultFontTitle : m_selection};
    // The current choice goes first and the others keep their order: with B selected among A, B
    // and C, the menu reads B, default, A, C.
    addItem(current.label, current.name);
    for (const FontFamily& choice : choices)
        if (choice.name != m_selection) addItem(choice.label, choice.name);
    selectCurrent();
}

void VLDeferredFontFamilyPicker::showPopup() {
    if (m_populated)
        selectCurrent();
    else
        populate();
    QComboBox::showPopup();
}

void VLDeferredFontFamilyPicker::choose(int index) {
    const QVariant value = itemData(index);
    // An index without an item gives an invalid value, which must not be taken for the default
    // font.
    if (value.typeId() != QMetaType::QString) return;
    m_selection = value.toString();
    Q_EMIT selectionChosen(m_selection);
}

}  // namespace vm
