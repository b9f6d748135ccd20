/*
 * Builds the fixed-size identity block once, in the constructor: a painted square with a centred
 * symbol, then two lines of text beside it. The block holds no state and listens to no signal.
 */
#include "Vellumark/calendar/views/HeaderIdentityView.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Vellumark/common/views/ViewParts.h"

namespace vm {

namespace {

// The 44-point square, accent at 10 %, corner radius 13, with the symbol in its middle.
class IdentityMark : public QWidget {
public:
    IdentityMark() {
        setFixedSize(44, 44);
        auto* centre = new QHBoxLayout(this);
        centre->setContentsMargins(0, 0, 0, 0);
        QWidget* symbol = viewParts::symbol(HeaderIdentityView::kSymbol, 21,
                                            [](const QPalette& p) { return viewParts::accent(p); }, QFont::Medium);
        // Decoration only: the product name beside it says what it is.
        symbol->setAccessibleName(QString());
        centre->addWidget(symbol, 0, Qt::AlignCenter);
    }

protected:
    // Reads the palette on each paint, so the tint follows a change of theme; the transparent
    // border of width 0 leaves the fill alone.
    void paintEvent(QPaintEvent*) override {
        viewParts::paintRoundedRect(this, rect(), 13, viewParts::accent(palette(), 0.1), Qt::transparent, 0);
    }
};

}  // namespace

HeaderIdentityView::HeaderIdentityView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("headerIdentity"));
    // Fixed both ways, so the header's layout gives the block its size hint and neither stretches
    // nor squeezes it.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(11);
    row->addWidget(new IdentityMark, 0, Qt::AlignVCenter);

    // Has no parent yet: addLayout below hands it to the row.
    auto* lines = new QVBoxLayout;
    lines->setSpacing(4);
    QLabel* title = viewParts::label(kTitle, systemFont(19, QFont::Bold));
    title->setObjectName(QStringLiteral("headerIdentityTitle"));
    QLabel* tagline = viewParts::label(kTagline, textStyleFont(TextStyle::caption), viewParts::secondaryTint());
    tagline->setObjectName(QStringLiteral("headerIdentityTagline"));
    lines->addWidget(title);
    lines->addWidget(tagline);
    row->addLayout(lines);
    row->setAlignment(lines, Qt::AlignVCenter);
}

}  // namespace vm
