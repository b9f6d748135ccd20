#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "suitekit/views/PlatformStyle.h"
#include "suitekit/views/SymbolTable.h"

namespace vm {
namespace {

// How many pixels of a drawing are not transparent.
int inkedPixels(const QImage& image) {
    int inked = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) inked += image.pixelColor(x, y).alpha() > 40;
    return inked;
}

QImage drawn(const QString& name, const QColor& color) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    SymbolView::paint(p, QRectF(0, 0, 32, 32), name, color, 24);
    return image;
}

// Every symbol the screens name draws something real: the program's own drawing where the row
// says so, else an icon the installed theme really has. A row naming an icon the theme lacks, or
// an own drawing that does not exist, fails here rather than showing a blank or a placeholder.
TEST(SymbolTable, EveryRowDrawsARealSymbol) {
    QStringList problems;
    for (const symbols::Entry& row : symbols::table()) {
        if (row.iconName.isEmpty()) {
            if (!SymbolView::isDrawn(row.name)) problems << row.name + QStringLiteral(": no own drawing");
        } else {
            if (SymbolView::isDrawn(row.name)) problems << row.name + QStringLiteral(": drawn and themed");
            if (symbols::themeIcon(row.name).isNull())
                problems << row.name + QStringLiteral(": theme lacks ") + row.iconName;
        }
        if (inkedPixels(drawn(row.name, Qt::black)) < 12) problems << row.name + QStringLiteral(": draws nothing");
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// A one-colour line icon takes the symbol's tint, so symbols stay visible on a dark window (a
// themed icon and one of the program's own alike).
TEST(SymbolTable, LineIconsTakeTheTint) {
    for (const QString& name : {QStringLiteral("doc.on.doc"), QStringLiteral("xmark.circle")}) {
        SCOPED_TRACE(name.toStdString());
        const QImage light = drawn(name, QColor(250, 250, 250));
        bool allLight = true;
        for (int y = 0; y < light.height(); ++y)
            for (int x = 0; x < light.width(); ++x) {
                const QColor pixel = light.pixelColor(x, y);
                if (pixel.alpha() > 200 && pixel.lightness() < 200) allLight = false;
            }
        EXPECT_GT(inkedPixels(light), 12);
        EXPECT_TRUE(allLight);
    }
    EXPECT_FALSE(SymbolView::isAvailable(QStringLiteral("no.such.symbol")));
}

}  // namespace
}  // namespace vm
