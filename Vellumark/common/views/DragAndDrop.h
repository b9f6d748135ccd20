#pragma once

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QMimeData;

namespace vm {

// The program's own type for what its handles drag. Only the program knows it, so another
// program (the word processor's text above all) refuses the drop instead of taking the
// payload's identifiers as text.
inline const QString kDragPayloadMimeType = QStringLiteral("application/x-vellumark-drag-payload");

// What a drag of `payload` offers: the payload under the program's own type, and nothing else.
QMimeData* dragPayloadData(const QString& payload);
// What a drop carries: a payload of the program's own type, else the first text item, else none.
std::optional<QString> droppedPayload(const QMimeData* data);
// Drags `payload` out of `source`, pictured by `picture` when it has one. The drag belongs to
// the source's window: the drop may rebuild the view that holds the source, and nothing of the
// source is used once the drag ends.
void startPayloadDrag(QWidget* source, const QString& payload, const QPixmap& picture = {});

// Makes a widget take drops of the program's payloads and of text: what `droppedPayload` reads,
// or none, goes to `take`, which says whether the drop was taken. No highlight of its own is drawn.
void acceptTextDrops(QWidget* widget, std::function<bool(const std::optional<QString>&)> take);

// The "line.3.horizontal" handle of a card or a row: dragging it carries its payload.
class DragHandle : public QWidget {
    Q_OBJECT
public:
    explicit DragHandle(QString payload, QWidget* parent = nullptr);

    const QString& payload() const { return m_payload; }
    void setPayload(QString payload) { m_payload = std::move(payload); }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QString m_payload;
    QPoint m_pressed;
};

}  // namespace vm
