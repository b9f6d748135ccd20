#pragma once

#include <QStringList>
#include <QWidget>

namespace vm {

// A text of at most `maximumLines` lines, cut at the tail with an ellipsis where the text or
// the height runs out; the whole text is its tooltip.
class LineLimitedLabel : public QWidget {
    Q_OBJECT
public:
    LineLimitedLabel(const QFont& font, int maximumLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return m_text; }
    // The lines as drawn at the current size.
    QStringList shownLines() const;
    // In a column whose width is given: as tall as the lines the text needs there, up to the
    // limit. Off by default, where the label takes the height its layout gives it.
    void setHeightFollowsWidth(bool follows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_followsWidth; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList linesFor(int width, int height) const;

    QString m_text;
    int m_maximumLines;
    bool m_followsWidth = false;
};

}  // namespace vm
