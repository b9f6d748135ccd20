#pragma once

#include <QComboBox>
#include <QList>
#include <QString>
#include <functional>

namespace vm {

// A pop-up choice of font family, or the default font (the empty string). Listing the
// installed families is slow, so until the menu first opens it holds one item, the current
// choice; the family list is then built once per process and shared by every picker.
class VLDeferredFontFamilyPicker : public QComboBox {
    Q_OBJECT
public:
    struct FontFamily {
        QString name;
        QString label;
    };
    static inline const QString kDefaultFontTitle = QStringLiteral("기본 글꼴");

    VLDeferredFontFamilyPicker(const QString& selection, const QString& label, const QString& identifier,
                               QWidget* parent = nullptr);

    const QString& selection() const { return m_selection; }
    // The owner's value changed: show it without rebuilding the menu.
    void setSelection(const QString& selection);
    bool isPopulated() const { return m_populated; }

    // The installed families sorted by label, built on first use and kept for the process.
    static const QList<FontFamily>& availableFontFamilies();
    // Where the family names come from; the desktop's font database unless a test sets another
    // (none restores the database).
    static void setFamilySource(std::function<QStringList()> source);

    void showPopup() override;

Q_SIGNALS:
    // The person chose an item; the owner stores the value and hands it back with `setSelection`.
    void selectionChosen(const QString& selection);

private:
    void selectCurrent();
    void populate();
    void choose(int index);

    QString m_selection;
    bool m_populated = false;
};

}  // namespace vm
