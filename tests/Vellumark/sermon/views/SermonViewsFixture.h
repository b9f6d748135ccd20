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
    // VELLUMARK_VIEW_PICTURES names a folder, to look at by eye.
    void keepPictures(const QString& name, const std::function<QWidget*()>& build, QSize size = {}) {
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
            view->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + suffix + QStringLiteral(".png")));
        }
        QApplication::setPalette(light);
    }
};

}  // namespace vm::test
