#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace vm {

class AIEditingState;
class AISettingsController;
class BusyFlags;

// The AI settings sheet's content: the API key (saved to or deleted from the desktop keyring,
// never shown), the model, whether the AI histories outlive the program and their erase, the
// message line, and "닫기" and "키 저장". Every field follows the state both ways.
class AISettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 560;

    // `close` is what "닫기" does (the sheet's own closing, which also stops a running test).
    AISettingsView(AIEditingState& ai, BusyFlags& busy, AISettingsController& settings,
                   std::function<void()> close, QWidget* parent = nullptr);

    QLineEdit* keyField() const { return m_key; }
    QLineEdit* modelField() const { return m_model; }
    QCheckBox* keepHistoryToggle() const { return m_keepHistory; }
    QPushButton* eraseButton() const { return m_erase; }
    QLabel* messageLabel() const { return m_message; }

private:
    void showState(const QString& field);

    AIEditingState& m_ai;
    AISettingsController& m_settings;
    QLineEdit* m_key;
    QLineEdit* m_model;
    QCheckBox* m_keepHistory;
    QPushButton* m_erase;
    QLabel* m_message;
};

}  // namespace vm
