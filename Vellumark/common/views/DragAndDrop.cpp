/*
 * Carries a string payload from a handle to a widget through Qt's drag and drop. DragHandle turns
 * a press and a long enough move into startPayloadDrag(), which wraps the payload as mime data and
 * runs the drag. On the receiving side, acceptTextDrops() installs a filter that reads the data
 * through droppedPayload() and hands the result to a callback. The callback's answer decides
 * whether the drop is accepted.
 */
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
    // Returning true keeps enter, move and drop events from the widget's own handlers; others,
    // drag leave included, pass through.
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                auto* drag = static_cast<QDragMoveEvent*>(event);
                if (droppedPayload(drag->mimeData())) drag->acceptProposedAction();
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                const std::optional<QString> text = droppedPayload(drop->mimeData());
                // Refused before the callback runs, so a callback that returns false leaves the
                // drop unaccepted.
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

QMimeData* dragPayloadData(const QString& payload) {
    auto* data = new QMimeData;
    data->setData(kDragPayloadMimeType, payload.toUtf8());
    return data;
}

std::optional<QString> droppedPayload(const QMimeData* data) {
    if (!data) return std::nullopt;
    if (data->hasFormat(kDragPayloadMimeType)) return QString::fromUtf8(data->data(kDragPayloadMimeType));
    if (data->hasText()) return data->text();
    return std::nullopt;
}

void startPayloadDrag(QWidget* source, const QString& payload, const QPixmap& picture) {
    auto* drag = new QDrag(source->window());
    drag->setMimeData(dragPayloadData(payload));
    if (!picture.isNull()) drag->setPixmap(picture);
    // Blocks until the drag ends. The payload was copied into the mime data beforehand, so the
    // caller's reference need not outlive the drop.
    drag->exec(Qt::MoveAction | Qt::CopyAction);
    drag->deleteLater();
}

void acceptTextDrops(QWidget* widget, std::function<bool(const std::optional<QString>&)> take) {
    widget->setAcceptDrops(true);
    // The widget owns the filter. A second call on the same widget puts a newer filter in front,
    // which consumes these events before the older one sees them.
    widget->installEventFilter(new TextDropFilter(widget, std::move(take)));
}

DragHandle::DragHandle(QString payload, QWidget* parent) : QWidget(parent), m_payload(std::move(payload)) {
    // A handle for the mouse: the keyboard moves through the card's "⋯" instead, and a screen
    // reader is told nothing of it.
    setObjectName(QStringLiteral("dragHandle"));
    setCursor(Qt::OpenHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void DragHandle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(viewParts::tertiary(palette()), 1.6, Qt::SolidLine, Qt::RoundCap));
    // At 18 by 18 the lines run from x 3 to 15, at y 4.5, 9 and 13.5.
    const qreal left = 3, right = width() - 3, mid = height() / 2.0;
    for (qreal dy : {-4.5, 0.0, 4.5}) p.drawLine(QPointF(left, mid + dy), QPointF(right, mid + dy));
}

void DragHandle::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->position().toPoint();
}

void DragHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // Distance is horizontal plus vertical travel: with a start distance of 10, a move of (6, 3)
    // is still a click and (6, 4) starts the drag.
    if ((event->position().toPoint() - m_pressed).manhattanLength() < QApplication::startDragDistance())
        return;
    startPayloadDrag(this, m_payload);
}

}  // namespace vm
