/*
 * Maps the symbol names used by views to icon names of the desktop's icon theme and loads those
 * icons. A request enters at themeIcon(), which finds the row through entry(), makes sure a usable
 * theme is configured and then asks Qt for the icon. Rows with an empty icon name are known
 * symbols without a theme icon, which keeps them apart from unknown names; entry() collects the
 * latter in a process-wide list. The table, its index and the theme setup are each built once, on
 * first use.
 */
#include "suitekit/views/SymbolTable.h"

#include <QHash>
#include <QStandardPaths>

namespace vm::symbols {

// Names must be unique, while icons may be shared: "folder" and "folder.fill" both give the folder
// icon, so an outlined symbol and its filled form can look alike. An empty icon name means
// themeIcon() has nothing to load, and SymbolView draws such symbols with its own painters. Lookup
// goes through a hash in entry(), so it does not depend on the order of the rows.
const QList<Entry>& table() {
    // Names as the screens spell them, each with the icon closest in meaning. Kept sorted.
    static const QList<Entry> rows{
        {QStringLiteral("1.circle"), {}},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.clockwise.circle.fill"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("edit-reset")},
        {QStringLiteral("arrow.down"), QStringLiteral("arrow-down")},
        {QStringLiteral("arrow.down.doc"), QStringLiteral("document-import")},
        {QStringLiteral("arrow.down.right"), QStringLiteral("format-indent-more")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("exchange-positions")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow-right")},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QStringLiteral("view-refresh")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("vcs-branch")},
        {QStringLiteral("arrow.up.arrow.down"), QStringLiteral("view-sort")},
        {QStringLiteral("arrow.up.arrow.down.square"), QStringLiteral("view-sort-ascending")},
        {QStringLiteral("arrow.up.right"), QStringLiteral("arrow-up")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
        {QStringLiteral("arrow.uturn.backward.circle.fill"), QStringLiteral("edit-undo")},
        {QStringLiteral("arrow.uturn.forward.circle.fill"), QStringLiteral("edit-redo")},
        {QStringLiteral("bolt.horizontal.circle"), QStringLiteral("network-connect")},
        {QStringLiteral("book.closed"), {}},
        {QStringLiteral("book.pages"), QStringLiteral("documentation")},
        {QStringLiteral("bookmark"), QStringLiteral("bookmarks")},
        {QStringLiteral("briefcase"), {}},
        {QStringLiteral("bubble.left.and.text.bubble.right"), QStringLiteral("dialog-messages")},
        {QStringLiteral("calendar"), QStringLiteral("view-calendar")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("view-calendar-upcoming-events")},
        {QStringLiteral("character"), QStringLiteral("character-set")},
        {QStringLiteral("character.book.closed"), QStringLiteral("accessories-dictionary-symbolic")},
        {QStringLiteral("character.cursor.ibeam"), QStringLiteral("format-text-capitalize")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("office-chart-line")},
        {QStringLiteral("checkmark.circle"), QStringLiteral("dialog-ok-apply")},
        {QStringLiteral("checkmark.circle.fill"), {}},
        {QStringLiteral("checkmark.magnifyingglass"), QStringLiteral("tools-check-spelling")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("emblem-checked")},
        {QStringLiteral("checkmark.shield"), QStringLiteral("security-high-symbolic")},
        {QStringLiteral("chevron.down"), QStringLiteral("go-down")},
        {QStringLiteral("chevron.up"), QStringLiteral("go-up")},
        {QStringLiteral("clock"), {}},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("view-history")},
        {QStringLiteral("curlybraces"), QStringLiteral("code-context")},
        {QStringLiteral("cursorarrow.click.2"), QStringLiteral("input-mouse")},
        {QStringLiteral("doc.badge.plus"), QStringLiteral("document-new")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("doc.plaintext"), QStringLiteral("text-plain")},
        {QStringLiteral("doc.richtext"), QStringLiteral("x-office-document")},
        {QStringLiteral("doc.text"), QStringLiteral("text-x-generic")},
        {QStringLiteral("doc.text.fill"), {}},
        {QStringLiteral("doc.text.magnifyingglass"), QStringLiteral("document-preview")},
        {QStringLiteral("ellipsis"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("ellipsis.circle"), QStringLiteral("view-more-horizontal-symbolic")},
        {QStringLiteral("eraser"), QStringLiteral("draw-eraser")},
        {QStringLiteral("exclamationmark.circle.fill"), {}},
        {QStringLiteral("exclamationmark.shield"), QStringLiteral("security-low-symbolic")},
        {QStringLiteral("exclamationmark.triangle"), {}},
        {QStringLiteral("exclamationmark.triangle.fill"), {}},
        {QStringLiteral("eye"), QStringLiteral("view-visible")},
        {QStringLiteral("eye.fill"), QStringLiteral("view-visible")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-hidden")},
        {QStringLiteral("face.smiling.inverse"), QStringLiteral("face-smile")},
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("forward.circle.fill"), QStringLiteral("media-skip-forward")},
        {QStringLiteral("gearshape"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("gearshape.fill"), QStringLiteral("emblem-system-symbolic")},
        {QStringLiteral("hammer.fill"), QStringLiteral("tools-symbolic")},
        {QStringLiteral("hand.raised"), QStringLiteral("hand")},
        {QStringLiteral("increase.indent"), QStringLiteral("format-indent-more")},
        {QStringLiteral("info.circle"), {}},
        {QStringLiteral("line.3.horizontal"), QStringLiteral("handle-sort")},
        // The theme's link is two boxes side by side, read as missing glyphs ("□□").
        {QStringLiteral("link"), {}},
        {QStringLiteral("list.bullet"), QStringLiteral("format-list-unordered")},
        {QStringLiteral("list.number"), QStringLiteral("format-list-ordered")},
        {QStringLiteral("magnifyingglass"), {}},
        {QStringLiteral("music.note.list"), QStringLiteral("view-media-playlist")},
        {QStringLiteral("number"), QStringLiteral("format-number-percent")},
        {QStringLiteral("paragraphsign"), QStringLiteral("format-justify-left")},
        {QStringLiteral("pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("pencil.circle.fill"), QStringLiteral("document-edit")},
        {QStringLiteral("person.2"), QStringLiteral("system-users")},
        {QStringLiteral("person.text.rectangle"), QStringLiteral("user-identity")},
        {QStringLiteral("person.wave.2"), QStringLiteral("im-user")},
        {QStringLiteral("phone"), QStringLiteral("call-start")},
        {QStringLiteral("photo"), QStringLiteral("image-x-generic")},
        {QStringLiteral("photo.badge.arrow.down"), QStringLiteral("insert-image")},
        {QStringLiteral("photo.badge.exclamationmark"), QStringLiteral("image-missing")},
        {QStringLiteral("photo.on.rectangle"), QStringLiteral("view-preview")},
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("list-add")},
        {QStringLiteral("plus.rectangle.on.folder"), QStringLiteral("folder-new")},
        {QStringLiteral("plus.square.on.square"), QStringLiteral("edit-duplicate")},
        {QStringLiteral("questionmark.diamond.fill"), QStringLiteral("dialog-question")},
        {QStringLiteral("quote.opening"), QStringLiteral("format-text-blockquote")},
        {QStringLiteral("rectangle.grid.3x2"), QStringLiteral("view-grid")},
        {QStringLiteral("rectangle.on.rectangle.slash"), QStringLiteral("edit-delete")},
        {QStringLiteral("rectangle.split.2x1"), QStringLiteral("view-split-left-right")},
        {QStringLiteral("repeat"), QStringLiteral("media-playlist-repeat")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("adjustlevels")},
        {QStringLiteral("sparkles"), QStringLiteral("tools-wizard")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-import")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-export")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-list-icons")},
        {QStringLiteral("star"), QStringLiteral("non-starred-symbolic")},
        {QStringLiteral("star.fill"), QStringLiteral("starred-symbolic")},
        {QStringLiteral("strikethrough"), QStringLiteral("format-text-strikethrough")},
        {QStringLiteral("text.alignleft"), QStringLiteral("format-justify-left")},
        {QStringLiteral("text.badge.minus"), QStringLiteral("format-remove-node")},
        {QStringLiteral("text.book.closed"), QStringLiteral("documentation")},
        {QStringLiteral("text.cursor"), QStringLiteral("edit-select-text")},
        {QStringLiteral("text.quote"), QStringLiteral("format-text-blockquote")},
        {QStringLiteral("textformat"), QStringLiteral("format-text-bold")},
        {QStringLiteral("textformat.size"), QStringLiteral("font")},
        {QStringLiteral("textformat.size.larger"), QStringLiteral("format-font-size-more")},
        {QStringLiteral("textformat.size.smaller"), QStringLiteral("format-font-size-less")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("tray"), QStringLiteral("mail-folder-inbox")},
        {QStringLiteral("wand.and.stars"), QStringLiteral("tools-wizard")},
        {QStringLiteral("wonsign.circle"), {}},
        {QStringLiteral("xmark.circle"), {}},
        {QStringLiteral("xmark.circle.fill"), {}},
    };
    // The list is a function-local static, so the reference stays valid for the rest of the
    // program and the positions that entry() stores keep pointing at the same rows.
    return rows;
}

namespace {

// Holding the list inside a function means it is constructed on first use, so a lookup made during
// static initialisation elsewhere still finds it ready. It gives a mutable reference, which is why
// it stays in the unnamed namespace; callers outside get the const view from unknownNamesAsked().
QStringList& unknownNames() {
    static QStringList names;
    return names;
}

}  // namespace

// Finds a symbol's row by its exact, case-sensitive name and returns a copy of it. A miss has a
// side effect: the name is added to the list behind unknownNamesAsked(). A symbol with an empty
// icon name is a hit, so asking for "clock" returns a row and records nothing.
std::optional<Entry> entry(const QString& systemName) {
    static const QHash<QString, int> byName = [] {
        QHash<QString, int> index;
        // The index stores positions and not rows. Inserting an existing key replaces its value,
        // so if a name were listed twice, the later row would win.
        for (int i = 0; i < table().size(); ++i) index.insert(table()[i].name, i);
        return index;
    }();
    const auto it = byName.constFind(systemName);
    if (it == byName.constEnd()) {
        // A view showing an unknown symbol asks again on each repaint. The check keeps one entry
        // per name, in the order the names were first asked for, so the list does not grow with
        // repaints.
        if (!unknownNames().contains(systemName)) unknownNames().append(systemName);
        return std::nullopt;
    }
    return table()[it.value()];
}

// Returns the live list and not a snapshot: a reference kept by the caller shows names added by
// later lookups. Names that SymbolView draws itself do not come through here, because its painters
// are tried before the table is asked.
const QStringList& unknownNamesAsked() {
    return unknownNames();
}

// Prepares Qt's icon theme for the whole application, so the choice made here also affects icons
// loaded elsewhere through QIcon::fromTheme.
void ensureIconTheme() {
    // The initialiser of a static local runs a single time, which makes repeated calls cheap. It
    // also means the theme name is examined at the first call only; a desktop theme that becomes
    // known later does not lead to a new decision.
    static const bool once = [] {
        const QString current = QIcon::themeName();
        // An empty name means that no theme is set, and "hicolor" is the bare base theme that
        // others fall back on, so neither can be expected to hold the icons named in the table. In
        // both cases the program's theme becomes the main one.
        if (current.isEmpty() || current == QLatin1String("hicolor")) {
            // Without a desktop session (offscreen, a bare X server) Qt searches no system folder.
            QStringList paths = QIcon::themeSearchPaths();
            // Gathers the "icons" directory of each generic data location that has one. New
            // folders go behind the existing search paths, so those keep their precedence, and the
            // check prevents a folder from being searched twice.
            for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                                   QStringLiteral("icons"),
                                                                   QStandardPaths::LocateDirectory))
                if (!paths.contains(folder)) paths << folder;
            QIcon::setThemeSearchPaths(paths);
            QIcon::setThemeName(kIconTheme);
        } else {
            // The desktop has a theme of its own, which stays in charge. The program's theme is
            // consulted just for icons that the desktop's one lacks, so symbols match the rest of
            // the desktop where they can.
            QIcon::setFallbackThemeName(kIconTheme);
        }
        // The value carries no information. The lambda has to return something to initialise the
        // static that makes it run once, and Q_UNUSED below silences the warning about the unread
        // variable.
        return true;
    }();
    Q_UNUSED(once);
}

// Gives a null icon in three cases: the name is not in the table, its row has no icon name, or no
// theme searched has the icon. Callers test isNull() and need not tell these apart;
// SymbolView::isAvailable() then reports false unless it draws the symbol itself.
QIcon themeIcon(const QString& systemName) {
    const std::optional<Entry> row = entry(systemName);
    // The missing row has to be tested first, since reading through an empty optional is
    // undefined. Returning here also leaves the theme setup untouched until an icon is really
    // wanted.
    if (!row || row->iconName.isEmpty()) return {};
    // Must come before fromTheme(): without a configured theme the lookup could come back null
    // even though the icon is installed.
    ensureIconTheme();
    return QIcon::fromTheme(row->iconName);
}

}  // namespace vm::symbols
