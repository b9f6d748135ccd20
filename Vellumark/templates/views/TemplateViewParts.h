#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QPalette>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "Vellumark/common/views/ViewParts.h"

// Small pieces the template library's screens share.
namespace vm::templateViews {

// A symbol and a text side by side, in one font and colour.
QWidget* symbolLabel(const QString& symbolName, const QString& text, const QFont& font, viewParts::Tint tint = {},
                     int spacing = 6);

// A button that draws only its text, in a font and colour.
QPushButton* textButton(const QString& text, const QFont& font, viewParts::Tint tint = {});

// A button drawn only by its content (a row of symbols and texts), with a faint shade while
// pressed or hovered. The whole rectangle takes clicks; the content never does. Return presses
// it as Space does.
class ContentButton : public QAbstractButton {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    explicit ContentButton(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

}  // namespace vm::templateViews
