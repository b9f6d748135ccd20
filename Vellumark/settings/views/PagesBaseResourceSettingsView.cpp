/*
 * Builds a card over a PagesBaseResourceSettings object and keeps its widgets in step with it. A
 * click on the import button goes to that object's chooseFile; whenever the object emits changed,
 * refresh copies its state to the button, the progress row and the message label. The view holds
 * no import data of its own, so refresh can run at any time once those three widgets exist.
 */
#include "Vellumark/settings/views/PagesBaseResourceSettingsView.h"

#include <QVBoxLayout>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/settings/views/SettingsViewParts.h"
#include "suitekit/views/OrvelViewParts.h"

namespace vm {

using namespace viewParts;
using namespace settingsViews;

PagesBaseResourceSettingsView::PagesBaseResourceSettingsView(PagesBaseResourceSettings::Services services,
                                                             QWidget* parent)
    : QWidget(parent), m_state(new PagesBaseResourceSettings(std::move(services), this)) {
    setObjectName(QStringLiteral("resourcePackCard"));
    QWidget* column = box(QBoxLayout::TopToBottom, 10);
    boxOf(column)->addWidget(new orvel::KitLabel(QStringLiteral("오르벨 팩 설정"), systemFont(24, QFont::Bold),
                                                 orvel::KitLabel::Lines::wrap, orvel::KitLabel::Role::heading));
    boxOf(column)->addWidget(caption(QStringLiteral("오르벨팩에서 성경 역본, 교독문, 찬송가 가사와 교회력을 가져옵니다."),
                                     QFont::Normal, true, TextStyle::callout));

    m_import = prominentButton(QStringLiteral("오르벨 팩 가져오기…"), QStringLiteral("importPackButton"));
    m_import->setIcon(symbolIcon(QStringLiteral("square.and.arrow.down"), Qt::white));
    connect(m_import, &QPushButton::clicked, m_state, &PagesBaseResourceSettings::chooseFile);
    boxOf(column)->addWidget(m_import, 0, Qt::AlignLeft);

    m_progress = box(QBoxLayout::LeftToRight, 8);
    m_progress->setObjectName(QStringLiteral("importProgress"));
    boxOf(m_progress)->addWidget(spinner(14), 0, Qt::AlignVCenter);
    boxOf(m_progress)->addWidget(caption(QStringLiteral("자료를 확인하는 중…")), 0, Qt::AlignVCenter);
    boxOf(m_progress)->addStretch(1);
    boxOf(column)->addWidget(m_progress);

    m_message = label(QString(), textStyleFont(TextStyle::caption), {}, true);
    m_message->setObjectName(QStringLiteral("importMessage"));
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxOf(column)->addWidget(m_message);

    auto* padded = new QWidget;
    auto* padding = new QVBoxLayout(padded);
    padding->setContentsMargins(18, 18, 18, 18);
    padding->addWidget(column);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new VLSettingsCard(padded));

    // Connected after the widgets are made, because refresh uses them without a null check. The
    // direct call that follows shows the starting state, which no signal has announced yet.
    connect(m_state, &StateSlice::changed, this, &PagesBaseResourceSettingsView::refresh);
    refresh();
}

// Sets every widget from the state at each call, so the order in which the state's values changed
// does not matter.
void PagesBaseResourceSettingsView::refresh() {
    m_import->setEnabled(m_state->canImport());
    m_progress->setVisible(m_state->isImporting());
    // Without a message the text is emptied and the label hidden, so the result of an earlier
    // import does not stay on the card.
    m_message->setText(m_state->message().value_or(QString()));
    m_message->setVisible(m_state->message().has_value());
}

}  // namespace vm
