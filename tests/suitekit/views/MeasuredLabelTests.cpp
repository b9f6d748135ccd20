/*
 * Holds a label that keeps measured heights to a plain QLabel given the same text, font, wrapping
 * and change. The two are compared before the change, to fill whatever is kept, and again after
 * it, so a height kept too long shows up as a difference.
 */
#include <gtest/gtest.h>

#include <functional>

#include "suitekit/views/MeasuredLabel.h"
#include "suitekit/views/PlatformStyle.h"

using namespace vm;
using namespace Qt::StringLiterals;

namespace {

// A label measured at some widths, then changed: every height it gives after the change is the
// one QLabel measures for the label as it now is, never one kept from before.
TEST(MeasuredLabel, AnyChangeToWhatDecidesItsHeightMeasuresItAgain) {
    const QString text = u"접근성 권한이 허용되어 Pages 연결 기능을 사용할 수 있습니다. 버튼을 누르면 목록이 열립니다."_s;
    const struct {
        const char* name;
        std::function<void(QLabel&)> change;
    } cases[] = {
        {"text", [](QLabel& l) { l.setText(l.text() + l.text()); }},
        {"font", [](QLabel& l) { l.setFont(systemFont(24, QFont::Bold)); }},
        {"margin", [](QLabel& l) { l.setMargin(20); }},
        {"indent", [](QLabel& l) { l.setIndent(60); }},
        {"contents margins", [](QLabel& l) { l.setContentsMargins(30, 10, 30, 10); }},
        {"frame", [](QLabel& l) { l.setFrameStyle(QFrame::Box | QFrame::Plain), l.setLineWidth(12); }},
        {"wrapping", [](QLabel& l) { l.setWordWrap(false); }},
        {"format", [](QLabel& l) { l.setTextFormat(Qt::RichText), l.setText(u"<h1>"_s + l.text() + u"</h1>"_s); }},
    };
    for (const auto& c : cases) {
        // Each case gets a new pair, so that one change does not add to another.
        MeasuredLabel label(text);
        QLabel reference(text);
        for (QLabel* each : {static_cast<QLabel*>(&label), &reference}) {
            each->setFont(systemFont(13));
            each->setWordWrap(true);
        }
        // Width 120 is asked twice with 240 between. A mismatch here ends the test, because the
        // later comparison would then say nothing about the change.
        for (int width : {120, 240, 120, 400}) ASSERT_EQ(label.heightForWidth(width), reference.heightForWidth(width));
        c.change(label);
        c.change(reference);
        // These widths were all asked before the change.
        for (int width : {120, 240, 400}) {
            EXPECT_EQ(label.heightForWidth(width), reference.heightForWidth(width)) << c.name << " at " << width;
        }
    }
}

}  // namespace
