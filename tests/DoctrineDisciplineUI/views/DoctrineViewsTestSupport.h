#pragma once

// What the tests of the doctrine content views share: a scroll area like the reader's, running
// Qt's posted events and the manual main queue until both are quiet, picture files for packs,
// and pictures of views to look at by eye.

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QVBoxLayout>

#include "DoctrineDisciplineUI/views/DoctrineSelectableTextBlock.h"
#include "platform/core/MainQueue.h"

namespace vm::test {

// Saves a picture of a view when VELLUMARK_VIEW_PICTURES names a folder.
inline void keepPicture(QWidget& view, const QString& name) {
    const QString folder = qEnvironmentVariable("VELLUMARK_VIEW_PICTURES");
    if (folder.isEmpty()) return;
    QCoreApplication::sendPostedEvents();
    view.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The PNG bytes of a plain picture of this size.
inline QByteArray png(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs posted Qt events (layout requests, deferred deletes) and the main queue until neither
// has anything left.
inline void settle(ManualMainQueue& queue) {
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (queue.isIdle()) break;
        queue.runPending();
    }
}

// A scroll area set up as the reader's: the content follows the viewport's width, the vertical
// bar always there so the width never flips.
class ReaderScrollArea {
public:
    ReaderScrollArea(int width = 420, int height = 300) : m_content(new QWidget), m_column(new QVBoxLayout(m_content)) {
        m_column->setContentsMargins(16, 16, 16, 16);
        m_column->setSpacing(14);
        area.setWidgetResizable(true);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area.setWidget(m_content);
        area.resize(width, height);
    }

    QScrollArea area;
    QWidget* content() const { return m_content; }
    QVBoxLayout* column() const { return m_column; }
    QScrollBar* bar() { return area.verticalScrollBar(); }
    // Where a widget of the content stands in it.
    int topOf(const QWidget* view) const { return view->mapTo(m_content, QPoint(0, 0)).y(); }

private:
    QWidget* m_content;
    QVBoxLayout* m_column;
};

// The top of the line holding `offset`, in the block's coordinates.
inline qreal lineTop(DoctrineSelectableTextBlock& block, qint64 offset) {
    return DoctrineTextKitLayout::lineRect(block, offset).value_or(QRectF(0, -1, 0, 0)).top();
}

// The offset where each line of the block starts.
inline QList<qint64> lineStarts(DoctrineSelectableTextBlock& block) {
    DoctrineTextKitLayout::prepare(block, block.viewport()->width());
    QList<qint64> starts;
    for (QTextBlock paragraph = block.document()->begin(); paragraph.isValid(); paragraph = paragraph.next()) {
        QTextLayout* layout = paragraph.layout();
        for (int i = 0; i < layout->lineCount(); ++i) starts.append(paragraph.position() + layout->lineAt(i).textStart());
    }
    return starts;
}

}  // namespace vm::test
