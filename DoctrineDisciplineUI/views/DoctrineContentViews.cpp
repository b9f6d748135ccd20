/*
 * Builds the widgets that show the pack's content: text labels, source links, pictures and the
 * empty page. The plain label is the base for the rest; it answers the layout's size questions
 * from a small cache that a change of text, font or style empties. A source link hands its title
 * and address to a link label, whose activation signal comes back to open the address. A picture
 * is read and decoded on the work queue and returns through the main queue, where a token decides
 * whether it is still wanted before one of three states is presented.
 */
#include "DoctrineDisciplineUI/views/DoctrineContentViews.h"

#include <QApplication>
#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

#include "DoctrineDisciplineUI/DoctrineContentRules.h"
#include "Vellumark/common/views/ViewParts.h"
#include "platform/core/MainQueue.h"
#include "platform/desktop/UrlOpener.h"
#include "suitekit/views/OrvelViewParts.h"
#include "suitekit/views/PlatformStyle.h"

namespace vm {

// Does nothing for a view without a parent or in a hidden container. Only the width changes, the
// height stays as it was. A container laid out 400 wide with layout margins of 10 gives the view
// 380, and one without a layout gives its full width.
void doctrineShowAdded(QWidget* view) {
    QWidget* container = view->parentWidget();
    if (!container || !container->isVisible()) return;
    const QLayout* layout = container->layout();
    view->resize(layout ? layout->contentsRect().width() : container->width(), view->height());
    view->show();
}

DoctrinePlainLabel::DoctrinePlainLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    // The format is fixed before any text arrives, so markup such as <b> in a pack shows as typed
    // characters instead of being guessed as rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setText(text);
}

// QLabel::setText is not virtual, so a new text cannot be caught when it is set. Each size
// question compares the text with the one last measured instead, and drops both caches when they
// differ. Call this before reading either cache.
void DoctrinePlainLabel::forgetOldText() const {
    if (m_measuredText == text()) return;
    m_heights.clear();
    m_sizeHint.reset();
    m_measuredText = text();
}

int DoctrinePlainLabel::heightForWidth(int width) const {
    forgetOldText();
    for (const auto& [measured, height] : m_heights) {
        if (measured == width) return height;
    }
    const int height = QLabel::heightForWidth(width);
    // At most four widths are kept, and the one measured first goes, whether or not it was asked
    // again since. After 300, 320, 340 and 360, asking for 380 drops 300.
    if (m_heights.size() == 4) m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}

QSize DoctrinePlainLabel::sizeHint() const {
    forgetOldText();
    if (!m_sizeHint) {
        const QMargins margins = contentsMargins();
        // Wide enough for the label to lay the text on one line: its own layout sums the glyphs'
        // fractional advances, which the whole-pixel advance rounds down. A label given only the
        // rounded width wrapped its last word into a second line that its row had no room for.
        int width = qCeil(QFontMetricsF(font()).horizontalAdvance(text())) + margins.left() + margins.right();
        // At this width nothing wraps but the line breaks in the text itself, so it gives the
        // height to aim for. QLabel is asked directly here and in the loop below, so that these
        // trial widths don't push the column's real widths out of m_heights.
        const int oneLine = QLabel::heightForWidth(QWIDGETSIZE_MAX / 2);
        // Adds a pixel at a time while the label still wraps, four at most. An advance of 120.3
        // starts at 121 without margins and can end no wider than 125, so the loop stops even if
        // the height never comes down.
        for (int extra = 0; extra < 4 && QLabel::heightForWidth(width) > oneLine; ++extra) ++width;
        m_sizeHint = QSize(width, fontMetrics().height() + margins.top() + margins.bottom());
    }
    return *m_sizeHint;
}

QSize DoctrinePlainLabel::minimumSizeHint() const {
    // A wrapping label may get as narrow as its column; its height follows its width.
    return {0, fontMetrics().height()};
}

// A new font or style changes the measurements while the text stays the same, which forgetOldText
// cannot notice, so both caches are emptied here.
void DoctrinePlainLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_heights.clear();
        m_sizeHint.reset();
    }
}

// The label is made without a parent; it belongs to nobody until the caller adds it to a layout or
// gives it one.
DoctrinePlainLabel* doctrinePlainLabel(const QString& text, const QFont& font, bool secondary) {
    auto* label = new DoctrinePlainLabel(text);
    label->setFont(font);
    if (secondary) useSecondaryForeground(label);
    return label;
}

// ---- Source link ----------------------------------------------------------------------------

DoctrineLinkLabel::DoctrineLinkLabel(QWidget* parent) : DoctrinePlainLabel({}, parent) {}

void DoctrineLinkLabel::setLink(const QString& title, std::optional<QUrl> url) {
    setText(title);
    m_url = std::move(url);
    // Runs last because it reads m_url to choose between the link look and the plain one.
    applyLook();
}

// Sets every property in both branches, so a label that turns from link to plain text keeps no
// underline, hand cursor, place in the tab order or spoken address. Its setFont comes back through
// changeEvent, which finds the underline already right and stops there.
void DoctrineLinkLabel::applyLook() {
    QFont font = this->font();
    font.setUnderline(m_url.has_value());
    setFont(font);
    if (m_url) {
        setForegroundRole(QPalette::Link);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleDescription(m_url->toDisplayString());
    } else {
        setForegroundRole(QPalette::WindowText);
        unsetCursor();
        setFocusPolicy(Qt::NoFocus);
        setAccessibleDescription({});
    }
}

void DoctrineLinkLabel::mousePressEvent(QMouseEvent* event) {
    // Remembers where a left press began; a press of another button clears it, so the release that
    // follows cannot count as a click.
    m_pressedAt = event->button() == Qt::LeftButton ? std::optional(event->position().toPoint()) : std::nullopt;
    DoctrinePlainLabel::mousePressEvent(event);
}

void DoctrineLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    // The base class goes first so that the selection is final when hasSelectedText is asked
    // below.
    DoctrinePlainLabel::mouseReleaseEvent(event);
    // Taking the point out leaves m_pressedAt empty, so one press opens the link at most once. The
    // distance adds both axes: with a drag distance of 10, moving 6 across and 5 down makes 11 and
    // opens nothing.
    const auto pressedAt = std::exchange(m_pressedAt, std::nullopt);
    // A click opens the link; a drag that selected text does not.
    if (!m_url || event->button() != Qt::LeftButton || !pressedAt || hasSelectedText() ||
        (event->position().toPoint() - *pressedAt).manhattanLength() >= QApplication::startDragDistance() ||
        !rect().contains(event->position().toPoint()))
        return;
    Q_EMIT activated(*m_url);
}

// The keys count only while there is an address; otherwise they go on to the base class like the
// rest.
void DoctrineLinkLabel::keyPressEvent(QKeyEvent* event) {
    if (m_url && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        Q_EMIT activated(*m_url);
        return;
    }
    DoctrinePlainLabel::keyPressEvent(event);
}

void DoctrineLinkLabel::changeEvent(QEvent* event) {
    DoctrinePlainLabel::changeEvent(event);
    // A font set from outside brings its own underline setting, so the look is applied again when
    // it disagrees with m_url. The comparison also ends the recursion, since applyLook itself
    // changes the font.
    if (event->type() == QEvent::FontChange && font().underline() != m_url.has_value()) applyLook();
}

// The opener is not owned and must outlive this widget. It may be null, and then activating the
// title does nothing.
DoctrineSourceLink::DoctrineSourceLink(UrlOpener* urlOpener, QWidget* parent)
    : QWidget(parent), m_urlOpener(urlOpener), m_title(new DoctrineLinkLabel), m_locator(nullptr) {
    const QFont caption = textStyleFont(TextStyle::caption);
    m_title->setFont(caption);
    m_locator = doctrinePlainLabel({}, caption, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    // The link as wide as its title, so that its focus ring goes round the title.
    column->addWidget(m_title, 0, Qt::AlignLeft);
    column->addWidget(m_locator);
    connect(m_title, &DoctrineLinkLabel::activated, this, [this](const QUrl& url) {
        if (m_urlOpener) m_urlOpener->open(url);
    });
}

QSize DoctrineSourceLink::sizeHint() const {
    return layout()->sizeHint();
}

void DoctrineSourceLink::setPosition(const SourcePosition& position) {
    // m_position starts empty, so the first position is always taken, even one equal to a default
    // value. Later equal ones leave the labels, and any selection in them, alone.
    if (m_position == position) return;
    m_position = position;
    m_title->setLink(position.source.title, doctrineSourceLinkURL(position.source));
    m_locator->setText(position.locator);
}

// ---- Pictures -------------------------------------------------------------------------------

DoctrinePictureView::DoctrinePictureView(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag in the policy a layout would not ask heightForWidth, and the picture would
    // get the height of its size hint whatever its width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void DoctrinePictureView::setPicture(QImage picture) {
    m_picture = std::move(picture);
    // The size hint and the height for a width both come from the picture, so the layout has to
    // ask again; update then repaints even if the size stays the same.
    updateGeometry();
    update();
}

int DoctrinePictureView::heightForWidth(int width) const {
    if (m_picture.isNull() || m_picture.width() == 0) return 0;
    // Multiplies as double before dividing, so the ratio is not cut to a whole number: 800 by 600
    // at width 400 gives 300.
    return qRound(double(width) * m_picture.height() / m_picture.width());
}

QSize DoctrinePictureView::sizeHint() const {
    return m_picture.isNull() ? QSize(0, 0) : m_picture.size();
}

void DoctrinePictureView::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The widget may be given another shape than it asked for, so the picture is fitted inside it
    // from the top left corner. An 800 by 600 picture in a space of 400 by 150 is drawn 200 by
    // 150.
    const QSize fitted = m_picture.size().scaled(size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(0, 0), fitted), m_picture);
}

// Stacks the picture, the loading row and the failure notice in one column above the caption;
// present shows one of the three at a time. The queue is held by reference and must outlive this
// view.
DoctrineLocalImage::DoctrineLocalImage(MainQueue& queue, std::shared_ptr<DoctrineWorkQueue> work, QWidget* parent)
    : QWidget(parent), m_queue(queue), m_work(std::move(work)), m_pictureView(new DoctrinePictureView),
      m_loading(new QWidget), m_failed(new QWidget), m_alternativeText(nullptr), m_caption(nullptr) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_pictureView);

    auto* loadingRow = new QHBoxLayout(m_loading);
    loadingRow->setContentsMargins(0, 0, 0, 0);
    loadingRow->addWidget(new orvel::ActivityIndicator);
    loadingRow->addWidget(doctrinePlainLabel(kLoading, textStyleFont(TextStyle::body), true), 1);
    m_loading->setAccessibleName(kLoading);
    column->addWidget(m_loading);

    auto* failedColumn = new QVBoxLayout(m_failed);
    failedColumn->setContentsMargins(0, 0, 0, 0);
    auto* notice = new QHBoxLayout;
    notice->addWidget(viewParts::symbol(QStringLiteral("photo"), 13, viewParts::secondaryTint()));
    notice->addWidget(doctrinePlainLabel(kUnavailable, textStyleFont(TextStyle::body), true), 1);
    failedColumn->addLayout(notice);
    m_alternativeText = doctrinePlainLabel({}, textStyleFont(TextStyle::body));
    failedColumn->addWidget(m_alternativeText);
    column->addWidget(m_failed);

    m_caption = doctrinePlainLabel({}, textStyleFont(TextStyle::caption));
    column->addWidget(m_caption);
    // Comes last, since present touches all three parts.
    present(State::loading);
}

void DoctrineLocalImage::setImage(const ImageContent& image, std::shared_ptr<DoctrineDataSource> dataSource) {
    // While the source is between loads it still serves the pack it served before.
    std::optional<DoctrineDataPackSummary> pack = dataSource == m_dataSource ? m_pack : std::nullopt;
    if (dataSource) {
        DoctrineDataLoadState state = dataSource->loadState();
        if (state.kind == DoctrineDataLoadState::Kind::ready) pack = std::move(state.summary);
    }
    if (m_image == image && m_dataSource == dataSource && m_pack == pack) return;
    m_image = image;
    m_dataSource = std::move(dataSource);
    m_pack = std::move(pack);
    m_pictureView->setAccessibleName(image.alternativeText);
    m_alternativeText->setText(image.alternativeText);
    m_caption->setText(image.caption.value_or(QString()));
    m_caption->setVisible(image.caption.has_value());
    load();
}

void DoctrineLocalImage::load() {
    // Taken before the early return, so even a load that fails at once makes earlier results
    // stale. If image X took token 1 and Y then took 2, X's late result still carries 1 and is
    // dropped.
    const quint64 token = ++m_loadToken;
    present(State::loading);
    if (!m_dataSource || !m_work) return present(State::failed);
    // Read and decoded on the work queue; only the decoded picture comes back.
    QFuture<QImage> future = m_work->run([source = m_dataSource, image = *m_image]() -> QImage {
        const Result<std::optional<QByteArray>> bytes = source->assetData(image);
        // A failed read, a missing asset and an empty one all become a null picture, which ends in
        // the failed state like undecodable bytes.
        if (!bytes || !*bytes || (*bytes)->isEmpty()) return {};
        // The buffer reads from this array through a pointer, so the array must stay in scope
        // until the reader is done.
        QByteArray data = **bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        // Drawn as stored: scale 1, upright. Qt's allocation limit refuses oversized pictures.
        reader.setAutoTransform(false);
        return reader.read();
    });
    awaitFuture<QImage>(future, m_queue, this, [this, token](std::optional<QImage> picture) {
        if (token != m_loadToken) return;  // a newer image took over
        if (!picture || picture->isNull()) return present(State::failed);
        present(State::shown, std::move(*picture));
    });
}

void DoctrineLocalImage::present(State state, QImage picture) {
    m_state = state;
    // Calls without a picture pass a null one, so going back to loading or failed also lets go of
    // the old picture.
    m_pictureView->setPicture(std::move(picture));
    m_pictureView->setVisible(state == State::shown);
    m_loading->setVisible(state == State::loading);
    m_failed->setVisible(state == State::failed);
}

// ---- Empty state ----------------------------------------------------------------------------

DoctrineEmptyState::DoctrineEmptyState(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    // This stretch and the equal one at the end share the spare height and keep the block in the
    // middle.
    column->addStretch(1);
    QWidget* book = viewParts::symbol(QStringLiteral("book.closed"), textStyleMetrics(TextStyle::title).pointSize,
                                      viewParts::secondaryTint());
    column->addWidget(book, 0, Qt::AlignHCenter);
    m_title = doctrinePlainLabel(title, textStyleFont(TextStyle::headline));
    // Replaces the leading alignment that the plain label sets for itself.
    m_title->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_title);
    m_detail = doctrinePlainLabel(detail, textStyleFont(TextStyle::body), true);
    m_detail->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(m_detail);
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

}  // namespace vm
