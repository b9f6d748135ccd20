#pragma once

#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineAsync.h"
#include "doctrinecore/ContentBlocks.h"
#include "doctrinecore/DoctrineDataSources.h"

namespace vm {

class MainQueue;
class UrlOpener;

// What the views that draw a unit need of the program.
struct DoctrineContentEnvironment {
    MainQueue* queue = nullptr;
    // Pictures are read and decoded here, away from the main thread.
    std::shared_ptr<DoctrineWorkQueue> work;
    // Source links open through it, and only web addresses.
    UrlOpener* urlOpener = nullptr;
};

// Shows a view just added to a container that is already shown (one added to a hidden container
// shows with it). It takes the width of the container's layout first, so that showing it lays
// its content out at that width rather than at a default size.
void doctrineShowAdded(QWidget* view);

// A line of pack text: plain text whatever it holds, selectable with the mouse, wrapping. It
// remembers its height for the last widths asked, since a selectable label lays its text out
// anew for every question.
class DoctrinePlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit DoctrinePlainLabel(const QString& text = {}, QWidget* parent = nullptr);

    int heightForWidth(int width) const override;
    // The text on one line; the height the column gives follows from heightForWidth.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void forgetOldText() const;

    mutable QList<std::pair<int, int>> m_heights;
    mutable std::optional<QSize> m_sizeHint;
    mutable QString m_measuredText;
};

DoctrinePlainLabel* doctrinePlainLabel(const QString& text, const QFont& font, bool secondary = false);

// The title of a source as a link to its web page: plain text drawn as a link, opened by a click
// that selects nothing or by Return or Space.
class DoctrineLinkLabel : public DoctrinePlainLabel {
    Q_OBJECT
public:
    explicit DoctrineLinkLabel(QWidget* parent = nullptr);
    // With no address the title is plain text and opens nothing.
    void setLink(const QString& title, std::optional<QUrl> url);
    const std::optional<QUrl>& url() const { return m_url; }

Q_SIGNALS:
    void activated(const QUrl& url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLook();

    std::optional<QUrl> m_url;
    std::optional<QPoint> m_pressedAt;
};

// Where a text stands in the official source: the source's title, a link when its address is a
// web page, and under it the locator.
class DoctrineSourceLink : public QWidget {
    Q_OBJECT
public:
    explicit DoctrineSourceLink(UrlOpener* urlOpener, QWidget* parent = nullptr);

    void setPosition(const SourcePosition& position);
    DoctrineLinkLabel* titleLabel() const { return m_title; }
    QLabel* locatorLabel() const { return m_locator; }
    // Without measuring the text at a guessed width: the height follows heightForWidth.
    QSize sizeHint() const override;

private:
    UrlOpener* m_urlOpener;
    std::optional<SourcePosition> m_position;
    DoctrineLinkLabel* m_title;
    QLabel* m_locator;
};

// A decoded picture, as wide as offered and as tall as its aspect ratio asks.
class DoctrinePictureView : public QWidget {
    Q_OBJECT
public:
    explicit DoctrinePictureView(QWidget* parent = nullptr);
    void setPicture(QImage picture);
    const QImage& picture() const { return m_picture; }

    bool hasHeightForWidth() const override { return !m_picture.isNull(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_picture;
};

// A picture of the data pack: loading, then shown, or a notice with the alternative text when
// it cannot be read or decoded; its caption under it.
class DoctrineLocalImage : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, shown, failed };
    static inline const QString kLoading = QStringLiteral("이미지를 불러오는 중");
    static inline const QString kUnavailable = QStringLiteral("이 이미지 자료를 열 수 없습니다.");

    DoctrineLocalImage(MainQueue& queue, std::shared_ptr<DoctrineWorkQueue> work, QWidget* parent = nullptr);

    // A new image, a new source, or a new pack served by the source loads again; the same
    // leaves the view as it is.
    void setImage(const ImageContent& image, std::shared_ptr<DoctrineDataSource> dataSource);
    State state() const { return m_state; }
    const QImage& picture() const { return m_pictureView->picture(); }
    QLabel* captionLabel() const { return m_caption; }
    QLabel* alternativeTextLabel() const { return m_alternativeText; }

private:
    void load();
    void present(State state, QImage picture = {});

    MainQueue& m_queue;
    std::shared_ptr<DoctrineWorkQueue> m_work;
    std::optional<ImageContent> m_image;
    std::shared_ptr<DoctrineDataSource> m_dataSource;
    // The pack the source served when the picture was loaded: an imported pack may hold other
    // bytes under the same path, and each pack version is installed once.
    std::optional<DoctrineDataPackSummary> m_pack;
    State m_state = State::loading;
    // Each load takes the next token; a result whose token is no longer current is dropped.
    quint64 m_loadToken = 0;

    DoctrinePictureView* m_pictureView;
    QWidget* m_loading;
    QWidget* m_failed;
    QLabel* m_alternativeText;
    QLabel* m_caption;
};

// Nothing to read here: a closed book, a title and a detail, centred in the space offered.
class DoctrineEmptyState : public QWidget {
    Q_OBJECT
public:
    DoctrineEmptyState(const QString& title, const QString& detail, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }

private:
    QLabel* m_title;
    QLabel* m_detail;
};

}  // namespace vm
