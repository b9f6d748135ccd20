/*
 * Turns an operation status into one row: a spinner, the headline over its detail, and a cancel
 * button, where all but the headline are left out when they do not apply. The constructor and
 * setStatus store the status before calling rebuild, because rebuild reads only the members. It
 * makes a fresh widget tree and hands it to setContent, which swaps out the former one.
 */
#include "suitekit/views/OrvelOperationStatusView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "suitekit/views/OrvelViewParts.h"

namespace vm {

OrvelOperationStatusView::OrvelOperationStatusView(OrvelOperationStatus status,
                                                   std::function<void()> requestCancel, QWidget* parent)
    : ContentHost(QMargins(10, 10, 10, 10), parent),
      m_status(std::move(status)),
      m_requestCancel(std::move(requestCancel)) {
    rebuild();
}

void OrvelOperationStatusView::setStatus(OrvelOperationStatus status) {
    m_status = std::move(status);
    rebuild();
}

void OrvelOperationStatusView::rebuild() {
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    const auto& value = m_status.value();
    if (std::holds_alternative<OrvelOperationStatus::Progress>(value) ||
        std::holds_alternative<OrvelOperationStatus::Cancelling>(value)) {
        row->addWidget(new orvel::ActivityIndicator(orvel::ActivityIndicator::Size::small), 0,
                       Qt::AlignVCenter);
    }

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(
        new orvel::KitLabel(m_status.headline(), textStyleFont(TextStyle::callout, QFont::DemiBold)));
    if (const auto detail = m_status.detail(); detail && !detail->isEmpty()) {
        texts->addWidget(orvel::secondaryLabel(*detail, TextStyle::caption));
    }
    row->addLayout(texts, 1);

    // An empty callback leaves the button out even when the status allows cancelling.
    if (m_status.allowsCancelRequest() && m_requestCancel) {
        auto* cancel = new QPushButton(QStringLiteral("작업 취소"));
        cancel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // The callback may lead to setStatus and so replace this button in mid-click; setContent
        // defers its deletion for that case.
        connect(cancel, &QPushButton::clicked, this, [this] {
            if (m_requestCancel)
                m_requestCancel();
        });
        row->addWidget(cancel, 0, Qt::AlignVCenter);
    }
    setContent(content);
}

}  // namespace vm
