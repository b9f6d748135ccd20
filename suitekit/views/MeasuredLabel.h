#pragma once

#include <QFont>
#include <QLabel>
#include <QVarLengthArray>

namespace vm {

// A label that measures its text once per width. The layouts around a wrapping label ask its
// height for the same few widths over and over while a screen is first laid out (each nested
// box, and a scroll area trying the width with and without its bar); QLabel lays the text out
// anew for every one of those questions, which was most of the first show of a sheet of
// wrapped descriptions. The heights of the last few widths are kept for as long as what decides
// them (text, font, format, wrapping, alignment, margins) stays the same.
class MeasuredLabel : public QLabel {
    Q_OBJECT
public:
    explicit MeasuredLabel(const QString& text = QString(), QWidget* parent = nullptr) : QLabel(text, parent) {}

    int heightForWidth(int width) const override;

private:
    // What a text label's height at a width depends on besides the width.
    struct Measure {
        QString text;
        QFont font;
        Qt::TextFormat format = Qt::AutoText;
        bool wraps = false;
        Qt::Alignment alignment;
        int margin = 0;
        int indent = 0;
        QSize frame;  // the widget's size less its contents rectangle's
        bool operator==(const Measure&) const = default;
    };

    mutable Measure m_measure;
    mutable QVarLengthArray<std::pair<int, int>, 4> m_heights;  // width, height; newest last
};

}  // namespace vm
