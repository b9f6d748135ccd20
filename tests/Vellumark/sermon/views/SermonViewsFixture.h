#pragma once

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>

#include "Vellumark/sermon/views/SermonViewParts.h"
#include "tests/Vellumark/sermon/SermonMaterialsFixture.h"
#include "tests/support/DarkPalette.h"

namespace vm::test {

// The worship-materials screens over the workspace's fixture data, in virtual time.
class SermonViewsFixture : public SermonMaterialsFixture {
public:
    SermonRecentQueries recent{state, t.queue()};
    SermonViewContext context{controller, insertion, recent, &t.urlOpener()};

    using SermonMaterialsFixture::settle;
    // One turn of the main loop: what the main queue holds, then the posted events (deletions
    // and layouts).
    void settle() {
        t.queue().runUntilIdle();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void preview(SermonMaterialKind kind, const QString& input) {
        state.setInput(kind, input);
        controller.previewSermonMaterial(kind);
        settle();
    }

    // The 39 books of the Old Testament, as the Korean translations name them, one chapter of
    // two verses each.
    static QList<BibleQuickBook> oldTestament() {
        const QStringList names = QStringLiteral(
                                      "창세기 출애굽기 레위기 민수기 신명기 여호수아 사사기 룻기 사무엘상 사무엘하 열왕기상 "
                                      "열왕기하 역대상 역대하 에스라 느헤미야 에스더 욥기 시편 잠언 전도서 아가 이사야 예레미야 "
                                      "예레미야애가 에스겔 다니엘 호세아 요엘 아모스 오바댜 요나 미가 나훔 하박국 스바냐 학개 "
                                      "스가랴 말라기")
                                      .split(QLatin1Char(' '));
        QList<BibleQuickBook> books;
        for (const QString& name : names)
            books << BibleQuickBook{name, name.left(1), BibleTestament::old, {{1, {1, 2}}}};
        return books;
    }

    // Types text into a widget key by key, Hangul included (QTest's key table knows ASCII only).
    static void type(QWidget* widget, const QString& text) {
        for (const QChar character : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(widget, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(widget, &release);
        }
    }

    // The texts of the labels a widget shows.
    static QStringList shownTexts(const QWidget* root) {
        QStringList texts;
        for (const QLabel* label : root->findChildren<QLabel*>())
            if (label->isVisibleTo(root) && !label->text().isEmpty()) texts << label->text();
        return texts;
    }
    template <class W = QWidget>
    static W* named(const QWidget* root, const QString& name) {
        return root->findChild<W*>(name);
    }
    static QString accessibleText(QObject* object, QAccessible::Text kind) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
        return a ? a->text(kind) : QString();
    }
    static bool accessiblySelected(QObject* object) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(object);
        return a && a->state().selected;
    }
    // The focus ring shown around a control, none when it shows no ring.
    static const QFocusFrame* focusRingAround(const QWidget* control) {
        for (const QWidget* widget : QApplication::allWidgets()) {
            const auto* ring = qobject_cast<const QFocusFrame*>(widget);
            if (ring && ring->objectName() == QLatin1String("focusRing") && ring->isVisible() &&
                ring->widget() == control)
                return ring;
        }
        return nullptr;
    }

    // Saves pictures of a view, built once in the light and once in the dark palette, when
    // VELLUMARK_VIEW_PICTURES names a folder, to look at by eye. `shots`, when given, takes the
    // pictures of the shown view itself: it calls `save` with a name's ending and a widget.
    using SavePicture = std::function<void(const QString& ending, QWidget* widget)>;
    void keepPictures(const QString& name, const std::function<QWidget*()>& build, QSize size = {},
                      const std::function<void(QWidget* view, const SavePicture& save)>& shots = {}) {
        const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES");
        if (folder.isEmpty()) return;
        const QPalette light = QApplication::palette();
        const QPalette dark = darkPalette();
        for (const auto& [suffix, palette] : {std::pair(QStringLiteral("light"), light), std::pair(QStringLiteral("dark"), dark)}) {
            QApplication::setPalette(palette);
            std::unique_ptr<QWidget> view(build());
            if (size.isValid()) view->resize(size);
            view->show();
            settle();
            QCoreApplication::sendPostedEvents();
            const SavePicture save = [&](const QString& ending, QWidget* widget) {
                settle();
                widget->grab().save(QDir(folder).filePath(name + ending + QLatin1Char('-') + suffix + QStringLiteral(".png")));
            };
            if (shots)
                shots(view.get(), save);
            else
                save({}, view.get());
        }
        QApplication::setPalette(light);
    }
};

}  // namespace vm::test
