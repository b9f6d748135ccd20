#pragma once

#include <QPushButton>
#include <QWidget>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/templates/TemplateLibraryRules.h"

namespace vm {

class TemplateLibraryController;
class TemplateLibraryState;

// The search bar of the templates mode. Its text is the state's search text both ways, and
// its keyboard focus is the state's focus flag both ways: the flag set gives the field the
// focus, and the field's focus, gained or lost, is written back, so the next request to
// focus it always changes the flag.
class TemplateSearchBar : public VLSearchField {
    Q_OBJECT
public:
    TemplateSearchBar(TemplateLibraryState& state, TemplateLibraryController& controller,
                      QWidget* parent = nullptr);

    QPushButton* shortcutButton() const { return m_shortcut; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void takeFocusIfAsked();

    TemplateLibraryState& m_state;
    QPushButton* m_shortcut = nullptr;
};

// What the screen shows in place of the cards when none is listed.
class TemplateEmptyStateView : public QWidget {
    Q_OBJECT
public:
    TemplateEmptyStateView(const TemplateEmptyState& content, TemplateLibraryController& controller,
                           QWidget* parent = nullptr);

    const TemplateEmptyState& content() const { return m_content; }
    // "검색 초기화", only after a search.
    QPushButton* resetButton() const { return m_reset; }

private:
    TemplateEmptyState m_content;
    QPushButton* m_reset = nullptr;
};

// The banner shown while the library has an issue: its heading, the text (selectable),
// and the ways out that apply.
class LibraryRecoveryBannerView : public WorkspaceCard {
    Q_OBJECT
public:
    LibraryRecoveryBannerView(const LibraryRecoveryBanner& content, TemplateLibraryController& controller,
                              QWidget* parent = nullptr);

    const LibraryRecoveryBanner& content() const { return m_content; }
    // Null when not offered.
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* reloadButton() const { return m_reload; }
    QPushButton* restoreButton() const { return m_restore; }

private:
    LibraryRecoveryBanner m_content;
    QPushButton* m_retry = nullptr;
    QPushButton* m_reload = nullptr;
    QPushButton* m_restore = nullptr;
};

}  // namespace vm
