/*
 * Provides the search bar, the empty state and the recovery banner of the templates screen. The
 * search bar is live: its text and its focus travel both ways between the field and the state's
 * templateSearchText and templateSearchIsFocused, with checks that end each round trip. The empty
 * state and the banner are built once from a content value, which also decides which buttons
 * exist. Their buttons, like the search shortcut, only call the controller.
 */
#include "Vellumark/templates/views/TemplateSearchViews.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/TemplateViewParts.h"

namespace vm {

using namespace viewParts;

namespace {

// The banner's buttons, at the small control size.
QPushButton* smallButton(const QString& symbolName, const QString& text, bool prominent) {
    // A prominent button gets a white icon; a plain one takes the text colour from its own
    // palette, so icon and label match. No object name is set for either, so the caller gives one.
    QPushButton* button = prominent ? prominentButton(text) : plainButton(text, {});
    button->setFont(textStyleFont(TextStyle::callout));
    const QColor tint = prominent ? QColor(Qt::white) : button->palette().color(QPalette::ButtonText);
    button->setIcon(symbolIcon(symbolName, tint, 13));
    return button;
}

}  // namespace

// --- Search bar -----------------------------------------------------------------------------

TemplateSearchBar::TemplateSearchBar(TemplateLibraryState& state, TemplateLibraryController& controller,
                                     QWidget* parent)
    : VLSearchField(QStringLiteral("모든 폴더의 템플릿 검색"), parent), m_state(state) {
    setObjectName(QStringLiteral("templateSearchBar"));
    field()->setObjectName(QStringLiteral("templateSearchField"));
    field()->setAccessibleName(QStringLiteral("템플릿 검색"));
    field()->setFixedHeight(18);
    // Focus events go to the inner line edit and not to this widget, so the bar has to watch the
    // field to learn of them.
    field()->installEventFilter(this);
    clearButton()->setObjectName(QStringLiteral("templateSearchClearButton"));
    m_shortcut = templateViews::textButton(TemplateLibraryRules::kSearchShortcutLabel,
                                            textStyleFont(TextStyle::caption),
                                            [](const QPalette& p) { return tertiary(p); });
    m_shortcut->setObjectName(QStringLiteral("templateSearchShortcutButton"));
    m_shortcut->setAccessibleName(QStringLiteral("템플릿 검색으로 이동"));
    // Without a focus policy a click on the shortcut does not take the focus itself, and Tab
    // passes over it.
    m_shortcut->setFocusPolicy(Qt::NoFocus);
    addAccessory(m_shortcut);
    // The first values are copied before the signals are connected, so filling the field does not
    // write back to the state.
    setText(state.templateSearchText());
    setHighlighted(state.templateSearchIsFocused());

    connect(this, &VLSearchField::textChanged, this,
            [this](const QString& text) { m_state.setTemplateSearchText(text); });
    // The click does not focus the field directly. The bar takes the focus when the state reports
    // a change of templateSearchIsFocused.
    connect(m_shortcut, &QPushButton::clicked, this, [&controller] { controller.focusTemplateSearch(); });
    connect(&state, &StateSlice::changed, this, [this](const QString& changed) {
        // Typing "ab" stores it in the state, whose change arrives here with both texts equal, so
        // the field is not set again and the cursor stays put. Only text changed from elsewhere,
        // such as by a search reset, is written to the field.
        if (changed == QLatin1String("templateSearchText") && text() != m_state.templateSearchText())
            setText(m_state.templateSearchText());
        if (changed == QLatin1String("templateSearchIsFocused")) {
            setHighlighted(m_state.templateSearchIsFocused());
            takeFocusIfAsked();
        }
    });
}

// Only takes the focus and never gives it up: when the flag turns false the field is left as it
// is. The hasFocus() test ends the loop in which gaining focus sets the flag and the flag's change
// leads back here.
void TemplateSearchBar::takeFocusIfAsked() {
    if (!m_state.templateSearchIsFocused() || field()->hasFocus()) return;
    // A hidden field takes it when shown; one in an inactive window when the window is activated.
    field()->setFocus(Qt::ShortcutFocusReason);
}

// The flag may have been set before this bar existed, and the constructor copies only the
// highlight from it. The request is therefore looked at again on each showing.
void TemplateSearchBar::showEvent(QShowEvent* event) {
    VLSearchField::showEvent(event);
    takeFocusIfAsked();
}

// Keeps the state's flag in step with the real focus, however it was gained or lost. The reason is
// not checked, so a FocusOut caused by the window losing activation clears the flag too. The event
// is passed on to the base class, not swallowed here.
bool TemplateSearchBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field()) {
        if (event->type() == QEvent::FocusIn) m_state.setTemplateSearchIsFocused(true);
        if (event->type() == QEvent::FocusOut) m_state.setTemplateSearchIsFocused(false);
    }
    return VLSearchField::eventFilter(watched, event);
}

// --- Empty state ----------------------------------------------------------------------------

TemplateEmptyStateView::TemplateEmptyStateView(const TemplateEmptyState& content,
                                               TemplateLibraryController& controller, QWidget* parent)
    : QWidget(parent), m_content(content) {
    // Content without an identifier of its own falls back to a general object name, so the widget
    // can still be found by name.
    setObjectName(content.accessibilityIdentifier.isEmpty() ? QStringLiteral("templateEmptyState")
                                                            : content.accessibilityIdentifier);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* empty = new VLEmptyState(content.title, content.detail, content.icon);
    empty->setObjectName(QStringLiteral("templateEmptyStateContent"));
    // The stretch gives this part all spare height, which keeps the reset button below it at the
    // bottom.
    column->addWidget(empty, 1);
    // The button exists only when the content offers a reset, so m_reset must be checked before
    // use.
    if (content.offersSearchReset) {
        m_reset = plainButton(TemplateLibraryRules::kSearchReset, QStringLiteral("templateSearchResetButton"));
        column->addWidget(m_reset, 0, Qt::AlignHCenter);
        column->addSpacing(32);
        connect(m_reset, &QPushButton::clicked, this, [&controller] { controller.resetTemplateSearch(); });
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// --- Recovery banner ------------------------------------------------------------------------

LibraryRecoveryBannerView::LibraryRecoveryBannerView(const LibraryRecoveryBanner& content,
                                                     TemplateLibraryController& controller, QWidget* parent)
    : WorkspaceCard(16, new QWidget, parent), m_content(content) {
    setObjectName(QStringLiteral("libraryRecoveryBanner"));
    // The body was created inside the base class call, so no variable holds it and it is fetched
    // back from the card's layout. This relies on WorkspaceCard placing its content as the first
    // item.
    QWidget* body = layout()->itemAt(0)->widget();
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const auto orange = [](const QPalette& p) { return standardColors::orange(p); };
    QWidget* heading = templateViews::symbolLabel(QStringLiteral("exclamationmark.triangle"), content.heading,
                                                  textStyleFont(TextStyle::callout, QFont::DemiBold), orange);
    heading->setObjectName(QStringLiteral("libraryRecoveryHeading"));
    column->addWidget(heading, 0, Qt::AlignLeft);
    QLabel* issue = label(content.issue, textStyleFont(TextStyle::caption), secondaryTint(), true);
    issue->setObjectName(QStringLiteral("libraryRecoveryIssue"));
    // Lets the user select the text of the issue and copy it, with the mouse or the keyboard.
    issue->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(issue);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Retrying is the one prominent action and comes first when offered. Reloading is there in
    // every case, and restoring follows only if the content offers it: with a retry but no
    // restore, the row holds two buttons.
    if (content.offersRetrySave) {
        m_retry = smallButton(QStringLiteral("arrow.clockwise"), TemplateLibraryRules::kRetrySave, true);
        m_retry->setObjectName(QStringLiteral("libraryRetrySaveButton"));
        buttons->addWidget(m_retry);
        connect(m_retry, &QPushButton::clicked, this, [&controller] { controller.retrySaveLibrary(); });
    }
    m_reload = smallButton(QStringLiteral("arrow.down.doc"), QStringLiteral("다시 불러오기"), false);
    m_reload->setObjectName(QStringLiteral("libraryReloadButton"));
    buttons->addWidget(m_reload);
    connect(m_reload, &QPushButton::clicked, this, [&controller] { controller.reloadLibraryFromDisk(); });
    if (content.offersRestore) {
        m_restore = smallButton(QStringLiteral("clock.arrow.circlepath"), QStringLiteral("백업 복구"), false);
        m_restore->setObjectName(QStringLiteral("libraryRestoreButton"));
        buttons->addWidget(m_restore);
        connect(m_restore, &QPushButton::clicked, this, [&controller] { controller.restoreLibraryFromBackup(); });
    }
    // Takes the remaining width, so the buttons stay together at the left at their own size.
    buttons->addStretch(1);
    column->addLayout(buttons);
    // Maximum makes the size hint the upper limit for the height, so the banner takes the full
    // width but no spare height from the widgets around it.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
}

}  // namespace vm
