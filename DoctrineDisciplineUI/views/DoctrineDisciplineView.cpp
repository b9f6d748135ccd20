/*
 * Shows the state of one reader model and passes the person's choices back to it. Model signals
 * run the show methods, which copy the current state into the widgets with widget signals blocked,
 * so that a display update is not taken for a choice. Becoming visible starts a load and being
 * hidden cancels it and deactivates the model, except when the window system does the hiding or
 * showing. The load state picks one of three stacked pages, and the citation flow decides when its
 * sheet opens and closes.
 */
#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"

#include <QHideEvent>
#include <QPainter>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DoctrineDisciplineUI/DoctrineReaderViewRules.h"
#include "DoctrineDisciplineUI/views/DoctrineCitationViews.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderScreen.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderTabScreens.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"
#include "Vellumark/common/views/AccessibleParts.h"
#include "Vellumark/common/views/PresentedDialogs.h"
#include "Vellumark/common/views/ViewParts.h"
#include "platform/desktop/UrlOpener.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

namespace {

// Position here is the tab's index in m_tabs, so this order must match the addTab calls in
// buildReadyPage. Both directions use it: the tab widget's index to a model value, and the model's
// value back to an index.
constexpr std::array<DoctrineReaderTab, 4> kTabs{DoctrineReaderTab::reader, DoctrineReaderTab::search,
                                                 DoctrineReaderTab::compare, DoctrineReaderTab::library};

// The notice on a faint orange band.
class NoticeBand : public QLabel {
public:
    explicit NoticeBand(const QString& text) : QLabel(text) {
        setObjectName(QStringLiteral("doctrine.noticeBand"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setFont(textStyleFont(TextStyle::callout, QFont::Bold));
        setContentsMargins(8, 8, 8, 8);
        QPalette look = palette();
        look.setColor(QPalette::WindowText, standardColors::orange(look));
        setPalette(look);
    }

protected:
    // The band is painted first so that the text lies on top of it, at 8 percent opacity so that
    // the background shows through.
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        QColor band = standardColors::orange(palette());
        band.setAlphaF(0.08);
        painter.fillRect(rect(), band);
        // Ended by hand because QLabel opens its own painter on the same widget, and a widget can
        // have only one active painter at a time.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

// Builds the page around the model, connects the model's signals and then shows its present state.
// The model reads environment.reader, and m_environment takes the environment by move, so the
// model must be initialised first; members initialise in the order the class declares them.
DoctrineDisciplineView::DoctrineDisciplineView(std::shared_ptr<DoctrineDataSource> dataSource,
                                               std::shared_ptr<DoctrineUserLibraryStore> libraryStore,
                                               std::shared_ptr<CitationHostAdapter> host,
                                               std::optional<QString> validationNotice,
                                               quint64 reloadGeneration, Environment environment,
                                               QWidget* parent)
    : QWidget(parent),
      m_model(std::make_unique<DoctrineDisciplineModel>(std::move(dataSource), std::move(libraryStore),
                                                        std::move(host), environment.reader)),
      m_validationNotice(std::move(validationNotice)),
      m_reloadGeneration(reloadGeneration),
      m_environment(std::move(environment)) {
    setObjectName(QStringLiteral("doctrine.reader"));
    auto* column = viewParts::column(8, this);
    column->setContentsMargins(10, 10, 10, 10);

    if (m_validationNotice) {
        m_notice = new NoticeBand(*m_validationNotice);
        column->addWidget(m_notice);
    }
    m_message =
        doctrineViews::orangeLabel({}, textStyleFont(TextStyle::callout), QStringLiteral("doctrine.message"));
    m_message->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_message);
    m_citationStatus = new DoctrineCitationStatus(m_model->citation());
    m_citationStatus->setContentsMargins(8, 0, 8, 0);
    column->addWidget(m_citationStatus);

    m_content = new QStackedWidget;
    m_content->setObjectName(QStringLiteral("doctrine.loadState"));
    m_loading = new QWidget;
    m_loading->setObjectName(QStringLiteral("doctrine.loading"));
    auto* loading = viewParts::column(0, m_loading);
    // Stretches on all four sides keep the progress row in the centre of the page.
    loading->addStretch(1);
    auto* loadingRow = viewParts::row(0);
    loadingRow->addStretch(1);
    loadingRow->addWidget(doctrineViews::progressRow(kLoading, QStringLiteral("doctrine.loadingProgress")));
    loadingRow->addStretch(1);
    loading->addLayout(loadingRow);
    loading->addStretch(1);
    m_content->addWidget(m_loading);
    m_content->addWidget(buildUnavailablePanel());
    m_content->addWidget(buildReadyPage());
    column->addWidget(m_content, 1);

    DoctrineDisciplineModel& model = *m_model;
    connect(&model, &DoctrineDisciplineModel::loadStateChanged, this, &DoctrineDisciplineView::showLoadState);
    connect(&model, &DoctrineDisciplineModel::messageChanged, this, &DoctrineDisciplineView::showMessage);
    connect(&model, &DoctrineDisciplineModel::editionsChanged, this, &DoctrineDisciplineView::showEditions);
    connect(&model, &DoctrineDisciplineModel::selectedEditionIDChanged, this,
            &DoctrineDisciplineView::showEditions);
    connect(&model, &DoctrineDisciplineModel::textSizeChanged, this, &DoctrineDisciplineView::showTextSize);
    connect(&model, &DoctrineDisciplineModel::tabChanged, this, &DoctrineDisciplineView::showTab);
    connect(&model.citation(), &DoctrineCitationFlow::isPresentedChanged, this,
            &DoctrineDisciplineView::presentSheet);
    // The signals report later changes only, so the starting state is copied in by hand. This has
    // to wait until all the pages exist, since these methods write to their widgets.
    showLoadState();
    showMessage();
    showEditions();
    showTextSize();
    showTab();
}

DoctrineDisciplineView::~DoctrineDisciplineView() {
    // Stops a load still under way before the things it reports to are taken down.
    m_loadTask.cancel();
    // Taken away while still shown: a waiting reading position is saved all the same.
    if (m_model->isActive()) m_model->deactivate();
    // The sheet is a child of the window, not of this view, so it would outlive the view and its
    // model if it were not deleted here. Deleting null does nothing when no sheet is open.
    delete m_sheet.data();
    // The views that watch the model and its citation flow go before them.
    delete m_content;
    delete m_citationStatus;
}

// Makes the page for a source that cannot be read: an explanation, a retry button and a link to
// the official page. The detail given here is only a starting text; showLoadState replaces it with
// one made from the error before the page appears.
QWidget* DoctrineDisciplineView::buildUnavailablePanel() {
    m_unavailable = new QWidget;
    m_unavailable->setObjectName(QStringLiteral("doctrine.unavailable"));
    auto* column = viewParts::column(8, m_unavailable);
    column->setContentsMargins(16, 16, 16, 16);
    auto* empty = new DoctrineEmptyState(kUnavailableTitle, DoctrineRootRules::kNoApprovedText);
    m_unavailableDetail = empty->detailLabel();
    m_unavailableDetail->setObjectName(QStringLiteral("doctrine.unavailableDetail"));
    column->addWidget(empty, 1);
    m_retry = doctrineViews::button(kRetry, QStringLiteral("doctrine.retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { m_model->load(); });
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    m_officialLink = new QPushButton(kOfficialPage);
    m_officialLink->setObjectName(QStringLiteral("doctrine.officialPage"));
    m_officialLink->setFlat(true);
    // Keeps Return in a surrounding dialog from pressing this button by default.
    m_officialLink->setAutoDefault(false);
    m_officialLink->setCursor(Qt::PointingHandCursor);
    QPalette link = m_officialLink->palette();
    // The link colour is set for the active and inactive groups, so it stays when the window loses
    // focus. The disabled group is left alone, so without a page the button still looks disabled.
    link.setColor(QPalette::Active, QPalette::ButtonText, link.color(QPalette::Link));
    link.setColor(QPalette::Inactive, QPalette::ButtonText, link.color(QPalette::Link));
    m_officialLink->setPalette(link);
    m_officialLink->setIcon(viewParts::symbolIcon(QStringLiteral("link"), palette().color(QPalette::Link)));
    // Without a configured host there is no page to open.
    m_officialLink->setEnabled(m_environment.officialPage.has_value());
    if (m_environment.officialPage) m_officialLink->setToolTip(m_environment.officialPage->toDisplayString());
    connect(m_officialLink, &QPushButton::clicked, this, [this] {
        // The click checks the opener as well, since the enabled state above depends on the page
        // alone.
        if (m_environment.officialPage && m_environment.urlOpener)
            m_environment.urlOpener->open(*m_environment.officialPage);
    });
    column->addWidget(m_officialLink, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return m_unavailable;
}

// Makes the page for a loaded source: a toolbar with the edition picker and text size, and the
// four tabs below it. The widgets are filled later by the show methods, and each control is
// connected only after its setup.
QWidget* DoctrineDisciplineView::buildReadyPage() {
    m_ready = new QWidget;
    m_ready->setObjectName(QStringLiteral("doctrine.ready"));
    auto* column = viewParts::column(8, m_ready);

    auto* toolbar = viewParts::row(8);
    toolbar->setContentsMargins(8, 0, 8, 0);
    toolbar->addWidget(viewParts::label(QStringLiteral("판본"), textStyleFont(TextStyle::body)));
    m_editionPicker = new QComboBox;
    m_editionPicker->setObjectName(QStringLiteral("doctrine.editionPicker"));
    viewParts::namePicker(m_editionPicker, QStringLiteral("판본"));
    m_editionPicker->setMaximumWidth(kPickerMaximum);
    m_editionPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    toolbar->addWidget(m_editionPicker);
    toolbar->addStretch(1);
    toolbar->addWidget(viewParts::label(QStringLiteral("글자 크기"), textStyleFont(TextStyle::caption)));
    m_textSize = new QSlider(Qt::Horizontal);
    m_textSize->setObjectName(QStringLiteral("doctrine.textSize"));
    m_textSize->setAccessibleName(QStringLiteral("원문 글자 크기"));
    // The slider counts tenths, as it holds whole numbers only. Setting the range can move the
    // value up from 0, and because valueChanged is connected further down, that move doesn't reach
    // the model as a chosen size.
    m_textSize->setRange(kTextSizeMinimum, kTextSizeMaximum);
    m_textSize->setMaximumWidth(kSliderMaximum);
    toolbar->addWidget(m_textSize);
    column->addLayout(toolbar);

    // The picker shows what the model selects; a choice only asks the model.
    connect(m_editionPicker, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_editionPicker->itemData(index);
        if (id.isValid()) m_model->selectEdition(EditionID(id.toString()), true);
        // Reads the selection back at once, so the picker returns to the model's edition if the
        // choice was not taken up.
        showEditions();
    });
    connect(m_textSize, &QSlider::valueChanged, this,
            [this](int tenths) { m_model->setTextSize(tenths / 10.0); });

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("doctrine.tabs"));
    m_tabs->setDocumentMode(true);
    // The screens that draw units get the same queue, work queue and opener as the rest of the
    // reader.
    const DoctrineContentEnvironment content{m_environment.reader.queue, m_environment.reader.work,
                                             m_environment.urlOpener};
    m_reader = new ReaderScreen(*m_model, content);
    m_search = new SearchScreen(*m_model);
    m_compare = new CompareScreen(*m_model, content);
    m_library = new LibraryScreen(*m_model);
    const QColor iconColor = palette().color(QPalette::WindowText);
    // Tabs are added in the order of kTabs; a tab moved here without moving it there would set the
    // wrong one in the model.
    m_tabs->addTab(m_reader, viewParts::symbolIcon(QStringLiteral("book.closed"), iconColor),
                   QStringLiteral("전문"));
    m_tabs->addTab(m_search, viewParts::symbolIcon(QStringLiteral("magnifyingglass"), iconColor),
                   QStringLiteral("검색"));
    m_tabs->addTab(m_compare, viewParts::symbolIcon(QStringLiteral("arrow.left.arrow.right"), iconColor),
                   QStringLiteral("개정 비교"));
    m_tabs->addTab(m_library, viewParts::symbolIcon(QStringLiteral("bookmark"), iconColor),
                   QStringLiteral("보관함"));
    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged and would overwrite the model's tab with index 0.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // The index is -1 when there is no current tab, so it is checked before it is used in the
        // array.
        if (index >= 0 && index < int(kTabs.size())) m_model->setTab(kTabs[index]);
        // The search opened by the person: the keyboard goes to its field, ready for the words.
        if (m_tabs->widget(index) == m_search && isVisible()) m_search->queryField()->setFocus(Qt::OtherFocusReason);
    });
    column->addWidget(m_tabs, 1);
    return m_ready;
}

void DoctrineDisciplineView::setReloadGeneration(quint64 generation) {
    // Any different number counts, a lower one too; the same number again starts nothing.
    if (generation == m_reloadGeneration) return;
    m_reloadGeneration = generation;
    // While hidden only the number is kept, since the next showEvent loads in any case.
    if (isVisible()) startLoad();
}

// Cancels the load it started before and keeps the new task, so that hiding or destroying the view
// can cancel that one.
void DoctrineDisciplineView::startLoad() {
    m_loadTask.cancel();
    m_loadTask = m_model->load();
}

void DoctrineDisciplineView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window brought back from the dock is not a new appearance.
    if (!event->spontaneous()) startLoad();
}

void DoctrineDisciplineView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising the window arrives as a spontaneous hide. The load and the active model are left
    // as they are, matching showEvent, which does not load again when the window comes back.
    if (event->spontaneous()) return;
    // The load is cancelled before the model is deactivated, the same order as in the destructor.
    m_loadTask.cancel();
    m_model->deactivate();
}

void DoctrineDisciplineView::showLoadState() {
    const DoctrineDataLoadState& state = m_model->loadState();
    switch (state.kind) {
        case DoctrineDataLoadState::Kind::notLoaded:
        // A source not asked yet looks the same as one loading, so the page is not blank before
        // the first load reports.
        case DoctrineDataLoadState::Kind::loading:
            m_content->setCurrentWidget(m_loading);
            break;
        case DoctrineDataLoadState::Kind::unavailable:
            // The text is set before the page is switched, so an earlier error's detail is not
            // shown first.
            m_unavailableDetail->setText(DoctrineRootRules::unavailableDetail(state.error));
            m_content->setCurrentWidget(m_unavailable);
            break;
        case DoctrineDataLoadState::Kind::ready:
            m_content->setCurrentWidget(m_ready);
            break;
    }
}

void DoctrineDisciplineView::showMessage() {
    const auto& message = m_model->message();
    // Without a message the label is hidden and gives its room back to the column; its old text
    // stays in it unseen.
    m_message->setVisible(message.has_value());
    if (message) m_message->setText(*message);
}

// Rebuilds the whole list for a change of editions and for a change of selection alike. Each item
// carries its edition's id, which is what a choice sends to the model, so names need not be
// unique.
void DoctrineDisciplineView::showEditions() {
    // Clearing and refilling moves the current index several times; the blocker keeps these steps
    // from being announced.
    const QSignalBlocker blocker(m_editionPicker);
    m_editionPicker->clear();
    for (const Edition& edition : m_model->editions())
        m_editionPicker->addItem(edition.displayName, edition.id.rawValue());
    const auto& selected = m_model->selectedEditionID();
    // An index of -1 leaves the picker with nothing selected. It is used when the model has no
    // selection, and findData also gives it when the selected id is not among the editions.
    m_editionPicker->setCurrentIndex(selected ? m_editionPicker->findData(selected->rawValue()) : -1);
}

void DoctrineDisciplineView::showTextSize() {
    // Without the blocker, valueChanged would write the size straight back to the model, rounded
    // to tenths and held to the slider's range.
    const QSignalBlocker blocker(m_textSize);
    // A size of 17.5 becomes 175. Rounding matters because a product just under a whole number
    // would otherwise be cut to the tenth below.
    m_textSize->setValue(qRound(m_model->textSize() * 10));
}

void DoctrineDisciplineView::showTab() {
    const auto at = std::find(kTabs.begin(), kTabs.end(), m_model->tab());
    // Silences only the tab widget's own signal; the bar and pages inside it still switch. The
    // currentChanged handler therefore doesn't run, and a tab set by the model doesn't move the
    // keyboard to the search field.
    const QSignalBlocker blocker(m_tabs);
    m_tabs->setCurrentIndex(int(at - kTabs.begin()));
}

// The sheet follows the flow: the flow opens it, and it closes only when the flow lets it.
void DoctrineDisciplineView::presentSheet() {
    // Compares the flow with the sheet that exists, so a repeated signal neither opens a second
    // sheet nor closes one twice.
    const bool presented = m_model->citation().isPresented();
    if (presented && !m_sheet) {
        m_sheet = new DoctrineCitationSheet(m_model->citation(), window());
        // Closed, it gives the keyboard back to the button that opened it, in view.
        returnFocusOnClose(m_sheet, window());
        m_sheet->show();
    } else if (!presented && m_sheet) {
        DoctrineCitationSheet* sheet = m_sheet.data();
        // Forgotten before it is hidden, so anything that hiding sets off already finds no sheet
        // here.
        m_sheet.clear();
        // Asked before hiding, since a hidden window is no longer the active one, and
        // giveFocusBack needs to know whether the sheet had the keyboard.
        const bool active = sheet->isActiveWindow();
        sheet->hide();
        giveFocusBack(sheet, active);
        // Deleted once control is back in the event loop, because this may be running inside a
        // handler of the sheet itself.
        sheet->deleteLater();
    }
}

}  // namespace vm
