#pragma once

#include <QPushButton>
#include <QScrollArea>
#include <QWidget>
#include <functional>

#include "Vellumark/settings/views/SettingsViewParts.h"

namespace vm {

class SettingsController;

// The settings sheet's content: the fixed header, the scrolling list of the nine cards in
// their order, and the fixed footer with the diagnostics buttons and "닫기". It keeps no state of
// its own; every card changes the main view's state at once.
class AppSettingsView : public settingsViews::CanvasView {
    Q_OBJECT
public:
    static constexpr int kWidth = 760;
    static constexpr int kHeight = 700;

    // `close` is the close button's action: it closes the sheet.
    AppSettingsView(SettingsController& controller, std::function<void()> close, QWidget* parent = nullptr);

    QScrollArea* cardArea() const { return m_area; }
    // The cards from first to last.
    const QList<QWidget*>& cards() const { return m_cards; }
    QPushButton* closeButton() const { return m_close; }

private:
    QWidget* buildHeader();
    QWidget* buildCards(SettingsController& controller);
    QWidget* buildFooter(SettingsController& controller, std::function<void()> close);

    QScrollArea* m_area = nullptr;
    QList<QWidget*> m_cards;
    QPushButton* m_close = nullptr;
};

}  // namespace vm
