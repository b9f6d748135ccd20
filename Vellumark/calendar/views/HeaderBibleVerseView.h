#pragma once

#include <QWidget>

namespace vm {

class HeaderReadingController;
class PreferenceStore;
class VLTopReadingCompactView;

// The header's reading slot: one verse panel fed from the lectionary reading or from "오늘의
// 말씀", as the controller wires it, shown again whenever what it shows may have changed.
class HeaderBibleVerseView : public QWidget {
    Q_OBJECT
public:
    HeaderBibleVerseView(HeaderReadingController& controller, PreferenceStore& preferences,
                         QWidget* parent = nullptr);

    VLTopReadingCompactView* panel() const { return m_panel; }
    void refresh();

private:
    HeaderReadingController& m_controller;
    VLTopReadingCompactView* m_panel;
};

}  // namespace vm
