#pragma once

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Vellumark/sermon/views/SermonViewParts.h"

namespace vm {

// Whether the sermon data behind a card is ready, with the person's way to prepare, cancel or
// retry it: one row per state, nothing once the resource is ready.
class SermonResourcePreparationView : public QWidget {
    Q_OBJECT
public:
    using ResourceOf = std::function<SermonDataResource()>;

    // `resource` names the resource at each redraw: the Bible follows the translation.
    SermonResourcePreparationView(const SermonViewContext& context, ResourceOf resource, QWidget* parent = nullptr);

    SermonDataResource resource() const { return m_resource(); }
    // Shows the current state of the resource (called when the resource itself changes).
    void refresh();

private:
    SermonViewContext m_context;
    ResourceOf m_resource;
    QPointer<QWidget> m_row;
    std::optional<std::pair<SermonDataResource, SermonResourcePreparationState>> m_shown;
};

// The template a kind's material is inserted in: "기본 서식" (the default sermon style), then the
// templates of every folder that holds any, under the folder's name. A choice is used and stored
// through the controller; a remembered template that is gone shows "기본 서식".
class SermonTemplatePicker : public QComboBox {
    Q_OBJECT
public:
    SermonTemplatePicker(const SermonViewContext& context, SermonMaterialKind kind, QWidget* parent = nullptr);

    // The template an entry stands for, none for "기본 서식"; section headers are not entries.
    std::optional<QUuid> templateAt(int index) const;
    bool isSectionHeader(int index) const;

private:
    class Entries;

    void rebuildItems();
    void showSelection();

    SermonViewContext m_context;
    SermonMaterialKind m_kind;
    Entries* m_entries;
};

// The workspace's translation: one entry per available translation. A choice goes to the
// controller, which changes the translation and everything that follows it; the picker only
// shows the translation in the state.
class BibleTranslationPicker : public QComboBox {
    Q_OBJECT
public:
    explicit BibleTranslationPicker(const SermonViewContext& context, QWidget* parent = nullptr);

private:
    void rebuildItems();
    void showSelection();

    SermonViewContext m_context;
};

// The input card of a kind: its field, the buttons that preview and insert, the template choice,
// the preparation of its data and its quick picker. The Bible card adds the translation, the
// size of its library and, for 개역한글, the publisher's attribution. The hymn card (`hymnCard`)
// adds the picture insertion and its own template row.
class SermonInputCard : public QWidget {
    Q_OBJECT
public:
    // The web page of the publisher on the 1961 text, which the attribution's link opens.
    static inline const QString kKoreanRevisedUsageAddress =
        QStringLiteral("https://www.bskorea.or.kr/bible/korbibReadpage.php?version=HAN");

    static SermonInputCard* materialCard(const SermonViewContext& context, SermonMaterialKind kind);
    static SermonInputCard* hymnCard(const SermonViewContext& context);

    SermonMaterialKind kind() const { return m_kind; }
    QLineEdit* field() const { return m_field; }
    QPushButton* previewButton() const { return m_preview; }
    QPushButton* insertButton() const { return m_insert; }
    // "사진 입력", on the hymn card only.
    QPushButton* pictureButton() const { return m_picture; }

private:
    SermonInputCard(const SermonViewContext& context, SermonMaterialKind kind, bool hymnCard);
    QWidget* buildHeaderRow();
    QWidget* buildHymnTemplateRow();
    QWidget* buildAttribution();
    QWidget* buildInputRow();
    void refreshEnablement();
    void refreshField();
    void refreshBibleDetails();

    SermonViewContext m_context;
    SermonMaterialKind m_kind;
    bool m_hymnCard;
    QLineEdit* m_field = nullptr;
    QPushButton* m_preview = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_picture = nullptr;
    QLabel* m_librarySummary = nullptr;
    QWidget* m_attribution = nullptr;
    SermonResourcePreparationView* m_preparation = nullptr;
};

}  // namespace vm
