#include "Vellumark/common/views/DragAndDrop.h"

#include <QApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

#include "Vellumark/common/views/ViewParts.h"

namespace vm {

namespace {

// Forwards the drops of text on a widget.
class TextDropFilter : public QObject {
public:
    TextDropFilter(QWidget* widget, std::function<bool(const std::optional<QString>&)> take)
        : QObject(widget), m_take(std::move(take)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (drag->mimeData()->hasText()) drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const QMimeData* data = drop->mimeData();
                const std::optional<QString> text =
                    data && data->hasText() ? std::optional<QString>(data->text()) : std::nullopt;
                drop->setAccepted(false);
                // The drop may rebuild the view that holds the widget; nothing of it is used after.
                if (m_take(text)) drop->acceptProposedAction();
                return true;
            }
            default:
                return false;
        }
    }

private:
    std::function<bool(const std::optional<QString>&)> m_take;
};

}  // namespace

void acceptTextDrops(QWidget* widget, std::function<bool(const std::optional<QString>&)> take) {
    widget->setAcceptDrops(true);
    widget->installEventFilter(new TextDropFilter(widget, std::move(take)));
}

DragHandle::DragHandle(QString payload, QWidget* parent) : QWidget(parent), m_payload(std::move(payload)) {
    setObjectName(QStringLiteral("dragHandle"));
    setAccessibleName(QStringLiteral("line.3.horizontal"));
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DragHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(viewParts::tertiary(palette()), 1.6, Qt::SolidLine, Qt::RoundCap));
    const qreal left = 3, right = width() - 3, mid = height() / 2.0;
    for (qreal dy : {-4.5, 0.0, 4.5}) p.drawLine(QPointF(left, mid + dy), QPointF(right, mid + dy));
}

void DragHandle::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->position().toPoint();
}

void DragHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setText(m_payload);
    drag->setMimeData(data);
    drag->exec(Qt::MoveAction | Qt::CopyAction);
}

}  // namespace vm
