#pragma once

// Small pieces the reader's screens share: a labelled progress row, a section title, a flat
// button whose whole label is the click target, a one-point divider and a plain column that
// holds the rule book's text.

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

// A plain widget for a column that holds text laid out for the width it is given (text views,
// unit bodies), such as a scroll area's content. Its size hint adds up the column's own hints,
// as the unit body's does: QWidget's would first lay every text out at a guessed width, and a
// long paragraph out once more at its true width when it is drawn.
class DoctrineTextColumn : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    QSize sizeHint() const override;
};

}  // namespace vm::doctrineViews
