#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>

#include "Vellumark/sermon/views/SermonViewParts.h"

namespace vm {

// The preview of a Bible passage or a responsive reading: the text (a Bible text at the in-app
// reading size, with its reading controls and translation badge), the content-quality and
// church-calendar notices, the calendar reading's notation, and the copy and close actions.
// Built from the preview as it stands; the reading controls follow the two stored settings.
class SermonPreviewCard : public QWidget {
    Q_OBJECT
public:
    explicit SermonPreviewCard(const SermonViewContext& context, QWidget* parent = nullptr);

    // The Bible text, none for a responsive reading.
    QTextEdit* bibleText() const { return m_bibleText; }

private:
    QWidget* buildBibleBody();
    QWidget* buildReadingControls();
    QWidget* buildQualityNotices();
    QWidget* buildCalendarNotices();
    QWidget* buildCalendarLine();
    QWidget* buildCopyRow();
    // Shows the stored reading mode and size in the controls and the Bible text.
    void applyReadingSettings();

    SermonViewContext m_context;
    QTextEdit* m_bibleText = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QWidget* m_systemSizeGroup = nullptr;
    QWidget* m_pointSizeGroup = nullptr;
    QToolButton* m_smaller = nullptr;
    QLabel* m_sizeText = nullptr;
    QToolButton* m_larger = nullptr;
    QPushButton* m_reset = nullptr;
};

// The hymn preview: the lyrics and the picture side by side, each with its copy button; the
// header names the hymn's number and title when its picture was found.
class HymnPreviewCard : public QWidget {
    Q_OBJECT
public:
    explicit HymnPreviewCard(const SermonViewContext& context, QWidget* parent = nullptr);
};

// The hymn's picture fitted into its pane with the aspect ratio kept, smoothly scaled, padded 12
// on a white rounded backing and centred; the placeholder when there is no picture.
class HymnPictureView : public QWidget {
    Q_OBJECT
public:
    explicit HymnPictureView(const std::optional<QImage>& image, QWidget* parent = nullptr);

    bool hasPicture() const { return !m_image.isNull(); }
    // Where the backing and the picture go in the pane as it is now.
    QRectF backingRect() const;
    QRectF pictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};

}  // namespace vm
