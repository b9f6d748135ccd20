#pragma once

#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include "Vellumark/sermon/views/SermonViewParts.h"

namespace vm {

// The recent queries of the kind on show: chips that put a query back into the kind's field,
// and a button that clears the kind's list. Nothing shows while the list is empty. Recording the
// queries is `SermonRecentQueries`'s, which runs while the screen is shown.
class SermonRecentQueriesView : public QWidget {
    Q_OBJECT
public:
    explicit SermonRecentQueriesView(const SermonViewContext& context, QWidget* parent = nullptr);

    QList<QAbstractButton*> chips() const;
    QToolButton* clearButton() const { return m_clear; }

private:
    void refresh();

    SermonViewContext m_context;
    sermonViews::HorizontalStrip* m_strip = nullptr;
    QPointer<QWidget> m_chips;
    QToolButton* m_clear = nullptr;
    std::optional<std::pair<SermonMaterialKind, QStringList>> m_shown;
};

}  // namespace vm
