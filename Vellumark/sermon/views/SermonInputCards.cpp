/*
 * Builds the cards in which a person enters a Bible passage, responsive reading or hymn, chooses a
 * template, previews the material and inserts it. Edits and clicks go out to the shared state, the
 * controller, the insertion object or the resource preparation. Changes come back as signals,
 * mostly carrying a field name, and the refresh methods then read the current values again instead
 * of keeping their own copy. The pickers follow the same path and block their own signals while
 * they are being redrawn.
 */
#include "Vellumark/sermon/views/SermonInputCards.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Vellumark/common/StatusLine.h"
#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/sermon/views/SermonQuickPickerViews.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "platform/core/Encoding.h"
#include "platform/desktop/UrlOpener.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

using namespace viewParts;
using namespace sermonViews;

namespace {

QPushButton* smallButton(const QString& title, const QString& objectName) {
    auto* button = new QPushButton(title);
    button->setObjectName(objectName);
    // Inside a dialog, an auto-default button can be triggered by the Return key, which the input
    // field uses for its preview.
    button->setAutoDefault(false);
    button->setFont(textStyleFont(TextStyle::callout));
    return button;
}

QLabel* subheadline(const QString& text) {
    return label(text, textStyleFont(TextStyle::subheadline, QFont::DemiBold));
}

// The same entries in the same order as the folders shown: names, and templates by identity.
bool sameEntries(const QList<TemplateFolder>& shown, const QList<TemplateFolder>& folders) {
    // The size checks come first, here and for each folder, so the indexed reads below stay in
    // range. Other template data may differ without counting, since the picker reads nothing but
    // names and identifiers.
    if (shown.size() != folders.size()) return false;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i].name != folders[i].name || shown[i].templates.size() != folders[i].templates.size())
            return false;
        for (qsizetype j = 0; j < shown[i].templates.size(); ++j)
            if (shown[i].templates[j].id != folders[i].templates[j].id ||
                shown[i].templates[j].name != folders[i].templates[j].name)
                return false;
    }
    return true;
}

}  // namespace

// --- SermonResourcePreparationView ---------------------------------------------------------------

SermonResourcePreparationView::SermonResourcePreparationView(const SermonViewContext& context, ResourceOf resource,
                                                             QWidget* parent)
    : QWidget(parent), m_context(context), m_resource(std::move(resource)) {
    setObjectName(QStringLiteral("sermonResourcePreparation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The resource is asked for again at each signal, because the one this view stands for can
    // change with the Bible translation. Such a change sends no signal from the preparation, so
    // the owning card calls refresh() itself.
    connect(&m_context.preparation(), &SermonResourcePreparation::stateChanged, this,
            [this](const SermonDataResource& changed) {
                if (changed == m_resource()) refresh();
            });
    refresh();
}

void SermonResourcePreparationView::refresh() {
    const SermonDataResource resource = m_resource();
    const SermonResourcePreparationState state = m_context.preparation().sermonResourcePreparationState(resource);
    // The resource is compared as well as the state: two translations can both be idle, yet the
    // row names the resource and its button acts on it, so the row has to be rebuilt.
    if (m_shown && m_shown->first == resource && m_shown->second == state) return;
    m_shown = std::pair(resource, state);
    // A click on the row's own button can lead here before the click handler returns: cancelling
    // sets the state to idle, which emits stateChanged, which calls refresh(). The old row must
    // therefore not be destroyed on the spot.
    retire(m_row);
    m_row = nullptr;
    using Kind = SermonResourcePreparationState::Kind;
    showWhen(this, state.kind != Kind::ready);
    // m_row is already null here, so a ready resource leaves an empty, hidden view, and a later
    // state starts with a new row.
    if (state.kind == Kind::ready) return;

    const QString identifier = sermonResourceIdentifier(resource);
    // The click handlers below hold the resource by value, so a button acts on the resource named
    // in its row and not on whatever m_resource() would return at that moment.
    SermonResourcePreparation& preparation = m_context.preparation();
    SermonMaterialsController& controller = m_context.controller;
    auto* line = new QWidget;
    QHBoxLayout* layout = rowLayout(line, 8);
    QPushButton* action = nullptr;
    switch (state.kind) {
        // Without the retry flag, a click joins a load that another caller has started in the
        // meantime instead of replacing it.
        case Kind::idle: {
            layout->addWidget(label(resource.displayName() + QStringLiteral(" 자료가 아직 준비되지 않았습니다."),
                                    textStyleFont(TextStyle::caption), secondaryTint(), true),
                              1);
            action = smallButton(QStringLiteral("자료 준비"), QStringLiteral("sermon-resource-prepare-") + identifier);
            connect(action, &QPushButton::clicked, this,
                    [&preparation, resource] { preparation.prepareSermonResource(resource, false); });
            break;
        }
        case Kind::loading: {
            layout->addWidget(new orvel::ActivityIndicator(orvel::ActivityIndicator::Size::small));
            layout->addWidget(label(resource.displayName() + QStringLiteral(" 자료를 준비하고 있습니다…"),
                                    textStyleFont(TextStyle::caption), secondaryTint(), true),
                              1);
            action = smallButton(QStringLiteral("취소"), QStringLiteral("sermon-resource-cancel-") + identifier);
            connect(action, &QPushButton::clicked, this,
                    [&preparation, resource] { preparation.cancelSermonResourcePreparation(resource); });
            break;
        }
        // Ready has returned above, so this branch shows the failure text. Its retry goes through
        // the controller, whereas the other two buttons call the preparation directly.
        default: {
            layout->setAlignment(Qt::AlignTop);
            const Tint orange = [](const QPalette& p) { return standardColors::orange(p); };
            QWidget* message = symbolLabel(state.failureText, QStringLiteral("exclamationmark.triangle.fill"),
                                           textStyleFont(TextStyle::caption), orange, true);
            message->setObjectName(QStringLiteral("sermonResourceFailure"));
            layout->addWidget(message, 1, Qt::AlignTop);
            action = smallButton(QStringLiteral("다시 시도"), QStringLiteral("sermon-resource-retry-") + identifier);
            connect(action, &QPushButton::clicked, this, [&controller, resource] { controller.retrySermonResource(resource); });
            break;
        }
    }
    layout->addWidget(action, 0, state.kind == Kind::failed ? Qt::AlignTop : Qt::Alignment());
    m_row = line;
    // The cast holds because the constructor gave this widget a QVBoxLayout; layout() itself
    // returns the plain QLayout type.
    addBuilt(static_cast<QBoxLayout*>(this->layout()), line);
}

// --- SermonTemplatePicker ----------------------------------------------------------------------------

// The picker's entries, read from the folders as the list asks for them: a library of thousands
// of templates makes no item of its own for each.
class SermonTemplatePicker::Entries : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Shows these folders; false when they show the same entries already.
    bool show(const QList<TemplateFolder>& folders) {
        // The rows are empty just before the first call. Without that test, a library with no
        // folders would equal the initial empty list, and the default row would never be made.
        if (!m_rows.empty() && sameEntries(m_folders, folders)) return false;
        beginResetModel();
        m_folders = folders;
        // Row 0 is the default entry, and empty folders get no row but still count in the folder
        // index. With folders A (two templates), B (none) and C (one), the rows are (-1,-1),
        // (0,-1), (0,0), (0,1), (2,-1), (2,0).
        m_rows.assign(1, {-1, -1});
        for (int f = 0; f < int(folders.size()); ++f) {
            if (folders[f].templates.isEmpty()) continue;
            m_rows.push_back({f, -1});
            for (int t = 0; t < int(folders[f].templates.size()); ++t) m_rows.push_back({f, t});
        }
        endResetModel();
        return true;
    }
    // The default entry at row 0 also has a template index of -1, so the row > 0 test is what
    // keeps it selectable.
    bool isHeader(int row) const { return valid(row) && row > 0 && m_rows[size_t(row)].second < 0; }
    // Gives null for the default entry, for a header and for a row out of range, including the -1
    // of a combo box with nothing selected. The pointer leads into m_folders, so it must not be
    // kept past the next show().
    const SavedTemplate* templateAt(int row) const {
        if (!valid(row) || m_rows[size_t(row)].second < 0) return nullptr;
        const auto [f, t] = m_rows[size_t(row)];
        return &m_folders[f].templates[t];
    }
    // Searches from row 1, as row 0 holds no template. A template that has been deleted gives -1,
    // which showSelection() turns into the default entry.
    int rowOf(const QUuid& id) const {
        for (int row = 1; row < int(m_rows.size()); ++row)
            if (const SavedTemplate* saved = templateAt(row); saved && saved->id == id) return row;
        return -1;
    }

    // A valid parent has no children: the folders are rows of one flat list, not branches of a
    // tree.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        // No flags at all means a header can be neither selected nor enabled, so it only divides
        // the list.
        if (isHeader(index.row())) return Qt::NoItemFlags;
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const int row = index.row();
        if (!valid(row)) return {};
        const auto [f, t] = m_rows[size_t(row)];
        switch (role) {
            case Qt::DisplayRole:
            case Qt::EditRole:
                if (f < 0) return QStringLiteral("기본 서식");
                return t < 0 ? m_folders[f].name : m_folders[f].templates[t].name;
            case Qt::FontRole:
                if (isHeader(row)) return textStyleFont(TextStyle::caption, QFont::DemiBold);
                return {};
            case Qt::UserRole:
                if (const SavedTemplate* saved = templateAt(row)) return uuidString(saved->id);
                return {};
            default:
                return {};
        }
    }

private:
    bool valid(int row) const { return row >= 0 && row < int(m_rows.size()); }

    // The model keeps its own list because m_rows holds indexes into it; both are replaced
    // together inside one model reset. Copying a QList shares its data until one side changes, so
    // this stays cheap for a large library.
    QList<TemplateFolder> m_folders;
    // Each row's folder and template; (-1, -1) for "기본 서식", a template of -1 for a folder's header.
    std::vector<std::pair<int, int>> m_rows;
};

SermonTemplatePicker::SermonTemplatePicker(const SermonViewContext& context, SermonMaterialKind kind,
                                           QWidget* parent)
    : QComboBox(parent), m_context(context), m_kind(kind), m_entries(new Entries(this)) {
    setObjectName(QStringLiteral("sermonTemplatePicker"));
    setAccessibleName(QStringLiteral("적용 템플릿"));
    setFixedWidth(190);
    // Its width is fixed: measuring every template's name for a width would cost a text layout
    // per template in a library of thousands.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setModel(m_entries);
    rebuildItems();
    // QComboBox emits activated for a choice by the person and not for setCurrentIndex(), so
    // showing the selection does not write it back. A header puts the old selection back, and row
    // 0 passes an empty identifier, which means the default.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (isSectionHeader(index)) return showSelection();
        m_context.controller.setSermonTemplateID(m_kind, templateAt(index));
        showSelection();
    });
    connect(&m_context.templates(), &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("folders")) rebuildItems();
    });
    connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
        // Any kind's template field passes this test, not just this picker's. The extra calls
        // change nothing, since showSelection() leaves an index that is already right.
        if (field.endsWith(QLatin1String("TemplateID")) && !field.startsWith(QLatin1String("stored"))) showSelection();
    });
}

void SermonTemplatePicker::rebuildItems() {
    // The blocker silences the combo box but not the model, whose reset still reaches it. The rows
    // are updated before the selection, because a new folder or template can shift every row after
    // it.
    const QSignalBlocker quiet(this);
    m_entries->show(m_context.templates().folders());
    showSelection();
}

std::optional<QUuid> SermonTemplatePicker::templateAt(int index) const {
    if (const SavedTemplate* saved = m_entries->templateAt(index)) return saved->id;
    return std::nullopt;
}

bool SermonTemplatePicker::isSectionHeader(int index) const {
    return m_entries->isHeader(index);
}

void SermonTemplatePicker::showSelection() {
    const std::optional<QUuid> chosen = m_context.controller.sermonTemplateID(m_kind);
    // A chosen template missing from the list gives max(0, -1) = 0, so the picker shows the
    // default entry while the controller's stored choice is left as it is.
    const int index = chosen ? std::max(0, m_entries->rowOf(*chosen)) : 0;
    if (currentIndex() != index) {
        const QSignalBlocker quiet(this);
        setCurrentIndex(index);
    }
}

// --- BibleTranslationPicker ------------------------------------------------------------------------

BibleTranslationPicker::BibleTranslationPicker(const SermonViewContext& context, QWidget* parent)
    : QComboBox(parent), m_context(context) {
    setObjectName(QStringLiteral("bible-translation-picker"));
    setAccessibleName(QStringLiteral("성경 번역본"));
    setFixedWidth(190);
    rebuildItems();
    connect(this, &QComboBox::activated, this, [this](int index) {
        // The item's text is the translation's raw value, so it converts straight back. Text that
        // matches no translation is ignored, and the picker then shows the current one again.
        const std::optional<BibleTranslation> chosen = bibleTranslationFromRawValue(itemText(index));
        if (chosen) m_context.controller.selectBibleTranslation(*chosen);
        showSelection();
    });
    connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("availableBibleTranslations")) rebuildItems();
        if (field == QLatin1String("bibleTranslation")) showSelection();
    });
}

void BibleTranslationPicker::rebuildItems() {
    const QSignalBlocker quiet(this);
    // Clearing also drops the current index, so the selection has to be set again after the items
    // are added.
    clear();
    for (BibleTranslation translation : m_context.state().availableBibleTranslations()) addItem(rawValue(translation));
    showSelection();
}

void BibleTranslationPicker::showSelection() {
    const QSignalBlocker quiet(this);
    // findText() gives -1 when the current translation is not among those offered, and the box
    // then shows no selection.
    setCurrentIndex(findText(rawValue(m_context.state().bibleTranslation())));
}

// --- SermonInputCard -------------------------------------------------------------------------------

namespace {

struct CardTexts {
    QString title;
    QString detail;
    QString placeholder;
};

CardTexts textsOf(SermonMaterialKind kind) {
    switch (kind) {
        case SermonMaterialKind::bible:
            return {QStringLiteral("성경구절 입력"), QString(),
                    QStringLiteral("요한복음 3장 16절 ~ 17절 또는 요3:16-17")};
        case SermonMaterialKind::responsiveReading:
            return {QStringLiteral("교독문 입력"),
                    QStringLiteral("인도자는 ●, 회중은 ○, 다같이는 ◑ 표시를 붙여 입력합니다."),
                    QStringLiteral("교독문 1번 또는 교독문1번")};
        // Leaves the switch for the return below, which also gives the function a result for a
        // value outside the listed cases.
        case SermonMaterialKind::hymn:
            break;
    }
    return {QStringLiteral("찬송가 입력"), QString(), QStringLiteral("찬송가 1장 또는 찬송가1장")};
}

}  // namespace

SermonInputCard* SermonInputCard::materialCard(const SermonViewContext& context, SermonMaterialKind kind) {
    return new SermonInputCard(context, kind, false);
}

SermonInputCard* SermonInputCard::hymnCard(const SermonViewContext& context) {
    return new SermonInputCard(context, SermonMaterialKind::hymn, true);
}

// The build methods set the widget pointers that the refresh methods use, so the first refreshes
// come last. The book summary, the attribution and the picture button exist on some cards only,
// and their pointers are tested for null before use.
SermonInputCard::SermonInputCard(const SermonViewContext& context, SermonMaterialKind kind, bool hymnCard)
    : m_context(context), m_kind(kind), m_hymnCard(hymnCard) {
    setObjectName(QStringLiteral("sermonInputCard:") + kindLabel(kind));
    const CardTexts texts = textsOf(kind);
    auto* content = new QWidget;
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(10);
    if (!texts.detail.isEmpty()) {
        QLabel* detail = label(texts.detail, textStyleFont(TextStyle::callout), secondaryTint(), true);
        detail->setObjectName(QStringLiteral("sermonInputCardDetail"));
        column->addWidget(detail);
    }
    column->addWidget(m_hymnCard ? buildHymnTemplateRow() : buildHeaderRow());
    if (kind == SermonMaterialKind::bible && !m_hymnCard) column->addWidget(buildAttribution());
    column->addWidget(buildInputRow());

    SermonMaterialsController& controller = m_context.controller;
    // The resource is given as a function because the Bible card's resource depends on the chosen
    // translation. It captures the controller and the kind, so the view needs nothing from the
    // card itself.
    m_preparation =
        new SermonResourcePreparationView(m_context, [&controller, kind] { return controller.resource(kind); });
    column->addWidget(m_preparation);
    // The quick picker for hymns belongs to the hymn card alone: a card made by materialCard() for
    // the hymn kind matches none of these branches and gets none.
    if (m_hymnCard) {
        column->addWidget(new HymnQuickPicker(m_context));
    } else if (kind == SermonMaterialKind::bible) {
        column->addWidget(new BibleQuickPicker(m_context));
    } else if (kind == SermonMaterialKind::responsiveReading) {
        column->addWidget(new ResponsiveReadingQuickPicker(m_context));
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new VLGroupBox(cardTitle(texts.title, kindSymbol(kind)), content));

    connect(&m_context.state(), &StateSlice::changed, this, [this](const QString& field) {
        // Another translation means another resource, perhaps in another state, so the preparation
        // row and the buttons are refreshed along with the Bible details.
        if (field == QLatin1String("bibleTranslation")) {
            refreshBibleDetails();
            m_preparation->refresh();
            refreshEnablement();
        }
        if (field == QLatin1String("bibleQuickBooks")) refreshBibleDetails();
        // The state is shared by all cards, so each one reacts to the input field of its own kind
        // and ignores typing in the others.
        const bool input = (m_kind == SermonMaterialKind::bible && field == QLatin1String("bibleReferenceInput")) ||
                           (m_kind == SermonMaterialKind::responsiveReading &&
                            field == QLatin1String("responsiveReadingInput")) ||
                           (m_kind == SermonMaterialKind::hymn && field == QLatin1String("hymnInput"));
        if (input) {
            refreshField();
            refreshEnablement();
        }
    });
    connect(&m_context.busy(), &StateSlice::changed, this, [this](const QString& field) {
        if (field == QLatin1String("isSermonInserting")) refreshEnablement();
    });
    // The changed resource is not compared, because refreshEnablement() looks up the state of this
    // card's own resource anyway.
    connect(&m_context.preparation(), &SermonResourcePreparation::stateChanged, this,
            [this](const SermonDataResource&) { refreshEnablement(); });
    refreshField();
    refreshBibleDetails();
    refreshEnablement();
}

QWidget* SermonInputCard::buildHeaderRow() {
    auto* header = new QWidget;
    QHBoxLayout* layout = rowLayout(header, 10);
    if (m_kind == SermonMaterialKind::bible) {
        layout->addWidget(subheadline(QStringLiteral("성경 번역본")));
        layout->addWidget(new BibleTranslationPicker(m_context));
        // Left empty here; refreshBibleDetails() fills in the number of books at the end of the
        // constructor and whenever the list changes.
        m_librarySummary = label(QString(), textStyleFont(TextStyle::caption), secondaryTint());
        m_librarySummary->setObjectName(QStringLiteral("bible-library-summary"));
        layout->addWidget(m_librarySummary);
    }
    layout->addWidget(subheadline(QStringLiteral("적용 템플릿")));
    layout->addWidget(new SermonTemplatePicker(m_context, m_kind));
    layout->addStretch(1);
    return header;
}

QWidget* SermonInputCard::buildHymnTemplateRow() {
    auto* header = new QWidget;
    QHBoxLayout* layout = rowLayout(header, 10);
    layout->addWidget(subheadline(QStringLiteral("가사 적용 템플릿")));
    auto* picker = new SermonTemplatePicker(m_context, SermonMaterialKind::hymn);
    picker->setToolTip(QStringLiteral("선택한 템플릿은 가사 입력에 적용됩니다."));
    layout->addWidget(picker);
    layout->addStretch(1);
    return header;
}

QWidget* SermonInputCard::buildAttribution() {
    // Built once and kept; refreshBibleDetails() shows it for the Korean Revised translation and
    // hides it for the others.
    m_attribution = new QWidget;
    m_attribution->setObjectName(QStringLiteral("bibleAttribution"));
    QHBoxLayout* layout = rowLayout(m_attribution, 6);
    layout->addWidget(label(QStringLiteral("개역한글(1961) · 대한성서공회"), textStyleFont(TextStyle::caption),
                            secondaryTint()));
    auto* link = new QPushButton(QStringLiteral("이용 안내"));
    link->setObjectName(QStringLiteral("bibleAttributionLink"));
    link->setFlat(true);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    link->setFont(textStyleFont(TextStyle::caption));
    link->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; color: %1; }")
                            .arg(standardColors::blue(link->palette()).name()));
    // The pointer is captured by value and may be null, in which case a click does nothing.
    UrlOpener* opener = m_context.urlOpener;
    connect(link, &QPushButton::clicked, this, [opener] {
        if (opener) opener->open(QUrl(kKoreanRevisedUsageAddress));
    });
    layout->addWidget(link);
    layout->addStretch(1);
    return m_attribution;
}

QWidget* SermonInputCard::buildInputRow() {
    auto* input = new QWidget;
    QHBoxLayout* layout = rowLayout(input, 10);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("sermonInputField"));
    m_field->setPlaceholderText(textsOf(m_kind).placeholder);
    m_field->setAccessibleName(textsOf(m_kind).title);
    m_field->setClearButtonEnabled(false);
    layout->addWidget(m_field, 1);
    SermonMaterialsController& controller = m_context.controller;
    SermonMaterialsState& state = m_context.state();
    const SermonMaterialKind kind = m_kind;
    // textEdited fires for typing and not for setText(), so text written by refreshField() is not
    // sent back to the state.
    connect(m_field, &QLineEdit::textEdited, this, [&state, kind](const QString& text) { state.setInput(kind, text); });
    // Return previews whatever the buttons show: the preview says what is missing.
    connect(m_field, &QLineEdit::returnPressed, this, [&controller, kind] { controller.previewSermonMaterial(kind); });

    m_preview = symbolButton(QStringLiteral("미리보기"), QStringLiteral("magnifyingglass"));
    m_preview->setObjectName(QStringLiteral("sermonPreviewButton"));
    connect(m_preview, &QPushButton::clicked, this, [&controller, kind] { controller.previewSermonMaterial(kind); });
    layout->addWidget(m_preview);
    SermonMaterialInsertion& insertion = m_context.insertion;
    m_insert = symbolButton(m_hymnCard ? QStringLiteral("가사 입력") : QStringLiteral("Pages에 입력"),
                            QStringLiteral("text.cursor"), true);
    m_insert->setObjectName(QStringLiteral("sermonInsertButton"));
    connect(m_insert, &QPushButton::clicked, this, [&insertion, kind] { insertion.insertSermonMaterial(kind); });
    layout->addWidget(m_insert);
    // On other cards m_picture stays unset, which refreshEnablement() checks for.
    if (m_hymnCard) {
        m_picture = symbolButton(QStringLiteral("사진 입력"), QStringLiteral("photo.badge.arrow.down"), true);
        m_picture->setObjectName(QStringLiteral("hymnInsertPictureButton"));
        connect(m_picture, &QPushButton::clicked, this, [&controller] { controller.insertHymnImage(); });
        layout->addWidget(m_picture);
    }
    return input;
}

void SermonInputCard::refreshField() {
    const QString& text = m_context.state().input(m_kind);
    // Typing comes back here through the state's change signal. setText() moves the cursor to the
    // end, so without this comparison a character typed in the middle of the text would throw the
    // cursor out of place.
    if (m_field->text() != text) m_field->setText(text);
}

void SermonInputCard::refreshBibleDetails() {
    // With 66 books in the list, the label reads "선택 가능한 성경 66권".
    if (m_librarySummary)
        m_librarySummary->setText(QStringLiteral("선택 가능한 성경 ") +
                                  QString::number(m_context.state().bibleQuickBooks().size()) + QStringLiteral("권"));
    if (m_attribution)
        showWhen(m_attribution, m_context.state().bibleTranslation() == BibleTranslation::koreanRevised);
}

// Preview needs a ready resource and a query; inserting also needs that no insertion is under way.
// With a ready resource and "찬송가 1장" typed during an insertion, preview stays enabled while the
// insert and picture buttons are disabled.
void SermonInputCard::refreshEnablement() {
    const bool ready = m_context.preparation().sermonResourcePreparationState(m_context.controller.resource(m_kind)).kind ==
                       SermonResourcePreparationState::Kind::ready;
    const bool query = hasQuery(m_context.state().input(m_kind));
    const bool inserting = m_context.busy().isSermonInserting();
    m_preview->setEnabled(ready && query);
    m_insert->setEnabled(ready && query && !inserting);
    if (m_picture) m_picture->setEnabled(ready && query && !inserting);
}

}  // namespace vm
