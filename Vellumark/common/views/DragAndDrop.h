#pragma once

#include <QPoint>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace vm {

// Makes a widget take dropped text: the first text item, or none, goes to `take`, which says
// whether the drop was taken. No highlight of its own is drawn.
void acceptTextDrops(QWidget* widget, std::function<bool(const std::optional<QString>&)> take);

// The "line.3.horizontal" handle of a card or a row: dragging it carries its text.
class DragHandle : public QWidget {
    Q_OBJECT
public:
    explicit DragHandle(QString payload, QWidget* parent = nullptr);

    const QString& payload() const { return m_payload; }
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
