#pragma once

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include "Vellumark/settings/PagesBaseResourceSettings.h"

namespace vm {

// The resource pack card: its title and line, the import button, the progress while its
// import runs, and the last result, which can be selected and copied. Each card has its own
// import state, which goes with it.
class PagesBaseResourceSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit PagesBaseResourceSettingsView(PagesBaseResourceSettings::Services services, QWidget* parent = nullptr);

    PagesBaseResourceSettings& state() { return *m_state; }
    QPushButton* importButton() const { return m_import; }
    QWidget* progress() const { return m_progress; }
    QLabel* message() const { return m_message; }

private:
    void refresh();

    PagesBaseResourceSettings* m_state;
    QPushButton* m_import;
    QWidget* m_progress;
    QLabel* m_message;
};

}  // namespace vm
