/*
 * Builds the settings cards, one function to a card, from small shared helpers for pop-ups, check
 * boxes, segments and number editors. A card takes a title, a subtitle and two builders, one for
 * its main control and one for its details. Inside a builder the flow is mostly a circle: a
 * control writes to a state or the controller, the state reports the change, and a local show
 * function copies the stored values back to the controls. The lambdas hold the controller and its
 * states by reference, so these must outlive the cards.
 */
#include "Vellumark/settings/views/SettingsCards.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include "Vellumark/calendar/PagesChurchCalendar.h"
#include "Vellumark/common/views/ControlStyle.h"
#include "Vellumark/settings/SettingsController.h"
#include "Vellumark/settings/views/SettingsNumberEditor.h"
#include "Vellumark/settings/views/SettingsViewParts.h"
#include "platform/core/Unicode.h"

namespace vm::settingsCards {

using namespace viewParts;
using namespace settingsViews;
using Number = SermonDefaultStyleSettings::Number;

namespace {

// Gives a function of the palette and not a finished colour, so the shade is worked out from
// whichever palette is passed in when the tint is used.
Tint orangeTint() {
    return [](const QPalette& p) { return standardColors::orange(p); };
}

// Both states give the mark the same object name, so one name finds it whichever is shown. The
// choice is fixed when the mark is made: a change of trust needs a new mark, which is why
// permissionCard makes it inside a RebuiltView.
QWidget* trustSymbol(bool trusted, qreal pointSize) {
    QWidget* mark = trusted ? symbol(QStringLiteral("checkmark.circle.fill"), pointSize,
                                     [](const QPalette& p) { return green(p); })
                            : symbol(QStringLiteral("exclamationmark.triangle.fill"), pointSize, orangeTint());
    mark->setObjectName(QStringLiteral("permissionSymbol"));
    return mark;
}

// Makes the pop-up without rows; the callers fill it and connect to activated. Qt emits that
// signal only for a user's choice, so selecting a row from code does not write the value back.
QComboBox* popUp(const QString& accessibleName, int width, const QString& objectName) {
    auto* picker = new QComboBox;
    picker->setObjectName(objectName);
    picker->setAccessibleName(accessibleName);
    picker->setFixedWidth(width);
    showsFocusRing(picker);
    return picker;
}

// A pop-up whose rows carry the values they store; the row of `current` is selected, or none.
void showRows(QComboBox* picker, const QStringList& titles, const QString& current) {
    // Refilling the rows and selecting one both move the current index. The blocker keeps
    // listeners from hearing of the steps in between.
    const QSignalBlocker quiet(picker);
    QStringList shown;
    for (int i = 0; i < picker->count(); ++i) shown << picker->itemText(i);
    // The rows are replaced only when the titles or their order differ, so an ordinary change of
    // selection leaves the items alone.
    if (shown != titles) {
        picker->clear();
        picker->addItems(titles);
    }
    // Needed after a refill too, because Qt selects row 0 when items go into an empty pop-up. With
    // the titles A, B, C and the current value B the index is 1; a value that is not listed gives
    // -1, which clears the selection instead of showing a wrong row.
    picker->setCurrentIndex(int(titles.indexOf(current)));
}

// A check box emits toggled for changes from code as well as for clicks, so code that copies a
// stored value into one has to block its signals first.
QCheckBox* checkbox(const QString& title, const QString& objectName) {
    auto* box = new QCheckBox(title);
    box->setObjectName(objectName);
    showsFocusRing(box);
    return box;
}

QFont monospacedDigits(QFont font) {
    font.setStyleHint(QFont::Monospace, QFont::PreferDefault);
    return font;
}

// The title over a number editor: the spacing controls and the verse-number size.
QWidget* titledEditor(const QString& title, SettingsController& controller, Number number,
                      const QString& objectName) {
    QWidget* column = box(QBoxLayout::TopToBottom, 6);
    // The name goes on the column and not on the editor, so a lookup by it finds the title and the
    // editor together. `number` tells the editor which of the style's values it works on.
    column->setObjectName(objectName);
    boxOf(column)->addWidget(caption(title, QFont::DemiBold));
    boxOf(column)->addWidget(
        new SettingsNumberEditor(controller.sermonStyle(), controller.context().display, number, title), 0,
        Qt::AlignLeft);
    return column;
}

}  // namespace

// --- 1: Pages 연결 권한 --------------------------------------------------------------------------

VLDeferredSettingsCard* permissionCard(SettingsController& controller) {
    // The trust is shown in two places, the subtitle and the details, and each has its own watch
    // on isAccessibilityTrusted. The buttons only call the controller; what they bring about
    // reaches the card through those watches.
    ShellState& shell = controller.context().shell;
    auto* card = new VLDeferredSettingsCard(
        QStringLiteral("Pages 연결 권한"), SettingsController::permissionCardSubtitle(shell.isAccessibilityTrusted()),
        [&controller] {
            QWidget* row = box(QBoxLayout::LeftToRight, 9);
            QPushButton* open = prominentButton(QStringLiteral("설정 열기"), QStringLiteral("permissionOpenButton"));
            open->setIcon(symbolIcon(QStringLiteral("gearshape"), Qt::white));
            // The row is the context object of both connections, so they end when the row is
            // deleted and no slot runs for a row that is gone.
            QObject::connect(open, &QPushButton::clicked, row, [&controller] { controller.openAccessibilitySettings(); });
            QPushButton* recheck =
                symbolButton(QStringLiteral("다시 확인"), QStringLiteral("arrow.clockwise"),
                             QStringLiteral("permissionRecheckButton"));
            QObject::connect(recheck, &QPushButton::clicked, row,
                             [&controller] { controller.recheckAccessibilityTrust(); });
            boxOf(row)->addWidget(open, 0, Qt::AlignVCenter);
            boxOf(row)->addWidget(recheck, 0, Qt::AlignVCenter);
            boxOf(row)->addStretch(1);
            return row;
        },
        [&shell] {
            // The trust decides the symbol and the text together, so the row is made anew as a
            // whole. The builder reads the trust at each run; a value captured once would go on
            // showing the first state.
            auto* details = new RebuiltView([&shell] {
                const bool trusted = shell.isAccessibilityTrusted();
                QWidget* row = box(QBoxLayout::LeftToRight, 7);
                boxOf(row)->addWidget(trustSymbol(trusted, 14), 0, Qt::AlignVCenter);
                QLabel* text = caption(SettingsController::permissionCardDetail(trusted));
                text->setObjectName(QStringLiteral("permissionDetail"));
                boxOf(row)->addWidget(text, 1, Qt::AlignVCenter);
                return row;
            });
            whenChanged(shell, {QStringLiteral("isAccessibilityTrusted")}, details, [details] { details->refresh(); });
            return details;
        });
    card->setObjectName(QStringLiteral("permissionCard"));
    // The card got its subtitle as a finished text, so that text has to be made and set again when
    // the trust changes.
    whenChanged(shell, {QStringLiteral("isAccessibilityTrusted")}, card, [card, &shell] {
        card->setSubtitle(SettingsController::permissionCardSubtitle(shell.isAccessibilityTrusted()));
    });
    return card;
}

// --- 3: 오늘의 말씀 번역본 ------------------------------------------------------------------------

VLDeferredSettingsCard* headerReadingCard(SettingsController& controller) {
    // The builders and their slots keep this context by reference and read it at each use, so
    // functions set on it later are found too. It must stay in place for as long as the controls
    // can call it.
    const SettingsContext& context = controller.context();
    auto* card = new VLDeferredSettingsCard(
        QStringLiteral("오늘의 말씀 번역본"),
        QStringLiteral("Vellumark 상단에 표시되는 성경 말씀의 번역본과 읽기 크기를 고릅니다."),
        [&context] {
            QComboBox* picker = popUp(QStringLiteral("성경 번역본"), 180, QStringLiteral("headerTranslationPicker"));
            // Reads the titles and the selection afresh, because a change in the available
            // translations can add or remove rows. If the stored translation is not among them,
            // showRows leaves no row selected.
            const auto show = [&context, picker] {
                QStringList titles;
                for (BibleTranslation translation : context.sermonMaterials.availableBibleTranslations())
                    titles << rawValue(translation);
                showRows(picker, titles, rawValue(context.headerBibleTranslation()));
            };
            QObject::connect(picker, &QComboBox::activated, picker, [&context, picker, show](int index) {
                // The rows carry raw values, so the text is turned back into a translation here. A
                // text that matches none gives no value, and then nothing is written.
                const std::optional<BibleTranslation> chosen = bibleTranslationFromRawValue(picker->itemText(index));
                if (chosen && context.selectHeaderBibleTranslation) context.selectHeaderBibleTranslation(*chosen);
                // Runs even when nothing was written. The pop-up has already moved to the clicked
                // row, and this puts it back to the stored translation if the choice was not taken
                // over.
                show();
            });
            // The rows and the selection come from two different states, so both are watched.
            // Without the second watch, a translation chosen elsewhere would leave the old row
            // selected.
            whenChanged(context.sermonMaterials, {QStringLiteral("availableBibleTranslations")}, picker, show);
            whenChanged(context.calendarHeader, {QStringLiteral("headerBibleTranslationRawValue")}, picker, show);
            show();
            return leading(picker);
        },
        [&controller] {
            QWidget* column = box(QBoxLayout::TopToBottom, 8);
            QWidget* row = box(QBoxLayout::LeftToRight, 8);
            QWidget* title = box(QBoxLayout::LeftToRight, 4);
            boxOf(title)->addWidget(symbol(QStringLiteral("textformat.size"), 11, secondaryTint()), 0, Qt::AlignVCenter);
            boxOf(title)->addWidget(caption(QStringLiteral("상단 본문 크기"), QFont::DemiBold), 0, Qt::AlignVCenter);
            boxOf(row)->addWidget(title, 0, Qt::AlignVCenter);

            QPushButton* smaller = symbolButton(QString(), QStringLiteral("textformat.size.smaller"),
                                                QStringLiteral("headerSizeDecreaseButton"));
            smaller->setAccessibleName(QStringLiteral("작게"));
            QLabel* value = label(QString(), monospacedDigits(textStyleFont(TextStyle::caption, QFont::DemiBold)));
            value->setObjectName(QStringLiteral("headerSizeValue"));
            // A text narrower than 42 pixels still takes that width and is centred in it, so the
            // buttons to its right stay in place while the size is stepped.
            value->setMinimumWidth(42);
            value->setAlignment(Qt::AlignCenter);
            QPushButton* larger = symbolButton(QString(), QStringLiteral("textformat.size.larger"),
                                               QStringLiteral("headerSizeIncreaseButton"));
            larger->setAccessibleName(QStringLiteral("크게"));
            QPushButton* reset = symbolButton(QStringLiteral("기본 15pt"), QString(),
                                              QStringLiteral("headerSizeResetButton"));
            reset->setFlat(true);
            reset->setFont(textStyleFont(TextStyle::caption));
            // The parts have different widget types; the casts give the braced list the single
            // element type that the loop needs.
            for (QWidget* part : {static_cast<QWidget*>(smaller), static_cast<QWidget*>(value),
                                  static_cast<QWidget*>(larger), static_cast<QWidget*>(reset)})
                boxOf(row)->addWidget(part, 0, Qt::AlignVCenter);
            boxOf(row)->addStretch(1);
            boxOf(column)->addWidget(row);
            boxOf(column)->addWidget(caption(
                QStringLiteral("상단 말씀에만 적용됩니다. 앱에서 읽기와 문서에 삽입할 기본 서식은 서로 바꾸지 않습니다."),
                QFont::Normal, true));

            // The controller decides which steps are possible and how the size is written. This
            // only copies its answers, so no limits are kept here that could drift away from the
            // controller's.
            const auto show = [&controller, smaller, value, larger, reset] {
                smaller->setEnabled(controller.canDecreaseHeaderTopReadingFontSize());
                larger->setEnabled(controller.canIncreaseHeaderTopReadingFontSize());
                reset->setEnabled(controller.canResetHeaderTopReadingFontSize());
                value->setText(controller.headerTopReadingFontSizeText());
            };
            // The slots send a direction and not a size: -1 for smaller, 1 for larger. They leave
            // the label and the enabled states alone, which follow through the watch on
            // headerTopReadingFontSize.
            QObject::connect(smaller, &QPushButton::clicked, column,
                             [&controller] { controller.stepHeaderTopReadingFontSize(-1); });
            QObject::connect(larger, &QPushButton::clicked, column,
                             [&controller] { controller.stepHeaderTopReadingFontSize(1); });
            QObject::connect(reset, &QPushButton::clicked, column,
                             [&controller] { controller.resetHeaderTopReadingFontSize(); });
            whenChanged(controller.context().calendarHeader, {QStringLiteral("headerTopReadingFontSize")}, column,
                        show);
            show();
            return column;
        });
    card->setObjectName(QStringLiteral("headerReadingCard"));
    return card;
}

// --- 4: 교회력 ------------------------------------------------------------------------------------

namespace {

// The order here is the order of the segments: index 0 is important, index 1 is all. A chosen
// index is turned into a value through this list, and a stored value back into an index with
// indexOfValue, so both directions must use the same rows.
const QList<std::pair<CCDisplayMode, QString>>& displayModes() {
    static const QList<std::pair<CCDisplayMode, QString>> rows{{CCDisplayMode::important, QStringLiteral("중요 기념일")},
                                                               {CCDisplayMode::all, QStringLiteral("전체 기념일")}};
    return rows;
}

// Made once and handed out by reference, like displayModes. Choosing segment 1 stores lectionary,
// and a stored lectionary selects segment 1 again.
const QList<std::pair<CCVerseMode, QString>>& verseModes() {
    static const QList<std::pair<CCVerseMode, QString>> rows{
        {CCVerseMode::existing, QStringLiteral("기존 입력 사용")}, {CCVerseMode::lectionary, QStringLiteral("교회력 읽기")}};
    return rows;
}

// The reading kinds in their own order: first, psalm, epistle, gospel.
const QList<CCReadingKind>& readingKinds() {
    // Taken from the enum's own table, so a kind added there gets a row without a change here. The
    // row number in the reading-kind pop-up is an index into this list. The list is filled at the
    // first call and then kept.
    static const QList<CCReadingKind> kinds = [] {
        QList<CCReadingKind> all;
        for (const auto& entry : cc::EnumTable<CCReadingKind>::cases) all << entry.first;
        return all;
    }();
    return kinds;
}

// Returns the row for the layout and hands the picker back through `picker`, since the caller
// still has to connect it and set its selection. `picker` must not be null. The row owns the
// segmented picker once it is added, so the caller must not delete it.
template <class Value>
QWidget* labelledSegments(const QString& title, const QList<std::pair<Value, QString>>& rows,
                          SegmentedPicker** picker, const QString& objectName) {
    QWidget* row = box(QBoxLayout::LeftToRight, 10);
    boxOf(row)->addWidget(label(title, textStyleFont(TextStyle::body)), 0, Qt::AlignVCenter);
    QStringList titles;
    for (const auto& entry : rows) titles << entry.second;
    *picker = new SegmentedPicker(titles, title);
    (*picker)->setObjectName(objectName);
    boxOf(row)->addWidget(*picker, 0, Qt::AlignVCenter);
    boxOf(row)->addStretch(1);
    return row;
}

// Compares the values in row order and returns the first match: in displayModes, all gives 1. A
// value without a row gives -1, which the callers pass on to setSelected as it is.
template <class Value>
int indexOfValue(const QList<std::pair<Value, QString>>& rows, Value value) {
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i].first == value) return i;
    return -1;
}

// The calendar's state: the status line with this week's reading in lectionary mode, the
// load error, or nothing.
QWidget* churchCalendarStatus(SettingsController& controller) {
    const SettingsContext& context = controller.context();
    const CCSettings settings = context.calendarHeader.churchCalendarSettings();
    // The calendar comes from a function that may be unset or may return null. In both cases the
    // result is null, meaning there is no status to show.
    PagesChurchCalendar* calendar = context.churchCalendar ? context.churchCalendar() : nullptr;
    if (!calendar) return nullptr;
    if (!calendar->snapshot()) {
        // The error counts only while there is no snapshot: once one exists, its status is shown
        // even if an error is set as well. With neither of them the result is null again.
        if (!calendar->loadError()) return nullptr;
        QLabel* error = label(*calendar->loadError(), textStyleFont(TextStyle::caption), orangeTint(), true);
        error->setObjectName(QStringLiteral("calendarLoadError"));
        return error;
    }
    const CCSnapshot& snapshot = *calendar->snapshot();
    QWidget* column = box(QBoxLayout::TopToBottom, 6);
    QLabel* line = caption(SettingsController::churchCalendarStatusLine(snapshot), QFont::Normal, true);
    line->setObjectName(QStringLiteral("calendarStatusLine"));
    boxOf(column)->addWidget(line);
    // The settings and the snapshot together decide whether a reading belongs here. Without one
    // the column ends after the status line, and the notices and the full-reading button are left
    // out along with it.
    const std::optional<QString> notation = SettingsController::churchCalendarReadingNotation(settings, snapshot);
    if (!notation) return column;
    QLabel* reading = caption(QStringLiteral("이번 주 읽기: ") + *notation, QFont::Normal, true);
    reading->setObjectName(QStringLiteral("calendarReading"));
    reading->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    boxOf(column)->addWidget(reading);
    for (const QString& notice : snapshot.reading.notices)
        boxOf(column)->addWidget(caption(notice, QFont::Normal, true, TextStyle::caption2));
    QPushButton* full = symbolButton(QStringLiteral("전체 읽기 펼쳐보기"), QStringLiteral("text.book.closed"),
                                     QStringLiteral("calendarFullReadingButton"));
    full->setFont(textStyleFont(TextStyle::caption));
    // While no preview function is set, the button stays in its place but is disabled, and the
    // tool tip tells the user when it can be used.
    full->setEnabled(bool(context.previewChurchCalendarReading));
    if (!context.previewChurchCalendarReading)
        full->setToolTip(QStringLiteral("상단 말씀 읽기가 준비되면 사용할 수 있습니다."));
    QObject::connect(full, &QPushButton::clicked, column, [&context] {
        // Checked again at the click, because the function is read from the context at that moment
        // and not kept from when the button was made.
        if (context.previewChurchCalendarReading) context.previewChurchCalendarReading();
    });
    boxOf(column)->addWidget(full, 0, Qt::AlignLeft);
    return column;
}

}  // namespace

VLDeferredSettingsCard* churchCalendarCard(SettingsController& controller) {
    // The switch and the details both show the CCSettings held by this state. Their edits go
    // through the controller, and the new values come back through the watches on
    // churchCalendarSettings, so a change made in one half or outside the card reaches both.
    CalendarHeaderState& header = controller.context().calendarHeader;
    auto* card = new VLDeferredSettingsCard(
        QStringLiteral("교회력"),
        QStringLiteral("상단에 이번 주일의 절기와 기념일을 표시합니다. 성경 본문 자료와 기존 입력 설정은 바꾸지 않습니다."),
        [&controller, &header] {
            auto* shown = new SwitchToggle(QStringLiteral("표시"));
            shown->setObjectName(QStringLiteral("calendarEnabledToggle"));
            const auto show = [&header, shown] {
                // setChecked emits toggled just as a click does. Without the blocker, showing a
                // stored value that differs from the switch would send it to the controller as if
                // the user had chosen it.
                const QSignalBlocker quiet(shown);
                shown->setChecked(header.churchCalendarSettings().isEnabled);
            };
            QObject::connect(shown, &QCheckBox::toggled, shown, [&controller](bool on) {
                // The edit function sets a single field of the settings it is handed. The other
                // choices need not be known here and cannot be overwritten with old values from
                // this switch.
                controller.updateChurchCalendarSettings([on](CCSettings& s) { s.isEnabled = on; });
            });
            whenChanged(header, {QStringLiteral("churchCalendarSettings")}, shown, show);
            show();
            return leading(shown);
        },
        [&controller, &header] {
            const SettingsContext& context = controller.context();
            QWidget* column = box(QBoxLayout::TopToBottom, 10);
            // labelledSegments fills in these two pointers, so the connections have to come after
            // both calls.
            SegmentedPicker* display = nullptr;
            SegmentedPicker* verse = nullptr;
            boxOf(column)->addWidget(labelledSegments(QStringLiteral("표시할 기념일"), displayModes(), &display,
                                                      QStringLiteral("calendarDisplayModePicker")));
            boxOf(column)->addWidget(labelledSegments(QStringLiteral("성구 선택"), verseModes(), &verse,
                                                      QStringLiteral("calendarVerseModePicker")));
            QObject::connect(display, &SegmentedPicker::chosen, column, [&controller](int index) {
                // The index is looked up in the list the segments were made from, so 0 gives
                // important and 1 gives all. Using another list, or another order, would store the
                // wrong mode.
                const CCDisplayMode mode = displayModes()[index].first;
                controller.updateChurchCalendarSettings([mode](CCSettings& s) { s.displayMode = mode; });
            });
            QObject::connect(verse, &SegmentedPicker::chosen, column, [&controller](int index) {
                const CCVerseMode mode = verseModes()[index].first;
                controller.updateChurchCalendarSettings([mode](CCSettings& s) { s.verseMode = mode; });
            });

            QComboBox* kind = popUp(QStringLiteral("읽기 종류"), 180, QStringLiteral("calendarReadingKindPicker"));
            // Row n shows the nth kind of readingKinds. The slot below and the show function both
            // rely on that when they turn a row into a kind and a kind into a row.
            for (CCReadingKind value : readingKinds()) kind->addItem(displayName(value));
            QObject::connect(kind, &QComboBox::activated, column, [&controller](int index) {
                const CCReadingKind value = readingKinds()[index];
                controller.updateChurchCalendarSettings([value](CCSettings& s) { s.readingKind = value; });
            });
            boxOf(column)->addWidget(kind, 0, Qt::AlignLeft);

            // The status depends on the settings and on the calendar's snapshot, so it is rebuilt
            // from two sides: by show when the settings change, and by snapshotChanged when the
            // calendar does.
            auto* status = new RebuiltView([&controller] { return churchCalendarStatus(controller); });
            status->setObjectName(QStringLiteral("calendarStatus"));
            boxOf(column)->addWidget(status);

            // Keeps each box together with its observance's id, so show can set the ticks from
            // importantIDs without searching the widgets.
            QList<std::pair<QString, QCheckBox*>> observances;
            PagesChurchCalendar* calendar = context.churchCalendar ? context.churchCalendar() : nullptr;
            // Without a calendar, or with no observances in it, the divider, the heading and the
            // list are all left out. The restore button stays in either case, as it needs only the
            // settings. The boxes are made once here; later runs of show change only their ticks.
            if (calendar && !calendar->availableObservances().isEmpty()) {
                boxOf(column)->addWidget(divider());
                boxOf(column)->addWidget(caption(QStringLiteral("중요 기념일"), QFont::DemiBold));
                // One stop of the Tab order for all of them, so Tab goes on to the cards below.
                auto* list = new VLCheckList(5);
                list->setAccessibleName(QStringLiteral("중요 기념일"));
                for (const CCObservance& observance : calendar->availableObservances()) {
                    QCheckBox* toggle = checkbox(observance.name, QStringLiteral("observance:") + observance.id);
                    toggle->setFont(textStyleFont(TextStyle::caption));
                    // The id is copied into the slot, because the slot runs long after the loop's
                    // reference to the observance has ended.
                    QObject::connect(toggle, &QCheckBox::toggled, toggle, [&controller, id = observance.id](bool on) {
                        controller.setChurchCalendarObservanceImportant(id, on);
                    });
                    list->addBox(toggle);
                    observances.append({observance.id, toggle});
                }
                auto* scroll = new QScrollArea;
                scroll->setObjectName(QStringLiteral("calendarObservanceList"));
                // The list's boxes take the focus; the area around them is no stop of its own.
                scroll->setFocusPolicy(Qt::NoFocus);
                scroll->setWidgetResizable(true);
                scroll->setFrameShape(QFrame::NoFrame);
                showsVerticalBarOnlyToScroll(scroll);
                scroll->setWidget(list);
                // The list is resized with the viewport, and this cap of 154 pixels makes a long
                // one scroll instead of stretching the card. A short list can take less.
                scroll->setMaximumHeight(154);
                boxOf(column)->addWidget(scroll);
            }
            QPushButton* restore = symbolButton(QStringLiteral("중요 기념일 기본값 복원"),
                                                QStringLiteral("arrow.counterclockwise"),
                                                QStringLiteral("calendarRestoreDefaultsButton"));
            restore->setFont(textStyleFont(TextStyle::caption));
            QObject::connect(restore, &QPushButton::clicked, column, [&controller] {
                // The boxes are not touched here. The edit changes the settings, and the watch
                // then has show set each tick from the new importantIDs.
                controller.updateChurchCalendarSettings([](CCSettings& s) { s.restoreImportantDefaults(); });
            });
            boxOf(column)->addWidget(restore, 0, Qt::AlignLeft);

            // Captures the widget pointers and the list of boxes by value, since the builder's
            // local variables are gone when a later change calls this. Only the header state is
            // held by reference, and the settings are read from it at each run.
            const auto show = [&header, display, verse, kind, status, observances] {
                const CCSettings settings = header.churchCalendarSettings();
                display->setSelected(indexOfValue(displayModes(), settings.displayMode));
                verse->setSelected(indexOfValue(verseModes(), settings.verseMode));
                // The pop-up is hidden and not removed when the lectionary controls do not apply.
                // Its row is still set below, so it is already right when it appears again.
                kind->setVisible(SettingsController::showsLectionaryControls(settings));
                {
                    const QSignalBlocker quiet(kind);
                    kind->setCurrentIndex(int(readingKinds().indexOf(settings.readingKind)));
                }
                for (const auto& [id, toggle] : observances) {
                    // Without the blocker, each tick that differs would call
                    // setChurchCalendarObservanceImportant in the middle of this loop. If a
                    // restore changed three ticks, the controller would get three more edits while
                    // the boxes were still half updated.
                    const QSignalBlocker quiet(toggle);
                    toggle->setChecked(settings.importantIDs.contains(id));
                }
                status->refresh();
            };
            whenChanged(header, {QStringLiteral("churchCalendarSettings")}, column, show);
            // A new snapshot rebuilds only the status, because the other controls show settings
            // and not calendar data. Without a calendar there is no object to connect to.
            if (calendar)
                QObject::connect(calendar, &PagesChurchCalendar::snapshotChanged, status, &RebuiltView::refresh);
            show();
            return column;
        });
    card->setObjectName(QStringLiteral("churchCalendarCard"));
    return card;
}

// --- 5: 성경구절 제목 표시 -------------------------------------------------------------------------

VLDeferredSettingsCard* bibleReferenceCard(SettingsController& controller) {
    // Both halves write straight to this state, with no step through the controller. The
    // controller's class only supplies the example text, through a static function that takes the
    // display state.
    BibleDisplayState& display = controller.context().display;
    auto* card = new VLDeferredSettingsCard(
        QStringLiteral("성경구절 제목 표시"), QStringLiteral("Pages에 입력되는 성경구절 첫 줄의 표기 방식을 정합니다."),
        [&display] {
            QComboBox* picker =
                popUp(QStringLiteral("성경구절 제목 형식"), 150, QStringLiteral("referenceStylePicker"));
            // The raw values are both the row titles and the stored values, so no table is needed
            // between them, but changing a raw value also changes what the user reads. The titles
            // are collected once, and later runs of show only move the selection.
            QStringList titles;
            for (BibleReferenceDisplayStyle style : allBibleReferenceDisplayStyles()) titles << rawValue(style);
            const auto show = [&display, picker, titles] {
                showRows(picker, titles, display.bibleReferenceDisplayStyleRawValue());
            };
            QObject::connect(picker, &QComboBox::activated, picker, [&display, picker](int index) {
                display.setBibleReferenceDisplayStyleRawValue(picker->itemText(index));
            });
            whenChanged(display, {QStringLiteral("bibleReferenceDisplayStyleRawValue")}, picker, show);
            show();
            return leading(picker);
        },
        [&display] {
            QWidget* row = box(QBoxLayout::LeftToRight, 16);
            QCheckBox* translation =
                checkbox(QStringLiteral("앞에 성경 역본 이름 표시"), QStringLiteral("referenceTranslationCheckbox"));
            QObject::connect(translation, &QCheckBox::toggled, translation,
                             [&display](bool on) { display.setBibleReferenceIncludesTranslation(on); });
            boxOf(row)->addWidget(translation, 0, Qt::AlignVCenter);
            boxOf(row)->addStretch(1);
            QWidget* example = box(QBoxLayout::LeftToRight, 8);
            boxOf(example)->addWidget(caption(QStringLiteral("표시 예시"), QFont::DemiBold), 0, Qt::AlignVCenter);
            auto* text = new SampleLabel(QString(), QMargins(9, 5, 9, 5), 7);
            text->setObjectName(QStringLiteral("referenceExample"));
            text->setFont(monospacedFont(textStyleMetrics(TextStyle::callout).pointSize));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            boxOf(example)->addWidget(text, 0, Qt::AlignVCenter);
            boxOf(row)->addWidget(example, 0, Qt::AlignVCenter);
            const auto show = [&display, translation, text] {
                // Setting the tick is not a user's change, so toggled is held back while it
                // happens. The example is made from the same state right after it, so the box and
                // the example agree.
                const QSignalBlocker quiet(translation);
                translation->setChecked(display.bibleReferenceIncludesTranslation());
                text->setText(SettingsController::bibleReferenceSettingsExample(display));
            };
            // No property is named here, unlike in the picker's watch. The example is made from
            // the whole display state, so it depends on more than the check box beside it.
            whenChanged(display, {}, row, show);
            show();
            return row;
        });
    card->setObjectName(QStringLiteral("bibleReferenceCard"));
    return card;
}

// --- 6: 성경 본문 배치 ----------------------------------------------------------------------------

VLDeferredSettingsCard* bibleBodyCard(SettingsController& controller) {
    BibleDisplayState& display = controller.context().display;
    auto* card = new VLDeferredSettingsCard(
        QStringLiteral("성경 본문 배치"), QStringLiteral("Pages에 입력되는 절 번호와 본문의 배치 방식을 고릅니다."),
        [&display] {
            // The segments show titles that are not the raw values, so this list runs parallel to
            // them: index 0 stores verseList, index 1 stores prose. Both lists must keep the same
            // order and length.
            const QStringList stored{rawValue(BibleBodyDisplayStyle::verseList), rawValue(BibleBodyDisplayStyle::prose)};
            auto* picker = new SegmentedPicker({QStringLiteral("절별 목록 (기본)"), QStringLiteral("줄글")},
                                               QStringLiteral("성경 본문 배치"));
            picker->setObjectName(QStringLiteral("bodyStylePicker"));
            picker->setFixedWidth(250);
            QObject::connect(picker, &SegmentedPicker::chosen, picker,
                             [&display, stored](int index) { display.setBibleBodyDisplayStyleRawValue(stored[index]); });
            const auto show = [&display, picker, stored] {
                // The way back uses the same list: a stored prose gives 1. A stored value that is
                // neither of the two gives -1 and so is not passed off as one of the segments.
                picker->setSelected(int(stored.indexOf(display.bibleBodyDisplayStyleRawValue())));
            };
            whenChanged(display, {QStringLiteral("bibleBodyDisplayStyleRawValue")}, picker, show);
            show();
            return leading(picker);
        },
        [&controller, &display] {
            QWidget* column = box(QBoxLayout::TopToBottom, 11);
            // The prose options sit in a block of their own, so show can hide them in one step.
            // The preview is added to the outer column and stays visible in both layouts.
            QWidget* prose = box(QBoxLayout::TopToBottom, 11);
            prose->setObjectName(QStringLiteral("proseSection"));
            QCheckBox* numbers = checkbox(QStringLiteral("줄글에 절 번호 표시"), QStringLiteral("proseVerseNumbersCheckbox"));
            QObject::connect(numbers, &QCheckBox::toggled, numbers,
                             [&display](bool on) { display.setBibleContinuousTextShowsVerseNumbers(on); });
            boxOf(prose)->addWidget(numbers);

            QWidget* numberRow = box(QBoxLayout::LeftToRight, 20);
            numberRow->setObjectName(QStringLiteral("verseNumberRow"));
            QWidget* styleColumn = box(QBoxLayout::TopToBottom, 6);
            boxOf(styleColumn)->addWidget(caption(QStringLiteral("절 번호 모양"), QFont::DemiBold));
            // Here the raw values are the segment titles too, so one list turns a chosen index
            // into the value to store and a stored value back into an index. The slot and show
            // each keep a copy of it.
            QStringList styles;
            for (BibleContinuousVerseNumberStyle style : allBibleContinuousVerseNumberStyles()) styles << rawValue(style);
            auto* stylePicker = new SegmentedPicker(styles, QStringLiteral("줄글 절 번호 모양"));
            stylePicker->setObjectName(QStringLiteral("verseNumberStylePicker"));
            stylePicker->setFixedWidth(220);
            // This picker asks for the preview itself; the main view watches the other two.
            QObject::connect(stylePicker, &SegmentedPicker::chosen, stylePicker, [&controller, &display, styles](int i) {
                // The style is stored first, so that a preview refreshed by the next call can
                // already read the new value. The refresh function may be unset, and then the call
                // is skipped.
                display.setBibleContinuousVerseNumberStyleRawValue(styles[i]);
                if (controller.context().refreshVisibleBiblePreviewAfterDisplaySettingChange)
                    controller.context().refreshVisibleBiblePreviewAfterDisplaySettingChange();
            });
            boxOf(styleColumn)->addWidget(stylePicker);
            boxOf(numberRow)->addWidget(styleColumn, 0, Qt::AlignVCenter);
            boxOf(numberRow)->addWidget(titledEditor(QStringLiteral("절 번호 크기"), controller,
                                                     Number::verseNumberFontSize, QStringLiteral("verseNumberSize")),
                                        0, Qt::AlignVCenter);
            boxOf(numberRow)->addWidget(
                caption(QStringLiteral("본문 글자 크기와 별도로 적용됩니다."), QFont::Normal, true), 1, Qt::AlignVCenter);
            boxOf(prose)->addWidget(numberRow);
            boxOf(column)->addWidget(prose);

            QWidget* preview = box(QBoxLayout::LeftToRight, 10);
            QLabel* title = caption(QStringLiteral("미리보기"), QFont::DemiBold);
            // Both parts of this row are aligned to the top and the sample has an inset of 8
            // pixels there. The 7 pixels here bring the title down to about the sample's first
            // line, also when the sample wraps to several.
            title->setContentsMargins(0, 7, 0, 0);
            boxOf(preview)->addWidget(title, 0, Qt::AlignTop);
            auto* example = new SampleLabel(QString(), QMargins(11, 8, 11, 8), 8);
            example->setObjectName(QStringLiteral("bodyExample"));
            example->setFont(textStyleFont(TextStyle::callout));
            example->setWordWrap(true);
            boxOf(preview)->addWidget(example, 1, Qt::AlignTop);
            boxOf(column)->addWidget(preview);

            const auto show = [&display, prose, numbers, numberRow, stylePicker, styles, example] {
                // Runs for the first display and for later changes, and sets visibility, ticks,
                // selection and example together, so they all belong to the same state of the
                // display settings.
                prose->setVisible(SettingsController::isProse(display));
                {
                    const QSignalBlocker quiet(numbers);
                    numbers->setChecked(display.bibleContinuousTextShowsVerseNumbers());
                }
                // This row lies inside the prose block, so it is seen only when the layout is
                // prose and verse numbers are on. The layout need not be checked here, because a
                // hidden parent hides its children whatever their own setting.
                numberRow->setVisible(display.bibleContinuousTextShowsVerseNumbers());
                stylePicker->setSelected(int(styles.indexOf(display.bibleContinuousVerseNumberStyleRawValue())));
                example->setText(SettingsController::bibleBodyDisplaySettingsExample(display));
            };
            // No property is named, since the details show several of them: the layout, the number
            // flag, the number style and an example made from the whole display state.
            whenChanged(display, {}, column, show);
            show();
            return column;
        });
    card->setObjectName(QStringLiteral("bibleBodyCard"));
    return card;
}

// --- 7: 설교자료 기본 서식 ------------------------------------------------------------------------

VLDeferredSettingsCard* sermonDefaultStyleCard(SettingsController& controller) {
    // Three objects share the work: the display state holds the stored font, the style object
    // supplies the font list, the resolved sample font and the three actions, and the settings
    // state holds the message shown beside the buttons. The watches are on the display and
    // settings states.
    BibleDisplayState& display = controller.context().display;
    SettingsState& settings = controller.context().settings;
    SermonDefaultStyleSettings& style = controller.sermonStyle();
    auto* card = new VLDeferredSettingsCard(
        QStringLiteral("설교자료 기본 서식"),
        QStringLiteral("문서에 삽입할 때 성경구절·교독문·찬송가에서 ‘기본 서식’을 선택하면 적용됩니다. "
                       "앱에서 읽기 크기와는 별도입니다."),
        [&display, &style] {
            QComboBox* picker = popUp(QStringLiteral("기본 서식 글꼴"), 210, QStringLiteral("sermonFontPicker"));
            const auto show = [&display, &style, picker] {
                const QSignalBlocker quiet(picker);
                // The font names are asked for at each run and the rows refilled, so the pop-up
                // offers what the style object lists now and not what it listed when the card was
                // built.
                const QStringList names = style.availableSermonFontNames();
                picker->clear();
                picker->addItems(names);
                const QString stored = display.sermonDefaultFontName();
                int selected = int(names.indexOf(stored));
                // QString compares code units, so the exact search misses a name that is the same
                // text in another Unicode form, such as 가 stored as one character but listed as
                // two jamo. Only then does this loop run; it stops at the first name that is
                // canonically equal.
                for (int i = 0; selected < 0 && i < names.size(); ++i)
                    if (unicode::canonicallyEqual(names[i], stored)) selected = i;
                // Needed even for -1: adding rows to an empty pop-up selects the first one, and a
                // stored font that is not listed would otherwise look as if that first font had
                // been chosen.
                picker->setCurrentIndex(selected);
            };
            QObject::connect(picker, &QComboBox::activated, picker,
                             [&display, picker](int index) { display.setSermonDefaultFontName(picker->itemText(index)); });
            whenChanged(display, {QStringLiteral("sermonDefaultFontName")}, picker, show);
            show();
            return leading(picker);
        },
        [&controller, &display, &settings, &style] {
            QWidget* column = box(QBoxLayout::TopToBottom, 13);

            QWidget* sizeRow = box(QBoxLayout::LeftToRight, 16);
            QWidget* sizeGroup = box(QBoxLayout::LeftToRight, 14);
            const QString sizeTitle = QStringLiteral("문서에 삽입 글자 크기");
            boxOf(sizeGroup)->addWidget(label(sizeTitle, textStyleFont(TextStyle::callout, QFont::DemiBold)), 0,
                                        Qt::AlignVCenter);
            // Made directly and not through titledEditor, because here the title stands to the
            // left of the editor. The object name is therefore on the editor itself.
            auto* sizeEditor = new SettingsNumberEditor(style, display, Number::fontSize, sizeTitle);
            sizeEditor->setObjectName(QStringLiteral("sermonFontSize"));
            boxOf(sizeGroup)->addWidget(sizeEditor, 0, Qt::AlignVCenter);
            boxOf(sizeRow)->addWidget(sizeGroup, 0, Qt::AlignVCenter);
            auto* sample = new SampleLabel(QStringLiteral("가나다라마바사  ABC  123"), QMargins(12, 8, 12, 8), 8);
            sample->setObjectName(QStringLiteral("sermonFontSample"));
            // With the Ignored policy the layout disregards the sample's own width, which changes
            // with the font. The sample takes the room left over in the row, so a wide font or a
            // large size does not push the card wider.
            sample->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            boxOf(sizeRow)->addWidget(sample, 1, Qt::AlignVCenter);
            boxOf(column)->addWidget(sizeRow);
            QLabel* fallback = caption(QString(), QFont::Normal, true);
            fallback->setObjectName(QStringLiteral("sermonFontFallback"));
            boxOf(column)->addWidget(fallback);

            boxOf(column)->addWidget(divider());

            QWidget* spacings = box(QBoxLayout::LeftToRight, 18);
            // The three columns are aligned at the bottom, so the editors stay on one line even if
            // their titles differ in height.
            boxOf(spacings)->addWidget(titledEditor(QStringLiteral("왼쪽 여백"), controller, Number::listLeadingIndent,
                                                    QStringLiteral("listLeadingIndent")),
                                       0, Qt::AlignBottom);
            boxOf(spacings)->addWidget(titledEditor(QStringLiteral("번호–본문 간격"), controller,
                                                    Number::numberTextGap, QStringLiteral("numberTextGap")),
                                       0, Qt::AlignBottom);
            boxOf(spacings)->addWidget(titledEditor(QStringLiteral("제목–본문 줄간격"), controller,
                                                    Number::referenceBodySpacing, QStringLiteral("referenceBodySpacing")),
                                       0, Qt::AlignBottom);
            boxOf(spacings)->addStretch(1);
            boxOf(column)->addWidget(spacings);

            QWidget* actions = box(QBoxLayout::LeftToRight, 9);
            QLabel* message = label(QString(), textStyleFont(TextStyle::caption), {}, true);
            message->setObjectName(QStringLiteral("sermonStyleMessage"));
            boxOf(actions)->addWidget(message, 1, Qt::AlignVCenter);
            // The buttons differ only in their texts, symbol, name and the member function they
            // call, so each is one row of this table, and the loop below makes them in this order
            // from left to right.
            const struct {
                QString title;
                QString symbol;
                QString name;
                void (SermonDefaultStyleSettings::*action)();
            } buttons[] = {
                {QStringLiteral("현재 설정 저장"), QStringLiteral("square.and.arrow.down"),
                 QStringLiteral("sermonStyleSaveButton"), &SermonDefaultStyleSettings::saveCurrentSermonDefaultStyle},
                {QStringLiteral("저장값 복원"), QStringLiteral("arrow.uturn.backward"),
                 QStringLiteral("sermonStyleRestoreButton"), &SermonDefaultStyleSettings::restoreSavedSermonDefaultStyle},
                {QStringLiteral("간격 초기화"), QStringLiteral("arrow.counterclockwise"),
                 QStringLiteral("sermonStyleResetButton"), &SermonDefaultStyleSettings::resetSermonDefaultSpacing},
            };
            for (const auto& entry : buttons) {
                QPushButton* button = symbolButton(entry.title, entry.symbol, entry.name);
                // The member pointer is copied into the slot, because the table is a local array
                // and is gone by the time a button is clicked. The style object is held by
                // reference, so the action runs on the live settings.
                QObject::connect(button, &QPushButton::clicked, column,
                                 [&style, action = entry.action] { (style.*action)(); });
                boxOf(actions)->addWidget(button, 0, Qt::AlignVCenter);
            }
            boxOf(column)->addWidget(actions);

            const auto showSample = [&style, sample, fallback] {
                // The style object has already worked out which font and size to use. An empty
                // family name keeps the system font at that size, so the sample is drawn in either
                // case.
                const SermonMaterialInsertion::DefaultFont resolved = style.sampleFont();
                QFont font = systemFont(resolved.pointSize);
                if (!resolved.font.familyName.isEmpty()) font.setFamilies({resolved.font.familyName});
                sample->setFont(font);
                // A caption exists only in some cases. Without one the label is emptied and
                // hidden, so it leaves no blank line above the divider.
                const std::optional<QString> caption = style.sampleFallbackCaption();
                fallback->setText(caption.value_or(QString()));
                fallback->setVisible(caption.has_value());
            };
            // Picks text and colour together: no message gives the editor hint in the secondary
            // colour, a failure message red, any other message green. The kind of message is told
            // from its text alone, so isFailureMessage must recognise the wording of each failure.
            const auto showMessage = [&settings, message] {
                const std::optional<QString> text = settings.sermonDefaultStyleSettingsMessage();
                QPalette palette = message->palette();
                QColor color = standardColors::secondary(palette);
                if (text)
                    color = SermonDefaultStyleSettings::isFailureMessage(*text) ? standardColors::red(palette)
                                                                                : green(palette);
                // Only the text colour is replaced in a copy of the label's palette; its other
                // colours stay as they were. It is set at each run, so a red failure does not
                // colour the hint or success that comes after it.
                palette.setColor(QPalette::WindowText, color);
                message->setPalette(palette);
                message->setText(text.value_or(SermonDefaultStyleSettings::kEditorHint));
            };
            // The sample is redrawn for the font's name and size only. The three spacings do not
            // show in a single line of text, so changes to them are not watched here.
            whenChanged(display, {QStringLiteral("sermonDefaultFontName"), QStringLiteral("sermonDefaultFontSize")},
                        column, showSample);
            whenChanged(settings, {QStringLiteral("sermonDefaultStyleSettingsMessage")}, column, showMessage);
            showSample();
            showMessage();
            return column;
        });
    card->setObjectName(QStringLiteral("sermonDefaultStyleCard"));
    return card;
}

// --- 8: 수정 도구 배치 초기화 ---------------------------------------------------------------------

VLDeferredSettingsCard* toolLayoutResetCard(SettingsController& controller) {
    // The card needs only this state, and its details are a fixed caption, so there is no show
    // function and nothing to watch.
    SettingsState& settings = controller.context().settings;
    auto* card = new VLDeferredSettingsCard(
        QStringLiteral("수정 도구 배치 초기화"), QStringLiteral("이동하거나 새로 만든 수정 도구 폴더와 배치를 정리합니다."),
        [&settings] {
            QPushButton* reset = symbolButton(QStringLiteral("처음 배치 복원"), QStringLiteral("arrow.counterclockwise"),
                                              QStringLiteral("toolLayoutResetButton"));
            // The click resets nothing by itself. It only sets the flag that asks for the
            // confirmation, so the layout is left as it is at this point.
            QObject::connect(reset, &QPushButton::clicked, reset,
                             [&settings] { settings.setShowResetEditingToolLayoutConfirmation(true); });
            return leading(reset);
        },
        [] { return caption(QStringLiteral("도구 이름과 설명은 그대로 유지됩니다.")); });
    card->setObjectName(QStringLiteral("toolLayoutResetCard"));
    return card;
}

}  // namespace vm::settingsCards
