#pragma once

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <functional>
#include <optional>

#include "suitekit/views/OrvelAppHeaderLayout.h"

namespace vm {

// Content padded on every edge over the surface colour in a rounded rectangle of radius 12,
// outlined with the border colour at a width of 0.5.
class WorkspaceCard : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`.
    WorkspaceCard(qreal padding, QWidget* content, QWidget* parent = nullptr);

    qreal padding() const { return m_padding; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_padding;
};

// A settings card: the content (not padded here) over the surface colour at radius 14, with a
// border drawn inside its outline whose strength follows the increased-contrast setting. The
// border is only drawn: clicks on it reach the controls beneath.
class VLSettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit VLSettingsCard(QWidget* content, QWidget* parent = nullptr);

    // The desktop gives Qt no contrast setting; whoever knows it sets it here, and the card redraws.
    void setIncreasedContrast(bool increased);
    bool increasedContrast() const { return m_increasedContrast; }
    // The border's opacity: 0.5 with increased contrast, else 0.25.
    qreal borderOpacity() const { return m_increasedContrast ? 0.5 : 0.25; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_increasedContrast = false;
};

// The window's group box: the label and then the content, leading-aligned with spacing 14,
// padded 16, as a workspace card without padding of its own.
class VLGroupBox : public WorkspaceCard {
    Q_OBJECT
public:
    // Takes ownership of both.
    VLGroupBox(QWidget* label, QWidget* content, QWidget* parent = nullptr);
};

// A section title (23 points, bold, a heading) over a wrapping subtitle that is always shown.
class VLSectionHeader : public QWidget {
    Q_OBJECT
public:
    VLSectionHeader(const QString& title, const QString& subtitle, QWidget* parent = nullptr);
};

// A search field with the workspace card's look: a magnifying glass, the text field, and a
// clear button shown only while there is text. Highlighted, and while the text field has the
// keyboard focus, its outline is the accent colour, 1.5 wide.
class VLSearchField : public QWidget {
    Q_OBJECT
public:
    explicit VLSearchField(const QString& title, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QToolButton* clearButton() const { return m_clear; }
    QString text() const { return m_field->text(); }
    void setText(const QString& text) { m_field->setText(text); }
    // Adds a control after the clear button; takes ownership.
    void addAccessory(QWidget* accessory);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }

Q_SIGNALS:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_field;
    QToolButton* m_clear;
    bool m_highlighted = false;
};

// A column of check boxes that is one stop of the Tab order, however long it is. Tab enters it
// at the box that last had the focus (the first to begin with); the arrow keys, Home and End
// move the focus from box to box, Space toggles the focused one, and the next Tab leaves the
// list. Each box stays a check box of its own, so assistive technology still reads and toggles
// every one, and follows the focus as it moves.
class VLCheckList : public QWidget {
    Q_OBJECT
public:
    explicit VLCheckList(int spacing, QWidget* parent = nullptr);

    // Adds a box at the end; takes ownership.
    void addBox(QCheckBox* box);
    const QList<QCheckBox*>& boxes() const { return m_boxes; }
    // The box Tab stops at.
    QCheckBox* tabStop() const { return m_stop; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeTabStop(QCheckBox* box);
    // The box `offset` places from `from` among the shown, enabled ones, held at the ends.
    QCheckBox* neighbour(QCheckBox* from, int offset) const;

    QList<QCheckBox*> m_boxes;
    QCheckBox* m_stop = nullptr;
};

// A centred symbol, title and detail (at most 380 wide) for a place with nothing to show.
class VLEmptyState : public QWidget {
    Q_OBJECT
public:
    VLEmptyState(const QString& title, const QString& detail, const QString& icon, QWidget* parent = nullptr);
};

// The window header: the kit's four-slot header layout, slots passed through unchanged.
class VLAppHeaderLayout : public OrvelAppHeaderLayout {
    Q_OBJECT
public:
    VLAppHeaderLayout(QWidget* identity, QWidget* sunday, QWidget* navigation, QWidget* reading)
        : OrvelAppHeaderLayout(identity, sunday, navigation, reading) {}
};

// The column inside a scroll area. A change of its layout's height for its width (a grid
// reflowing, content replaced) is passed on to the scroll area, which sizes the column by it.
// The blank room under its last part (its layout's bottom margin, the foot) gives way where it
// alone would make the column taller than the area: a page whose parts fit shows no scroll bar.
class VLScrollColumn : public QWidget {
    Q_OBJECT
public:
    explicit VLScrollColumn(QAbstractScrollArea* scroll, QWidget* parent = nullptr)
        : QWidget(parent), m_scroll(scroll) {}

    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    bool event(QEvent* event) override;

private:
    // The foot its owner gave the layout, and the part of it the layout has now.
    int foot() const;
    int footNow() const;
    // The height the column asks for, from what its layout asks for with the foot it has now.
    int fitted(int laidOut) const;
    // Gives the layout as much of its foot as the column's height leaves.
    void fitFoot();

    mutable std::optional<int> m_foot;

private:
    QAbstractScrollArea* m_scroll;
};

// A settings card whose accessory and details are built only when the card first comes into
// view: when it is shown, and inside a scroll area only once it scrolls into the visible part,
// so a long settings list does not build every card up front. Until then the card is itself a
// stop of the Tab order: reaching it builds it and hands the focus on to its first control (its
// last, going backwards), so every card is within reach of the keyboard.
class VLDeferredSettingsCard : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;

    VLDeferredSettingsCard(const QString& title, const QString& subtitle, Builder accessory, Builder details,
                           QWidget* parent = nullptr);

    bool isBuilt() const { return !m_accessory && !m_details; }
    VLSettingsCard* card() const { return m_card; }
    QString subtitle() const;
    // A subtitle that follows the state it describes.
    void setSubtitle(const QString& subtitle);

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void buildWhenInView();
    void build();
    bool isInView() const;

    QWidget* m_body;
    VLSettingsCard* m_card;
    QLabel* m_subtitle;
    Builder m_accessory;
    Builder m_details;
    bool m_watchesScrolling = false;
};

}  // namespace vm
