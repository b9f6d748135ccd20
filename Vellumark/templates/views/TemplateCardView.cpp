/*
 * Builds one template's card: a wide button that inserts the template, a star, a drag handle and a
 * menu, with a preview of a few lines inside the button. The preview keeps a bounded prefix of the
 * text, breaks it into lines for a given width, and uses those same lines for its height and its
 * painting. The card hands clicks, menu choices and drops to the controller, and a delete request
 * to the state. Most of what it shows is fixed when it is built; only the move menu follows later
 * folder changes, so the controller and the state must outlive the card.
 */
#include "Vellumark/templates/views/TemplateCardView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include "Vellumark/common/views/DragAndDrop.h"
#include "Vellumark/common/views/ViewParts.h"
#include "Vellumark/templates/TemplateLibraryController.h"
#include "Vellumark/templates/TemplateLibraryRules.h"
#include "Vellumark/templates/TemplateLibraryState.h"
#include "Vellumark/templates/views/TemplateViewParts.h"

namespace vm {

using namespace viewParts;
using templateViews::ContentButton;

namespace {

// Enough text for four full lines at any width a window gets.
constexpr qsizetype kMaxLaidOutCharacters = 2400;

// Bounds the layout work for a long preview. `cut` tells the caller that text was left out, which
// the layout cannot see from the prefix alone: 3000 characters without a line break give the first
// 2400 and `cut` true.
QString laidOutPrefix(const QString& preview, bool* cut) {
    qsizetype end = preview.size();
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < preview.size(); ++i) {
        // Stops at the line feed that ends the last line that can be shown, and leaves that line
        // feed out. A lone carriage return is not counted here; it becomes a break below, and the
        // line limit in `lines` still holds.
        if (preview[i] == u'\n' && ++breaks == TemplatePreviewText::kMaxLines) {
            end = i;
            break;
        }
    }
    // Whichever limit comes first wins: the line breaks or the character count.
    end = std::min(end, kMaxLaidOutCharacters);
    // Never half a surrogate pair.
    if (end > 0 && end < preview.size() && preview[end - 1].isHighSurrogate()) --end;
    *cut = end < preview.size();
    QString text = preview.left(end);
    // Pairs go first: were single carriage returns replaced before them, "a\r\nb" would become
    // "a\n\nb" and show an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// The 42 × 42 tile behind the card's symbol.
class IconTile : public QWidget {
public:
    IconTile() {
        setFixedSize(42, 42);
        setObjectName(QStringLiteral("templateIconTile"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(symbol(QStringLiteral("doc.richtext"), textStyleMetrics(TextStyle::title2).pointSize,
                                 [](const QPalette& p) { return accent(p); }),
                          0, Qt::AlignCenter);
    }

protected:
    // The tint is taken from the palette at every paint, so a changed palette needs no other
    // update here.
    void paintEvent(QPaintEvent*) override {
        paintRoundedRect(this, rect(), 9, accent(palette(), 0.08), Qt::transparent, 0);
    }
};

// The colour is fixed when the icon is made; an icon made earlier does not follow a later palette.
QIcon menuIcon(const QString& name, const QPalette& palette) {
    return symbolIcon(name, palette.color(QPalette::Text));
}

}  // namespace

// --- Preview -----------------------------------------------------------------------------------

TemplatePreviewText::TemplatePreviewText(const QString& preview, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("templatePreview"));
    m_text = laidOutPrefix(preview, &m_cut);
    setFont(textStyleFont(TextStyle::caption));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Screen readers get the same bounded prefix, not the whole preview.
    setAccessibleName(m_text);
}

// Gives the lines as they are drawn, at most `kMaxLines`, and none for an empty text. The last
// result is kept for one width only, so asking for another width lays the text out again and
// replaces it.
QStringList TemplatePreviewText::lines(int width) const {
    if (width == m_cachedWidth) return m_cachedLines;
    QStringList result;
    if (!m_text.isEmpty()) {
        // Hard breaks end a line in a text layout only as line separators.
        QString text = m_text;
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, font());
        QTextOption option;
        // A word wider than the line is broken inside rather than running past the edge.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qsizetype lastStart = 0;
        qsizetype consumed = 0;
        while (result.size() < kMaxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            // A widget not yet laid out can have no width; the layout is given at least one pixel.
            line.setLineWidth(std::max(1, width));
            lastStart = line.textStart();
            // Where the laid out text ends so far. After the loop, a value below the text's size
            // means the line limit stopped the layout early.
            consumed = line.textStart() + line.textLength();
            QString piece = text.mid(line.textStart(), line.textLength());
            // The separator belongs to the line it ends and is taken off, so that it is not drawn.
            if (piece.endsWith(QChar::LineSeparator)) piece.chop(1);
            result.append(piece);
        }
        layout.endLayout();
        // Either the layout stopped early or the prefix was already shortened. With a limit of
        // four, "a\nb\nc\nd\ne" is kept as "a\nb\nc\nd" and laid out to its end, so only `m_cut`
        // tells that "e" is missing.
        if (consumed < text.size() || m_cut) {
            // More follows: the last line shows the rest of its own line, cut with "…".
            qsizetype end = text.indexOf(QChar::LineSeparator, lastStart);
            // The last line's own text runs to the next hard break, or to the end when none
            // follows.
            if (end < 0) end = text.size();
            const QString rest = text.mid(lastStart, end - lastStart);
            // The "…" is added before eliding so that it shows even when the rest fits: "d"
            // becomes "d…". A rest that is too wide is cut to the width and gets its "…" from the
            // eliding. A text that is not empty gives at least one line, so `last` has one to
            // replace.
            result.last() = QFontMetrics(font()).elidedText(rest + QStringLiteral("…"), Qt::ElideRight, width);
        }
    }
    m_cachedWidth = width;
    m_cachedLines = result;
    return result;
}

// Uses the line step that `paintEvent` uses; the two must stay equal, or the last line is clipped
// or space is left below it.
int TemplatePreviewText::heightForWidth(int width) const {
    return int(lines(width).size()) * QFontMetrics(font()).lineSpacing();
}

QSize TemplatePreviewText::sizeHint() const {
    constexpr int kIdealWidth = 360;
    return {kIdealWidth, heightForWidth(kIdealWidth)};
}

// Lets a layout shrink the preview freely instead of holding the window at the width of its text.
QSize TemplatePreviewText::minimumSizeHint() const {
    return {0, 0};
}

void TemplatePreviewText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(secondary(palette()));
    const QFontMetrics metrics(font());
    int y = 0;
    for (const QString& line : lines(width())) {
        p.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.lineSpacing();
    }
}

void TemplatePreviewText::changeEvent(QEvent* event) {
    // Line breaks depend on the font. No widget has a width of -1, so the next call to `lines`
    // lays the text out anew.
    if (event->type() == QEvent::FontChange) m_cachedWidth = -1;
    QWidget::changeEvent(event);
}

// --- Card --------------------------------------------------------------------------------------

TemplateCard::TemplateCard(const SavedTemplate& t, const QUuid& folderID, TemplateLibraryState& state,
                           TemplateLibraryController& controller, QWidget* parent)
    : WorkspaceCard(16, new QWidget, parent),
      m_template(t),
      m_folderID(folderID),
      m_controller(controller) {
    setObjectName(QStringLiteral("templateCard"));
    // The whole card takes drops, not only its handle.
    acceptTextDrops(this, [this](const std::optional<QString>& text) { return dropText(text); });
    // The star and the blocked items are decided once, from the state at this moment; nothing
    // below updates them on a card that stays.
    const bool favorite = TemplateLibraryRules::isFavorite(state, t.id);
    const bool blocked = state.libraryIssue().has_value();
    const QList<TemplateFolder>& folders = state.folders();

    // The base's layout must hold the content widget given to it above as its first item; the
    // card's row is built inside that widget.
    QWidget* row = layout()->itemAt(0)->widget();
    auto* cardRow = new QHBoxLayout(row);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(12);
    cardRow->setAlignment(Qt::AlignTop);

    // The insert button: tile, texts, and the free width beside them.
    auto* label = new QWidget;
    auto* labelRow = new QHBoxLayout(label);
    labelRow->setContentsMargins(0, 0, 0, 0);
    labelRow->setSpacing(12);
    labelRow->addWidget(new IconTile, 0, Qt::AlignTop);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* name = viewParts::label(t.name, textStyleFont(TextStyle::headline), {}, true);
    name->setObjectName(QStringLiteral("templateName"));
    column->addWidget(name);
    m_preview = new TemplatePreviewText(t.preview);
    column->addWidget(m_preview);
    QWidget* folderLabel =
        templateViews::symbolLabel(QStringLiteral("folder"), TemplateLibraryRules::cardFolderName(folders, folderID),
                                   textStyleFont(TextStyle::caption2), [](const QPalette& p) { return tertiary(p); }, 4);
    folderLabel->setObjectName(QStringLiteral("templateFolderLabel"));
    column->addWidget(folderLabel, 0, Qt::AlignLeft);
    labelRow->addWidget(texts, 1);
    auto* insert = new ContentButton(label);
    insert->setObjectName(QStringLiteral("templateInsertButton"));
    insert->setToolTip(QStringLiteral("클릭하면 Pages의 현재 커서 또는 선택 위치에 템플릿을 붙입니다."));
    insert->setAccessibleName(t.name + QStringLiteral(", Pages에 템플릿 붙이기"));
    // Space here pastes into the document: the stop is never unmarked.
    showsFocusRing(insert, 8);
    m_insert = insert;
    // Only the insert button stretches; the star, the handle and the menu keep their own widths at
    // the right.
    cardRow->addWidget(insert, 1);

    TemplateLibraryController* actions = &controller;
    // The slots run long after this constructor, when `t` may be gone, so they hold a copy. The
    // click inserts the template as it was when the card was built.
    const SavedTemplate shown = t;
    connect(insert, &QAbstractButton::clicked, this, [actions, shown] { actions->insertTemplate(shown); });

    // The star.
    m_favorite = new QToolButton;
    m_favorite->setObjectName(QStringLiteral("templateFavoriteButton"));
    m_favorite->setAutoRaise(true);
    m_favorite->setIcon(symbolIcon(favorite ? QStringLiteral("star.fill") : QStringLiteral("star"),
                                   favorite ? yellow(palette()) : secondary(palette())));
    const QString favoriteHelp = favorite ? QStringLiteral("즐겨찾기 해제") : QStringLiteral("즐겨찾기 추가");
    m_favorite->setToolTip(favoriteHelp);
    m_favorite->setAccessibleName(favoriteHelp);
    m_favorite->setProperty("symbol", favorite ? QStringLiteral("star.fill") : QStringLiteral("star"));
    showsFocusRing(m_favorite);
    // The identifier is enough here: the controller toggles whatever the present state is, and the
    // menu's item takes the same road.
    connect(m_favorite, &QToolButton::clicked, this, [actions, id = t.id] { actions->toggleTemplateFavorite(id); });
    cardRow->addWidget(m_favorite, 0, Qt::AlignTop);

    // The handle.
    m_handle = new DragHandle(TemplateLibraryRules::templateDragPayload(folderID, t.id));
    m_handle->setAccessibleName({});
    cardRow->addWidget(m_handle, 0, Qt::AlignTop);

    // The menu.
    m_manage = menuButton(QStringLiteral("ellipsis"), QStringLiteral("templateManageButton"),
                          t.name + QStringLiteral(" 관리"), &m_menu);
    m_manage->setFixedWidth(18);
    const QPalette& pal = palette();
    // `menuButton` has set `m_menu` through the pointer given to it, so items can be added only
    // after that call.
    QAction* insertItem = m_menu->addAction(menuIcon(QStringLiteral("text.cursor"), pal), QStringLiteral("Pages에 입력"));
    insertItem->setObjectName(QStringLiteral("insertTemplateItem"));
    connect(insertItem, &QAction::triggered, this, [actions, shown] { actions->insertTemplate(shown); });
    QAction* favoriteItem = m_menu->addAction(
        menuIcon(QStringLiteral("star"), pal),
        favorite ? QStringLiteral("즐겨찾기 해제") : QStringLiteral("즐겨찾기에 추가"));
    favoriteItem->setObjectName(QStringLiteral("favoriteTemplateItem"));
    connect(favoriteItem, &QAction::triggered, this, [actions, id = t.id] { actions->toggleTemplateFavorite(id); });
    m_menu->addSeparator();
    QAction* rename = m_menu->addAction(menuIcon(QStringLiteral("pencil"), pal), QStringLiteral("이름 변경"));
    rename->setObjectName(QStringLiteral("renameTemplateItem"));
    // Renaming, duplicating and deleting are off while the library has an issue; inserting and
    // marking a favorite stay possible.
    rename->setEnabled(!blocked);
    connect(rename, &QAction::triggered, this, [actions, shown] { actions->beginRenameTemplate(shown); });
    QAction* duplicate =
        m_menu->addAction(menuIcon(QStringLiteral("plus.square.on.square"), pal), QStringLiteral("복제"));
    duplicate->setObjectName(QStringLiteral("duplicateTemplateItem"));
    duplicate->setEnabled(!blocked);
    connect(duplicate, &QAction::triggered, this,
            [actions, shown, folderID] { actions->duplicateTemplate(shown, folderID); });
    m_move = m_menu->addMenu(QStringLiteral("다른 폴더로 이동"));
    m_move->setObjectName(QStringLiteral("moveTemplateMenu"));
    m_move->menuAction()->setObjectName(QStringLiteral("moveTemplateItem"));
    // Its folder items are made when it opens: a large library's hundred folders made for
    // every card on screen would hold each edit that brings a card.
    showMoveItem(state);
    // Runs at every opening, but rebuilds the items only when the targets differ from those
    // already shown.
    connect(m_move, &QMenu::aboutToShow, this, [this, &state] { fillMoveMenu(state); });
    // The card may outlive an edit of other folders (one added or renamed): its targets follow.
    connect(&state, &StateSlice::changed, this, [this, &state](const QString& field) {
        if (field != QLatin1String("folders")) return;
        showMoveItem(state);
        // A menu with no items yet is left alone, since opening it fills it. One already filled is
        // brought up to date now, so it does not keep a removed folder or an old name.
        if (!m_moveTargets.isEmpty()) fillMoveMenu(state);
    });
    m_menu->addSeparator();
    QAction* remove = m_menu->addAction(symbolIcon(QStringLiteral("trash"), standardColors::red(pal)),
                                        QStringLiteral("삭제"));
    remove->setObjectName(QStringLiteral("deleteTemplateItem"));
    remove->setEnabled(!blocked);
    TemplateLibraryState* marks = &state;
    // Nothing is deleted here: the choice only hands the template to the state as the one being
    // deleted.
    connect(remove, &QAction::triggered, this, [marks, shown] { marks->setDeletingTemplate(shown); });
    cardRow->addWidget(m_manage, 0, Qt::AlignTop);
}

void TemplateCard::showMoveItem(const TemplateLibraryState& state) {
    // With fewer than two folders there is no other folder to move to. Unlike the items fixed at
    // building, this one is decided again at each folder change.
    m_move->menuAction()->setEnabled(!state.libraryIssue() && state.folders().size() >= 2);
}

void TemplateCard::fillMoveMenu(const TemplateLibraryState& state) {
    const QList<TemplateFolder> targets = TemplateLibraryRules::moveTargets(state.folders(), m_folderID);
    // A template moved or edited elsewhere leaves the folders as they were: the items stay.
    QList<std::pair<QUuid, QString>> shown;
    // Names are compared along with identifiers, so a renamed folder rebuilds the menu too, and so
    // does a new order.
    for (const TemplateFolder& target : targets) shown.append({target.id, target.name});
    if (shown == m_moveTargets) return;
    m_moveTargets = std::move(shown);
    // Clearing deletes the actions the menu owns, and their connections with them, so no old item
    // can still move the template.
    m_move->clear();
    TemplateLibraryController* actions = &m_controller;
    for (const TemplateFolder& target : targets) {
        QAction* item = m_move->addAction(target.name);
        item->setData(target.id);
        // Each item holds its identifiers by value, because `targets` ends with this call while
        // the items stay in the menu.
        connect(item, &QAction::triggered, this, [actions, id = m_template.id, from = m_folderID, to = target.id] {
            actions->moveTemplate(id, from, to);
        });
    }
}

// A drop without readable text reaches the controller as an empty list, so the controller alone
// decides whether a drop is taken. An empty text is still passed on, as a list with one empty
// entry.
bool TemplateCard::dropText(const std::optional<QString>& text) {
    return m_controller.dropOnTemplateCard(text ? QStringList{*text} : QStringList{}, m_template.id, m_folderID);
}

}  // namespace vm
