/*
 * Builds the import bar and the reader below it, and keeps both in step with the integration. A
 * click opens the folder chooser, whose answer goes to the integration. The integration's signals
 * then come back here: one redraws the bar through showImportState, the other passes the new
 * reload generation to the reader. The view itself holds only whether the chooser is open; the
 * import state is read from the integration each time.
 */
#include "Vellumark/doctrine/views/PagesDoctrineDisciplineView.h"

#include <QPointer>

#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"
#include "Vellumark/common/views/LineLimitedLabel.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/doctrine/PagesDoctrineDisciplineIntegration.h"
#include "platform/desktop/FilePanels.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

PagesDoctrineDisciplineView::PagesDoctrineDisciplineView(PagesDoctrineDisciplineIntegration& integration,
                                                         FilePanels* filePanels, UrlOpener* urlOpener,
                                                         QWidget* parent)
    : QWidget(parent), m_integration(integration), m_filePanels(filePanels) {
    setObjectName(QStringLiteral("doctrine.mode"));
    auto* column = viewParts::column(0, this);

    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("doctrine.importBar"));
    auto* row = viewParts::row(10, bar);
    row->setContentsMargins(14, 8, 14, 8);
    m_import = doctrineViews::button(kImport, kImportIdentifier);
    m_import->setIcon(viewParts::symbolIcon(QStringLiteral("square.and.arrow.down"),
                                            m_import->palette().color(QPalette::ButtonText)));
    connect(m_import, &QPushButton::clicked, this, &PagesDoctrineDisciplineView::presentImporter);
    row->addWidget(m_import, 0, Qt::AlignVCenter);
    m_progress = viewParts::spinner(14);
    m_progress->setObjectName(QStringLiteral("doctrine-pack-import-progress"));
    row->addWidget(m_progress, 0, Qt::AlignVCenter);
    m_status = new LineLimitedLabel(textStyleFont(TextStyle::caption), kStatusLines);
    m_status->setObjectName(kStatusIdentifier);
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The status text can wrap to kStatusLines lines, so its height has to be worked out from the
    // width the row gives it.
    m_status->setHeightFollowsWidth(true);
    row->addWidget(m_status, 1, Qt::AlignVCenter);
    row->addStretch(0);
    column->addWidget(bar);
    column->addWidget(doctrineViews::horizontalDivider());

    // The reader starts with the current generation, so imports finished before this view existed
    // are already counted; the connection below carries later changes.
    m_reader = new DoctrineDisciplineView(
        integration.dataSource(), integration.libraryStore(), integration.citationHost(), std::nullopt,
        integration.reloadGeneration(),
        DoctrineDisciplineView::Environment{integration.readerEnvironment(), urlOpener,
                                            integration.officialPageURL()});
    m_reader->setObjectName(kReaderIdentifier);
    column->addWidget(m_reader, 1);
    // Needs the reader built above, since the integration is given the address of that reader's
    // model.
    integration.setReader(&m_reader->model());

    connect(&integration, &PagesDoctrineDisciplineIntegration::reloadGenerationChanged, this,
            [this] { m_reader->setReloadGeneration(m_integration.reloadGeneration()); });
    connect(&integration, &PagesDoctrineDisciplineIntegration::packImportStateChanged, this,
            &PagesDoctrineDisciplineView::showImportState);
    // Signals report only later changes, so the first call shows a state kept from an earlier
    // visit or an import still running.
    showImportState();
}

void PagesDoctrineDisciplineView::presentImporter() {
    // A second click while the chooser is open does nothing, and without file panels there is no
    // chooser to open.
    if (m_importerPresented || !m_filePanels) return;
    m_importerPresented = true;
    // The flag alone changes no widget, so the bar is redrawn here to disable the button while the
    // chooser is open.
    showImportState();
    // The chooser answers later; the integration outlives this view, which may be gone by then.
    const QPointer<PagesDoctrineDisciplineView> self(this);
    const QPointer<PagesDoctrineDisciplineIntegration> integration(&m_integration);
    // The two pointers are checked separately: a vanished view skips only the redraw, while the
    // chosen folder is still installed as long as the integration exists. No folder means the
    // choice was cancelled, which is recorded through the same call as a selection failure.
    m_filePanels->openFolder(kImport, [self, integration](std::optional<QString> folder) {
        if (self) {
            self->m_importerPresented = false;
            self->showImportState();
        }
        if (!integration) return;
        // Linux has no security-scoped access to take: the folder is read as it is.
        if (folder)
            integration->installSelectedPack(*folder);
        else
            integration->recordPackSelectionFailure(
                PagesDoctrineDisciplineIntegration::folderChoiceCancelled());
    });
}

// Redraws the whole bar from the current state, so it can be called after any change and in any
// order.
void PagesDoctrineDisciplineView::showImportState() {
    const PagesDoctrinePackImportState& state = m_integration.packImportState();
    const bool importing = state.stateCase() == PagesDoctrinePackImportState::Case::importing;
    // The button needs all three conditions: no open chooser, no running import, and file panels
    // to open.
    m_import->setEnabled(!m_importerPresented && !importing && m_filePanels);
    m_progress->setVisible(importing);
    const std::optional<QString> message = state.message();
    m_status->setVisible(message.has_value());
    m_status->setText(message.value_or(QString()));
    QPalette look = m_status->palette();
    // Only a failed import turns orange; cancelled and interrupted imports keep the secondary
    // colour.
    const bool failed = state.stateCase() == PagesDoctrinePackImportState::Case::failed;
    look.setColor(QPalette::WindowText,
                  failed ? standardColors::orange(look) : standardColors::secondary(look));
    m_status->setPalette(look);
}

}  // namespace vm
