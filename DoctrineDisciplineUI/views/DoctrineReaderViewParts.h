#pragma once

// Small pieces the reader's screens share: a labelled progress row, a section title, a flat
// button whose whole label is the click target, and a one-point divider.

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace vm::doctrineViews {

// A turning progress mark with its label beside it.
QWidget* progressRow(const QString& text, const QString& objectName);
// A label in the orange of warnings.
QLabel* orangeLabel(const QString& text, const QFont& font, const QString& objectName);
// A secondary-coloured wrapping label.
QLabel* secondaryLabel(const QString& text, const QFont& font, const QString& objectName = {});
QWidget* horizontalDivider();
// A bordered push button that never takes Return for itself.
QPushButton* button(const QString& text, const QString& objectName);

// A button without bezel whose content is a column of widgets; it highlights while hovered and
// takes focus by the keyboard, and Return or Space presses it like a click.
class DoctrinePlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit DoctrinePlainButton(QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* m_column;
};

}  // namespace vm::doctrineViews
