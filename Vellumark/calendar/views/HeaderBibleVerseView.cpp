/*
 * Hosts one verse panel and pushes the controller's wiring into it: panelChanged, and
 * snapshotChanged of the church calendar when there is one, pull a fresh set of inputs and hand it
 * over whole. The view keeps no reading state of its own.
 */
#include "Vellumark/calendar/views/HeaderBibleVerseView.h"

#include <QVBoxLayout>

#include "Vellumark/calendar/HeaderReadingController.h"
#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/calendar/views/VLTopReadingCompactView.h"

namespace vm {

HeaderBibleVerseView::HeaderBibleVerseView(HeaderReadingController& controller, PreferenceStore& preferences,
                                           QWidget* parent)
    : QWidget(parent), m_controller(controller), m_panel(new VLTopReadingCompactView(preferences)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes this view the panel's parent, and so its owner.
    layout->addWidget(m_panel);
    connect(&controller, &HeaderReadingController::panelChanged, this, &HeaderBibleVerseView::refresh);
    if (PagesChurchCalendar* calendar = controller.churchCalendar())
        connect(calendar, &PagesChurchCalendar::snapshotChanged, this, &HeaderBibleVerseView::refresh);
    // The first fill, since no signal has come yet.
    refresh();
}

void HeaderBibleVerseView::refresh() {
    HeaderBibleVersePanel wired = m_controller.headerBibleVersePanel();
    m_panel->setObjectName(wired.identifier);
    m_panel->setToolTip(wired.toolTip);
    m_panel->setInputs(std::move(wired.inputs));
}

}  // namespace vm
