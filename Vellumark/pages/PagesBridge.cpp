/*
 * Reads the text selection of a running Pages document through the macOS accessibility API, and
 * copies or replaces it by putting items on the clipboard and sending Command keys. A public call
 * starts an operation, captures the selection and runs copyStep or pasteStep, which go on as timed
 * checks on the queue until a result passes through finish. Along the way the selection is
 * captured again and compared with the snapshot the work began from, so a moved caret or edited
 * text stops it. The operation carries the original clipboard items and the change count of its
 * own last write, which decide whether the clipboard may be written or restored.
 */
#include "Vellumark/pages/PagesBridge.h"

#include <algorithm>

#include "Vellumark/pages/PagesEditableRichText.h"
#include "Vellumark/pages/PagesOperationSafety.h"
#include "Vellumark/pages/PagesRichTextCodec.h"
#include "platform/core/Encoding.h"

namespace vm {

namespace {
// All but the last of these are attribute names handed to the accessibility calls; AXTextArea is a
// role value, compared with what AXRole returns. The system matches them by exact spelling.
const QString kAXFocusedWindow = QStringLiteral("AXFocusedWindow");
const QString kAXMainWindow = QStringLiteral("AXMainWindow");
const QString kAXFocusedUIElement = QStringLiteral("AXFocusedUIElement");
const QString kAXRole = QStringLiteral("AXRole");
const QString kAXWindow = QStringLiteral("AXWindow");
const QString kAXChildren = QStringLiteral("AXChildren");
const QString kAXFocused = QStringLiteral("AXFocused");
const QString kAXSelectedTextRange = QStringLiteral("AXSelectedTextRange");
const QString kAXTitle = QStringLiteral("AXTitle");
const QString kAXValue = QStringLiteral("AXValue");
const QString kAXDocument = QStringLiteral("AXDocument");
const QString kAXTextArea = QStringLiteral("AXTextArea");

Error appError(const QString& message, PagesFailureReason reason = PagesFailureReason::unspecified) {
    return AppError(message, reason);
}

// T has no effect on the value and can't be deduced, so callers must name it. They give the type
// of the result they return, into which std::unexpected<Error> converts.
template <class T>
std::unexpected<Error> failWith(const QString& message,
                                PagesFailureReason reason = PagesFailureReason::unspecified) {
    return std::unexpected(appError(message, reason));
}

// The selection is no longer the one the operation was computed for.
template <class T>
std::unexpected<Error> selectionChanged() {
    return failWith<T>(PagesMessages::selectionChanged, PagesFailureReason::targetChanged);
}

// A failed reading of Pages: either the permission is missing or the document is not as expected.
Error captureError(const QString& message) {
    // The reason is chosen by comparing the whole message, so the permission text has to arrive
    // here unaltered. With a prefix added it would be classed as targetChanged.
    return appError(message, message == PagesMessages::accessibilityRequiredNamed
                                 ? PagesFailureReason::permissionDenied
                                 : PagesFailureReason::targetChanged);
}

// Compares code units, with no Unicode normalisation: "é" as U+00E9 has size 1, as "e" plus U+0301
// size 2, and the two differ. Accessibility ranges are applied to these strings as offsets, so
// text that merely looks the same would put a range in the wrong place.
bool identicalUtf16(const QString& a, const QString& b) {
    return a.size() == b.size() && QStringView(a) == QStringView(b);
}
}  // namespace

// --- Gate ---------------------------------------------------------------------------

std::optional<QUuid> PagesOperationGate::begin() {
    // The check and the new token are made under one lock, so two callers can't both find the gate
    // free. A busy gate gives nullopt at once; nobody waits in line.
    std::lock_guard guard(m_lock);
    if (m_activeToken) return std::nullopt;
    m_activeToken = QUuid::createUuid();
    return m_activeToken;
}

// Only the holder of the current token can open the gate. A late or repeated finish gets false and
// leaves a newer operation's token in place; with no token active the comparison fails as well.
bool PagesOperationGate::finish(const QUuid& token) {
    std::lock_guard guard(m_lock);
    if (m_activeToken != token) return false;
    m_activeToken.reset();
    return true;
}

// The answer can be out of date as soon as the lock is released. Use it for display, and let begin
// decide whether an operation may start.
bool PagesOperationGate::isBusy() const {
    std::lock_guard guard(m_lock);
    return m_activeToken.has_value();
}

// --- Stages -----------------------------------------------------------------------

QString PagesBridge::rawValue(SelectionCaptureStage stage) {
    // The stage's integer value is the index, so the entries must follow the order of the
    // enumerators. A new stage needs an entry at the same position here and in diagnosticsCode, or
    // later stages get the wrong name or read past the end.
    static const QString names[] = {
        QStringLiteral("preactivationFocusedWindow"),
        QStringLiteral("preactivationMainWindow"),
        QStringLiteral("activationRequest"),
        QStringLiteral("activationWindowChanged"),
        QStringLiteral("focusedWindow"),
        QStringLiteral("focusedElement"),
        QStringLiteral("focusedElementRole"),
        QStringLiteral("focusedElementWindow"),
        QStringLiteral("matchingWindow"),
        QStringLiteral("windowTitle"),
        QStringLiteral("documentValue"),
        QStringLiteral("selectedRange"),
        QStringLiteral("selectedText"),
    };
    return names[static_cast<int>(stage)];
}

// Works by position like rawValue: the same stage must pick matching entries in both tables, since
// selectionCaptureFailure records the code from here and shows the name from there.
DiagnosticsStore::Code PagesBridge::diagnosticsCode(SelectionCaptureStage stage) {
    using C = DiagnosticsStore::Code;
    static const C codes[] = {
        C::pagesAXPreactivationFocusedWindow,
        C::pagesAXPreactivationMainWindow,
        C::pagesAXActivationRequest,
        C::pagesAXActivationWindowChanged,
        C::pagesAXFocusedWindow,
        C::pagesAXFocusedElement,
        C::pagesAXFocusedElementRole,
        C::pagesAXFocusedElementWindow,
        C::pagesAXMatchingWindow,
        C::pagesAXWindowTitle,
        C::pagesAXDocumentValue,
        C::pagesAXSelectedRange,
        C::pagesAXSelectedText,
    };
    return codes[static_cast<int>(stage)];
}

PagesBridge::PagesBridge(const AppEnvironment& environment, MainQueue& queue, DiagnosticsStore& diagnostics,
                         DesktopServices& desktop, PreferenceStore* preferences)
    : m_preferences(preferences),
      m_environment(environment),
      m_queue(queue),
      m_diagnostics(diagnostics),
      m_desktop(desktop) {}

// --- Frame ----------------------------------------------------------------------------

VoidResult PagesBridge::write(const OperationPtr& operation, const QList<StoredPasteboardItem>& items) {
    Pasteboard& pasteboard = *m_desktop.pasteboard;
    // Before the operation's first write the count must still be the one seen at its start; after
    // that, the one its last write left. Any other count means someone else has changed the
    // clipboard, and their content is not overwritten.
    const qint64 expected = operation->ownedChangeCount.value_or(operation->initialChangeCount);
    if (pasteboard.changeCount() != expected) return failWith<void>(PagesMessages::clipboardChanged);
    const bool written = restorePasteboard(items);
    // Recorded before the result is looked at, because restorePasteboard has already cleared the
    // clipboard even when writing fails. With the count noted, finishCommon can still put the
    // original items back.
    operation->ownedChangeCount = pasteboard.changeCount();
    if (!written) return failWith<void>(PagesMessages::clipboardWriteFailed);
    return {};
}

bool PagesBridge::finishCommon(const OperationPtr& operation, bool success) {
    // A token that is no longer active ends the call here, so a second finish of the same
    // operation neither records a diagnostic nor touches the clipboard again.
    if (!m_gate.finish(operation->token)) return false;
    m_diagnostics.record(DiagnosticsStore::Category::pages,
                         success ? DiagnosticsStore::Code::success : DiagnosticsStore::Code::failure);
    // The user's items come back only if the operation wrote to the clipboard and nothing has
    // changed it since. If the own count is 41 and the clipboard is now at 42, the newer content
    // stays.
    if (operation->ownedChangeCount && *operation->ownedChangeCount == m_desktop.pasteboard->changeCount()) {
        restorePasteboard(operation->originalClipboard);
    }
    return true;
}

namespace {
// Types without bytes are left out, but their item is kept, even with no types remaining, so the
// number and order of items match the pasteboard's.
QList<StoredPasteboardItem> stored(const QList<PasteboardItem>& items) {
    QList<StoredPasteboardItem> out;
    for (const PasteboardItem& item : items) {
        StoredPasteboardItem stored;
        for (const auto& [type, bytes] : item.types) {
            if (bytes) stored.dataByType.insert(type, *bytes);
        }
        out.append(stored);
    }
    return out;
}
}  // namespace

QList<StoredPasteboardItem> PagesBridge::capturePasteboard() const {
    return stored(m_desktop.pasteboard->items());
}

// Callback form of the reading above. A failed read reaches `done` as nullopt, which keeps it
// apart from an empty clipboard, passed as an empty list.
void PagesBridge::capturePasteboard(
    std::function<void(std::optional<QList<StoredPasteboardItem>>)> done) const {
    m_desktop.pasteboard->readItems([done = std::move(done)](std::optional<QList<PasteboardItem>> items) {
        done(items ? std::optional(stored(*items)) : std::nullopt);
    });
}

bool PagesBridge::restorePasteboard(const QList<StoredPasteboardItem>& items) {
    Pasteboard& pasteboard = *m_desktop.pasteboard;
    // Clearing comes first, so an empty list leaves an empty clipboard and counts as success, and
    // a failed write loses what was there before.
    pasteboard.clearContents();
    if (items.isEmpty()) return true;
    QList<QMap<QString, QByteArray>> maps;
    for (const auto& item : items) maps.append(item.dataByType);
    return pasteboard.writeItems(maps);
}

// --- Pages and Accessibility reads -----------------------------------------------------

Result<RunningApplication> PagesBridge::pagesApplication() const {
    QList<RunningApplication> kept;
    for (const auto& app : m_desktop.workspace->runningApplications()) {
        if (app.bundleIdentifier && kPagesBundleIdentifiers.contains(*app.bundleIdentifier)) kept.append(app);
    }
    // The active copy wins even when several are running. Without an active one, a single running
    // copy is taken; two inactive ones are an error, since nothing here tells which document is
    // meant.
    for (const auto& app : kept) {
        if (app.isActive) return app;
    }
    if (kept.size() == 1) return kept.first();
    return failWith<RunningApplication>(
        kept.isEmpty() ? PagesMessages::pagesNotRunning : PagesMessages::pagesTwoVersions,
        PagesFailureReason::pagesUnavailable);
}

// The order matters: test mode is refused before any accessibility call is made, and a missing
// permission is reported before the search for Pages, whose outcome would be of no use without it.
Result<RunningApplication> PagesBridge::requireAccess() const {
    if (m_environment.isTesting())
        return failWith<RunningApplication>(PagesMessages::testModeAccess, PagesFailureReason::testMode);
    if (!m_desktop.accessibility->isProcessTrusted()) {
        return failWith<RunningApplication>(PagesMessages::accessibilityRequired,
                                            PagesFailureReason::permissionDenied);
    }
    return pagesApplication();
}

// The value is empty exactly when the error isn't kAXErrorSuccess. A read that succeeds but yields
// another type is turned into kAXErrorIllegalArgument, so callers can test the value alone and
// still have a code to report.
std::pair<std::optional<AXElement>, AXError> PagesBridge::elementAttributeResult(
    const QString& attribute, const AXElement& element) const {
    AXAttributeValue value;
    const AXError error = m_desktop.accessibility->copyAttributeValue(element, attribute, value);
    if (error != kAXErrorSuccess) return {std::nullopt, error};
    if (const auto* e = std::get_if<AXElement>(&value)) return {*e, kAXErrorSuccess};
    return {std::nullopt, kAXErrorIllegalArgument};
}

std::pair<std::optional<QString>, AXError> PagesBridge::stringAttributeResult(
    const QString& attribute, const AXElement& element) const {
    AXAttributeValue value;
    const AXError error = m_desktop.accessibility->copyAttributeValue(element, attribute, value);
    if (error != kAXErrorSuccess) return {std::nullopt, error};
    if (const auto* s = std::get_if<QString>(&value)) return {*s, kAXErrorSuccess};
    return {std::nullopt, kAXErrorIllegalArgument};
}

// Keeps the same pairing of value and error as the element and string readers. A value that isn't
// a range gives kAXErrorIllegalArgument, a range lacking its location or length
// kAXErrorCannotComplete.
std::pair<std::optional<TextRange>, AXError> PagesBridge::selectedTextRangeResult(
    const AXElement& element) const {
    AXAttributeValue value;
    const AXError error = m_desktop.accessibility->copyAttributeValue(element, kAXSelectedTextRange, value);
    if (error != kAXErrorSuccess) return {std::nullopt, error};
    const auto* box = std::get_if<AXValueBox>(&value);
    if (!box || box->kind != AXValueBox::Kind::range) return {std::nullopt, kAXErrorIllegalArgument};
    if (!box->location || !box->length) return {std::nullopt, kAXErrorCannotComplete};
    return {TextRange{*box->location, *box->length}, kAXErrorSuccess};
}

// Finds the text area being edited when Pages reports a canvas element as focused instead of the
// text itself. The search runs depth first below `root` and succeeds only with exactly one focused
// text area in `window` that has a readable selection; with none or two there is no answer, so no
// guess is made about where to write.
std::optional<AXElement> PagesBridge::focusedPagesEditor(const AXElement& root,
                                                         const AXElement& window) const {
    const auto [rootRole, rootRoleError] = stringAttributeResult(kAXRole, root);
    if (!rootRole || !kPagesCanvasRoles.contains(*rootRole)) return std::nullopt;
    const auto [rootWindow, rootWindowError] = elementAttributeResult(kAXWindow, root);
    if (!rootWindow || !(*rootWindow == window)) return std::nullopt;

    // Each entry pairs an element with its depth, the root being 0. Elements already seen aren't
    // tracked; the visit limit is what ends the loop if the tree is huge or leads back to itself.
    QList<std::pair<AXElement, int>> stack{{root, 0}};
    QList<AXElement> matches;
    int visits = 0;
    while (!stack.isEmpty()) {
        const auto [element, depth] = stack.takeLast();
        // Running over the limit discards even a match already found, because an unfinished search
        // can't show that it is the only one.
        if (++visits > kEditorSearchVisitLimit) return std::nullopt;
        const auto [role, roleError] = stringAttributeResult(kAXRole, element);
        if (!role) continue;
        if (*role == kAXTextArea) {
            AXAttributeValue focused;
            const AXError focusedError =
                m_desktop.accessibility->copyAttributeValue(element, kAXFocused, focused);
            const auto* isFocused = std::get_if<bool>(&focused);
            if (focusedError != kAXErrorSuccess || !isFocused || !*isFocused) continue;
            // A focused text area without a readable range can't serve as editor, since
            // captureSelection would fail on it later. It is passed over so that it doesn't count
            // as a second match.
            if (!selectedTextRangeResult(element).first) continue;
            const auto [elementWindow, windowError] = elementAttributeResult(kAXWindow, element);
            if (!elementWindow || !(*elementWindow == window)) continue;
            // The same element can be reached by more than one path and must count once; only a
            // different element makes the result ambiguous.
            if (!matches.contains(element)) matches.append(element);
            if (matches.size() > 1) return std::nullopt;
            continue;
        }
        // The limit applies to opening an element, not to visiting it: were it 3, children of an
        // element at depth 3 would still be looked at, at depth 4, but not opened. Unreadable
        // children make the element a leaf.
        if (depth <= kEditorSearchMaxOpenDepth && kPagesCanvasRoles.contains(*role)) {
            AXAttributeValue children;
            if (m_desktop.accessibility->copyAttributeValue(element, kAXChildren, children) ==
                kAXErrorSuccess) {
                if (const auto* list = std::get_if<QList<AXElement>>(&children)) {
                    for (const AXElement& child : *list) stack.append({child, depth + 1});
                }
            }
        }
    }
    if (matches.size() == 1) return matches.first();
    return std::nullopt;
}

// Has a side effect besides building the text: the stage is recorded in the diagnostics. The
// permission is asked for again here, because losing it mid-read shows up as some other code, and
// the permission message helps the user more than a stage name.
QString PagesBridge::selectionCaptureFailure(SelectionCaptureStage stage, AXError code) const {
    m_diagnostics.record(DiagnosticsStore::Category::pages, diagnosticsCode(stage));
    if (!m_desktop.accessibility->isProcessTrusted() || code == kAXErrorAPIDisabled) {
        return PagesMessages::accessibilityRequiredNamed;
    }
    return PagesMessages::captureFailurePrefix + rawValue(stage) + PagesMessages::captureFailureCode +
           QString::number(code) + QLatin1Char(')');
}

// Builds a snapshot from separate reads, each with its own stage, and stops at the first that
// fails. It changes nothing in Pages and doesn't need Pages in front, so it can be repeated freely
// to compare states.
Result<PagesBridge::SelectionSnapshot> PagesBridge::captureSelection(
    const RunningApplication& pages, const std::optional<AXElement>& expectedWindow) const {
    using Stage = SelectionCaptureStage;
    const auto fail = [this](Stage stage, AXError code) {
        return std::unexpected(captureError(selectionCaptureFailure(stage, code)));
    };
    const AXElement application = m_desktop.accessibility->applicationElement(pages.processIdentifier);
    const auto [window, windowError] = elementAttributeResult(kAXFocusedWindow, application);
    if (!window) return fail(Stage::focusedWindow, windowError);
    // Only the activation path passes an expected window. It makes sure the capture belongs to the
    // window seen during activation, not to one focused in between.
    if (expectedWindow && !(*expectedWindow == *window))
        return fail(Stage::activationWindowChanged, kAXErrorCannotComplete);
    const auto [focused, focusedError] = elementAttributeResult(kAXFocusedUIElement, application);
    if (!focused) return fail(Stage::focusedElement, focusedError);

    const auto [role, roleError] = stringAttributeResult(kAXRole, *focused);
    std::optional<AXElement> editor;
    // An unreadable role compares unequal too and goes on to the canvas search, which reads the
    // role again.
    if (role == kAXTextArea) {
        editor = *focused;
    } else {
        editor = focusedPagesEditor(*focused, *window);
        // When the role was readable but no editor was found, there is no failing code to pass on,
        // so kAXErrorNoValue stands in for kAXErrorSuccess in the message.
        if (!editor)
            return fail(Stage::focusedElementRole,
                        roleError != kAXErrorSuccess ? roleError : kAXErrorNoValue);
    }
    const auto [editorWindow, editorWindowError] = elementAttributeResult(kAXWindow, *editor);
    if (!editorWindow) return fail(Stage::focusedElementWindow, editorWindowError);
    // Focused window and focused element come from two reads, between which the user may switch
    // windows. Without this comparison the title of one document could be paired with the text of
    // another.
    if (!(*editorWindow == *window)) return fail(Stage::matchingWindow, kAXErrorCannotComplete);
    const auto [title, titleError] = stringAttributeResult(kAXTitle, *window);
    if (!title) return fail(Stage::windowTitle, titleError);
    const auto [text, textError] = stringAttributeResult(kAXValue, *editor);
    if (!text) return fail(Stage::documentValue, textError);
    const auto [range, rangeError] = selectedTextRangeResult(*editor);
    if (!range) return fail(Stage::selectedRange, rangeError);
    // The one read that may fail: the location is stored as an empty optional and becomes part of
    // the document's identity in that form.
    const auto [location, locationError] = stringAttributeResult(kAXDocument, *window);

    SelectionSnapshot snapshot{
        *window, *editor, PagesSelectionState{{pages.processIdentifier, *title, location}, *range, *text}};
    // Range and text were read at different moments. A snapshot whose range yields no text is
    // refused here, so later steps get a state with a usable selection.
    if (!snapshot.state.selectedText()) return fail(Stage::selectedText, kAXErrorIllegalArgument);
    return snapshot;
}

// --- Activation ---------------------------------------------------------------------

QString PagesBridge::activationCaptureFailure(
    const PagesActivationCaptureCoordinator::Failure& failure) const {
    using Kind = PagesActivationCaptureCoordinator::Failure::Kind;
    using Code = DiagnosticsStore::Code;
    QString step;
    // Kinds that carry no accessibility code of their own keep this value in the message.
    qint32 code = kAXErrorCannotComplete;
    switch (failure.kind) {
        case Kind::noPreactivationWindow:
            m_diagnostics.record(DiagnosticsStore::Category::pages, Code::pagesAXPreactivationFocusedWindow);
            m_diagnostics.record(DiagnosticsStore::Category::pages, Code::pagesAXPreactivationMainWindow);
            step = QStringLiteral("preactivationWindow");
            // Two window reads failed, so two diagnostics are recorded but one code is shown: the
            // main window's, or the focused window's when the main one is 0. With 0 and -25212 the
            // message shows -25212.
            code = failure.mainWindowError != 0 ? failure.mainWindowError : failure.focusedWindowError;
            break;
        case Kind::activeWindowChanged:
            m_diagnostics.record(DiagnosticsStore::Category::pages, Code::pagesAXActivationWindowChanged);
            step = QStringLiteral("activationWindowChanged");
            code = failure.errorCode != 0 ? failure.errorCode : kAXErrorCannotComplete;
            break;
        case Kind::activationNotAllowed:
            m_diagnostics.record(DiagnosticsStore::Category::pages, Code::pagesAXActivationNotAllowed);
            step = QStringLiteral("activationNotAllowed");
            break;
        case Kind::activationRequest:
            m_diagnostics.record(DiagnosticsStore::Category::pages, Code::pagesAXActivationRequest);
            step = QStringLiteral("activationRequest");
            break;
        case Kind::notFrontmost:
            m_diagnostics.record(DiagnosticsStore::Category::pages, Code::pagesAXFrontmost);
            step = QStringLiteral("frontmostPID");
            break;
    }
    if (!m_desktop.accessibility->isProcessTrusted() || code == kAXErrorAPIDisabled) {
        return PagesMessages::accessibilityRequiredNamed;
    }
    return PagesMessages::captureFailurePrefix + step + PagesMessages::captureFailureCode +
           QString::number(code) + QLatin1Char(')');
}

// Supplies the coordinator with this bridge's ways of reading, activating, waiting and capturing;
// the coordinator decides their order and retries. The functions hold a plain `this` and run from
// the queue, so the bridge must outlive the attempt.
void PagesBridge::captureSelectionAfterActivatingPages(const RunningApplication& pages,
                                                       Completion<SelectionSnapshot> completion) {
    namespace C = PagesActivationCaptureCoordinator;
    using Attr = C::Attribute<AXElement>;
    const AXElement application = m_desktop.accessibility->applicationElement(pages.processIdentifier);
    const qint32 pagesPid = pages.processIdentifier;
    const auto readWindow = [this, application](const QString& attribute) {
        return [this, application, attribute] {
            const auto [value, code] = elementAttributeResult(attribute, application);
            return Attr{value, code};
        };
    };
    C::Functions<AXElement, SelectionSnapshot> f;
    // Holds while Pages or this application is in front. If the user has moved on to a third
    // application, or none is in front, it gives false and focus isn't pulled away.
    f.canActivate = [this, pagesPid] {
        const auto front = m_desktop.workspace->frontmostApplication();
        return front && (front->processIdentifier == pagesPid ||
                         front->processIdentifier == m_desktop.workspace->currentProcessIdentifier());
    };
    f.preactivationFocusedWindow = readWindow(kAXFocusedWindow);
    f.preactivationMainWindow = readWindow(kAXMainWindow);
    f.activate = [this, pagesPid] { return m_desktop.workspace->activate(pagesPid); };
    f.scheduleAfterActivation = [this](std::function<void()> task) {
        m_queue.postAfter(kActivationDelay, std::move(task));
    };
    f.isFrontmost = [this, pagesPid] {
        const auto front = m_desktop.workspace->frontmostApplication();
        return front && front->processIdentifier == pagesPid;
    };
    f.activeFocusedWindow = readWindow(kAXFocusedWindow);
    f.sameWindow = [](const AXElement& a, const AXElement& b) { return a == b; };
    // A canvas role counts as ready only once a single focused editor can be found inside it,
    // which may take a moment after activation. Any other readable role is accepted here, and
    // captureSelection then reports it if it is unsuitable.
    f.isEditorReady = [this, application](const AXElement& w) {
        const auto [focused, focusedError] = elementAttributeResult(kAXFocusedUIElement, application);
        if (!focused) return false;
        const auto [role, roleError] = stringAttributeResult(kAXRole, *focused);
        if (!role) return false;
        if (kPagesCanvasRoles.contains(*role)) return focusedPagesEditor(*focused, w).has_value();
        return true;
    };
    // Passing the window on makes captureSelection fail with activationWindowChanged if the focus
    // has moved since the coordinator checked it.
    f.capture = [this, pages](const AXElement& w) { return captureSelection(pages, w); };
    f.failure = [this](const C::Failure& failure) { return captureError(activationCaptureFailure(failure)); };
    f.completion = std::move(completion);
    C::capture(kActivationAttempts, std::move(f));
}

// --- Selection checks ------------------------------------------------------------------

bool PagesBridge::sameTarget(const SelectionSnapshot& a, const SelectionSnapshot& b) {
    // Leaves selection and text aside: the document's identity, the window and the element must
    // agree. After a paste the text is expected to differ, so only this weaker test fits there.
    return a.state.document == b.state.document && a.window == b.window && a.element == b.element;
}

// Requires a readable selection on both sides besides equal states, so two equally broken
// snapshots don't pass as unchanged. The document text is compared by code unit as well, to keep
// the range's offsets valid.
bool PagesBridge::isUnchangedSelection(const SelectionSnapshot& expected, const SelectionSnapshot& current) {
    return sameTarget(expected, current) && expected.state.selectedText() && current.state.selectedText() &&
           expected.state == current.state &&
           identicalUtf16(expected.state.documentText, current.state.documentText);
}

// Reads the selection afresh instead of relying on an earlier result. Asking for the frontmost
// application comes last, as near as possible to the key press that depends on it.
VoidResult PagesBridge::validate(const SelectionSnapshot& expected, const RunningApplication& pages,
                                 bool requireFrontmost) const {
    auto current = captureSelection(pages, std::nullopt);
    if (!current) return std::unexpected(current.error());
    bool ok = isUnchangedSelection(expected, *current);
    if (ok && requireFrontmost) {
        const auto front = m_desktop.workspace->frontmostApplication();
        ok = front && front->processIdentifier == pages.processIdentifier;
    }
    if (!ok) return selectionChanged<void>();
    return {};
}

// Selects earlier recorded text in Pages again. The target and the whole document text must be as
// recorded, then a range is worked out, set and read back. The returned snapshot is the one read
// back, not the one asked for.
Result<PagesBridge::SelectionSnapshot> PagesBridge::selectRecordedText(const SelectionSnapshot& recorded,
                                                                       const QString& text,
                                                                       const RunningApplication& pages,
                                                                       bool allowEmpty) {
    auto current = captureSelection(pages, std::nullopt);
    if (!current) return std::unexpected(current.error());
    if (!sameTarget(recorded, *current) ||
        !identicalUtf16(current->state.documentText, recorded.state.documentText)) {
        return failWith<SelectionSnapshot>(PagesMessages::recordedChanged);
    }
    std::optional<TextRange> range;
    const TextRange saved = recorded.state.range;
    const qint64 n = current->state.documentText.size();
    // An empty text can't be searched for, so the recorded caret is used when it lies within the
    // text, both ends included. In a text of 10 units a caret at 10 is accepted; one at 11 falls
    // through to the search.
    if (allowEmpty && text.isEmpty() && saved.length == 0 && saved.location >= 0 && saved.location <= n) {
        range = TextRange{saved.location, 0};
    } else {
        range = PagesOperationSafety::uniqueExactRange(text, current->state.documentText, saved);
    }
    if (!range) return failWith<SelectionSnapshot>(PagesMessages::recordedChanged);
    if (m_desktop.accessibility->setAttributeValue(recorded.element, kAXSelectedTextRange,
                                                   AXValueBox::range(range->location, range->length)) !=
        kAXErrorSuccess) {
        return failWith<SelectionSnapshot>(PagesMessages::rangeSelectFailed);
    }
    auto reread = captureSelection(pages, std::nullopt);
    if (!reread) return std::unexpected(reread.error());
    // A successful set call doesn't prove that Pages took the range over. The second capture has
    // to equal the recorded state with only the range exchanged, or the caller would copy or
    // replace something else.
    SelectionSnapshot expected = recorded;
    expected.state.range = *range;
    if (!isUnchangedSelection(expected, *reread))
        return failWith<SelectionSnapshot>(PagesMessages::rangeReselectFailed);
    return *reread;
}

// --- Copying -----------------------------------------------------------------------------

bool PagesBridge::sendCommandKeyToPages(quint16 virtualKey, const RunningApplication& pages) {
    // Checked right before the key is posted, since an application can come to the front at any
    // time. On false no key has been sent.
    const auto front = m_desktop.workspace->frontmostApplication();
    if (!front || front->processIdentifier != pages.processIdentifier) return false;
    return m_desktop.keyEvents->postCommandKey(pages.processIdentifier, virtualKey);
}

std::optional<QString> PagesBridge::decodedPlainText(const QList<StoredPasteboardItem>& items) const {
    if (auto text = PagesRichTextCodec::attributedText(items)) return text->string();
    return std::nullopt;
}

// Works as a filter: a copy whose items aren't acceptable as editable rich text becomes an error,
// and an accepted one passes through unchanged. Earlier errors keep their own message.
Result<PagesBridge::SnapshotCopyResult> PagesBridge::editableCopyResult(
    Result<SnapshotCopyResult> result) const {
    if (!result) return result;
    if (auto editable = PagesRichTextSafety::editableText(result->items, result->text); !editable) {
        return std::unexpected(editable.error());
    }
    return result;
}

// Activation takes effect with a delay, so the selection is checked after the wait and not before.
// Then a unique marker goes onto the clipboard, Command-C is sent and pollCopy watches for the
// marker to be replaced. `s` must have a non-empty selection, or there is nothing for Pages to
// copy.
void PagesBridge::copyStep(const SelectionSnapshot& s, const OperationPtr& operation,
                           const RunningApplication& pages, Completion<SnapshotCopyResult> completion) {
    m_desktop.workspace->activate(pages.processIdentifier);
    m_queue.postAfter(kActivationDelay, [this, s, operation, pages, completion = std::move(completion)] {
        if (auto valid = validate(s, pages, true); !valid) return completion(std::unexpected(valid.error()));
        // The marker removes older content from the clipboard, so text copied earlier can't be
        // taken for the answer, even if it equals the selection.
        const QString sentinel = QStringLiteral("VELLUMARK_") + newUuidString();
        StoredPasteboardItem item;
        item.dataByType.insert(PasteboardType::plainText, sentinel.toUtf8());
        if (auto written = write(operation, {item}); !written)
            return completion(std::unexpected(written.error()));
        const qint64 count = m_desktop.pasteboard->changeCount();
        // Looks at the count once more before sending: if someone wrote after the marker, a
        // changed count would no longer show that Pages has answered.
        if (operation->ownedChangeCount != count || !sendCommandKeyToPages(kVirtualKeyC, pages)) {
            return completion(failWith<SnapshotCopyResult>(PagesMessages::copyCommandFailed));
        }
        m_queue.postAfter(kPollInterval, [this, s, operation, pages, completion] {
            pollCopy(s, operation, pages, kCopyLooks, completion);
        });
    });
}

// One look at the clipboard, repeated by posting itself with one attempt fewer. Started with 3 it
// looks at 3, 2 and 1, and the last look reports copyNotArrived. The selection is validated on
// each look, so a change in Pages ends the wait early.
void PagesBridge::pollCopy(const SelectionSnapshot& s, const OperationPtr& operation,
                           const RunningApplication& pages, int attempts,
                           Completion<SnapshotCopyResult> completion) {
    if (auto valid = validate(s, pages, true); !valid) return completion(std::unexpected(valid.error()));
    Pasteboard& pasteboard = *m_desktop.pasteboard;
    const qint64 c = pasteboard.changeCount();
    const bool arrived = !operation->ownedChangeCount || c != *operation->ownedChangeCount;
    if (!arrived) {
        if (attempts >= 2) {
            m_queue.postAfter(kPollInterval, [this, s, operation, pages, attempts, completion] {
                pollCopy(s, operation, pages, attempts - 1, completion);
            });
            return;
        }
        return completion(failWith<SnapshotCopyResult>(PagesMessages::copyNotArrived));
    }
    // The count is taken before the contents and compared again after them. If it moved, items and
    // text may come from different writes, and the copy is refused.
    const qint64 c2 = pasteboard.changeCount();
    const QList<StoredPasteboardItem> items = capturePasteboard();
    std::optional<QString> copied = pasteboard.string();
    // Rich text can arrive without a plain string beside it; its own characters are then compared
    // with the selection.
    if (!copied) copied = decodedPlainText(items);
    const QString selected = s.state.selectedText().value_or(QString());
    const bool accepted =
        copied && identicalUtf16(*copied, selected) && !items.isEmpty() && pasteboard.changeCount() == c2;
    if (!accepted) return completion(failWith<SnapshotCopyResult>(PagesMessages::copyMismatch));
    // Pages made this change, but the operation now takes it as its own. Otherwise write would
    // refuse the next step, and finishCommon would leave the copied text on the clipboard instead
    // of the user's items.
    operation->ownedChangeCount = c2;
    m_desktop.workspace->activateCurrentApplication();
    completion(SnapshotCopyResult{*copied, items, s});
}

// Common path of the three copy calls. With `expected` set, the selection must still equal it;
// without, whatever is selected is taken. `editable` adds the check for acceptable rich text at
// the end.
void PagesBridge::runCopyOperation(const std::optional<SelectionSnapshot>& expected, bool editable,
                                   Completion<SnapshotCopyResult> completion) {
    performOperation<SnapshotCopyResult>(completion, [this, expected, editable, completion](
                                                         const OperationPtr& operation,
                                                         const RunningApplication& pages) {
        captureSelectionAfterActivatingPages(pages, [this, expected, editable, completion, operation,
                                                     pages](Result<SelectionSnapshot> current) {
            if (!current)
                return finish<SnapshotCopyResult>(operation, std::unexpected(current.error()), completion);
            if (expected && !isUnchangedSelection(*expected, *current)) {
                return finish<SnapshotCopyResult>(
                    operation, failWith<SnapshotCopyResult>(PagesMessages::reviewedSelectionChanged),
                    completion);
            }
            if (current->state.range.length <= 0) {
                return finish<SnapshotCopyResult>(
                    operation, failWith<SnapshotCopyResult>(PagesMessages::selectFirst), completion);
            }
            copyStep(*current, operation, pages,
                     [this, editable, operation, completion](Result<SnapshotCopyResult> r) {
                         finish<SnapshotCopyResult>(
                             operation, editable ? editableCopyResult(std::move(r)) : std::move(r),
                             completion);
                     });
        });
        // Says only that the work was started. The real outcome comes later, and each path above
        // ends in finish, which needs the operation to release the gate and restore the clipboard.
        return VoidResult{};
    });
}

// Passes on text and items without the snapshot, and accepts formatting that the editable calls
// would refuse.
void PagesBridge::copySelection(Completion<CopyResult> completion) {
    runCopyOperation(std::nullopt, false, [completion = std::move(completion)](Result<SnapshotCopyResult> r) {
        if (!r) return completion(std::unexpected(r.error()));
        completion(CopyResult{r->text, r->items});
    });
}

void PagesBridge::copySelectionSnapshot(Completion<SnapshotCopyResult> completion) {
    runCopyOperation(std::nullopt, true, std::move(completion));
}

void PagesBridge::copyExpectedSelectionSnapshot(const SelectionSnapshot& expected,
                                                Completion<SnapshotCopyResult> completion) {
    runCopyOperation(expected, true, std::move(completion));
}

// --- Pasting ------------------------------------------------------------------------

PagesWriteOrchestration::PagesWriteOrchestration(PagesSelectionState before, QString replacement)
    : m_before(std::move(before)), m_replacement(std::move(replacement)) {}

// Judges one look at the document after the paste. The order counts: a wrong target fails even if
// the text would fit, and a confirmed insertion wins even on the last attempt. Only then do the
// remaining attempts matter: 1 asks for another look, 0 gives up.
PagesWriteOrchestration::CallbackResult PagesWriteOrchestration::receive(const PagesSelectionState& after,
                                                                         bool targetMatches,
                                                                         int attemptsRemaining) {
    using K = CallbackResult::Kind;
    // After a verdict the phase stays completed, so a late look can't report a second result.
    if (m_phase != Phase::pending) return {K::ignored, {}};
    if (!targetMatches) {
        m_phase = Phase::completed;
        return {K::failed, PagesMessages::pasteTargetChanged};
    }
    if (PagesOperationSafety::verifiesInsertion(m_before, after, m_replacement)) {
        m_phase = Phase::completed;
        return {K::verified, {}};
    }
    if (attemptsRemaining > 0) return {K::keepPolling, {}};
    m_phase = Phase::completed;
    return {K::failed, PagesMessages::pasteUnconfirmed};
}

// For a paste that reached Pages but whose formatting couldn't be confirmed. The AI records are
// dropped because the document may no longer be in the state they describe.
Error PagesBridge::postWriteVerificationError(const Error& error) {
    dropAIRecords();
    return PagesPostWriteVerificationError(PagesMessages::formattingUnconfirmedPrefix + error.description());
}

namespace {
// Shared by the repeated looks after a paste, so that they work on one coordinator and one
// completion, however many queue tasks hold it.
struct InsertionCheck {
    PagesBridge::SelectionSnapshot before;
    std::shared_ptr<PagesWriteOrchestration> coordinator;
    RunningApplication pages;
    PagesBridge::Completion<PagesBridge::SelectionSnapshot> completion;
};
}  // namespace

// Puts the items on the clipboard, sends Command-V and polls until the text shows up in the
// document. Errors before the key press mean nothing was inserted; those after it have the type
// PagesPostWriteVerificationError, by which callers tell the two apart.
void PagesBridge::pasteStep(const QList<StoredPasteboardItem>& items, const SelectionSnapshot& s,
                            const OperationPtr& operation, const RunningApplication& pages,
                            double restoreDelay, Completion<SelectionSnapshot> completion) {
    if (auto valid = validate(s, pages, true); !valid) return completion(std::unexpected(valid.error()));
    if (auto written = write(operation, items); !written) return completion(std::unexpected(written.error()));
    // Writing the clipboard takes time in which the user can click or type, and Command-V replaces
    // whatever is selected. So the selection is compared again directly before sending.
    if (auto valid = validate(s, pages, true); !valid) return completion(std::unexpected(valid.error()));
    if (operation->ownedChangeCount != m_desktop.pasteboard->changeCount() ||
        !sendCommandKeyToPages(kVirtualKeyV, pages)) {
        return completion(failWith<SelectionSnapshot>(PagesMessages::pasteCommandFailed));
    }
    // Sent: from here on every failure is an unconfirmed write.
    const std::optional<QString> replacement = decodedPlainText(items);
    // With text to look for, the wait is kept between 0.15 and 2.0, otherwise between 1.5 and 2.0.
    // A delay of 0.05 becomes 0.15 in the first case and 1.5 in the second; 5 becomes 2.0 in both.
    // The longer minimum gives Pages time to read the clipboard when no check can tell that it
    // has.
    const double wait = replacement ? std::max(std::min(restoreDelay, 2.0), 0.15)
                                    : std::max(std::min(restoreDelay, 2.0), 1.5);
    // Without decodable text there is nothing to compare the document with, so even a paste that
    // worked is reported as unconfirmed. The wait still comes first, because completing leads to
    // the clipboard being restored.
    if (!replacement) {
        m_queue.postAfter(wait, [completion] {
            completion(
                std::unexpected(Error(PagesPostWriteVerificationError(PagesMessages::pasteWithoutText))));
        });
        return;
    }
    auto check = std::make_shared<InsertionCheck>(InsertionCheck{
        s, std::make_shared<PagesWriteOrchestration>(s.state, *replacement), pages, std::move(completion)});
    // One check with `remaining` attempts left; true when the caller should poll again.
    auto runCheck = std::make_shared<std::function<bool(int)>>();
    *runCheck = [this, check](int remaining) -> bool {
        // A failed read ends the polling at once, whatever attempts are left. Its error is wrapped
        // as a post-write error, since the key has been sent and the text may be in the document.
        auto after = captureSelection(check->pages, std::nullopt);
        if (!after) {
            if (after.error().is<PagesPostWriteVerificationError>()) {
                check->completion(std::unexpected(after.error()));
            } else {
                check->completion(std::unexpected(Error(PagesPostWriteVerificationError(
                    PagesMessages::pasteCheckReadFailedPrefix + after.error().description()))));
            }
            return false;
        }
        // The target counts as matching only while Pages is still in front; switching to another
        // application during the checks ends them as a failure.
        const auto front = m_desktop.workspace->frontmostApplication();
        const bool matches = sameTarget(check->before, *after) && front &&
                             front->processIdentifier == check->pages.processIdentifier;
        const auto answer = check->coordinator->receive(after->state, matches, remaining);
        using K = PagesWriteOrchestration::CallbackResult::Kind;
        switch (answer.kind) {
            case K::keepPolling:
                return true;
            case K::verified: {
                // The range is computed to cover the inserted text instead of taking the caret
                // Pages leaves behind. Replacing {5, 3} with 7 units gives {5, 7}, which
                // verifyInsertedRichText can select again.
                SelectionSnapshot inserted{after->window, after->element,
                                           PagesSelectionState{after->state.document,
                                                               {check->before.state.range.location,
                                                                check->coordinator->replacement().size()},
                                                               after->state.documentText}};
                check->completion(inserted);
                return false;
            }
            // A verdict was given earlier and the completion has been called, so it must not be
            // called again.
            case K::ignored:
                return false;
            case K::failed:
                check->completion(std::unexpected(Error(PagesPostWriteVerificationError(answer.message))));
                return false;
        }
        return false;
    };
    // pollInsertion: a check with attempts - 2 remaining, then again with attempts - 1.
    auto poll = std::make_shared<std::function<void(int)>>();
    // The function needs itself to post the next round; a strong pointer inside it would form a
    // cycle that is never freed. The queued task holds the strong one, so the function lives as
    // long as a round is pending.
    std::weak_ptr<std::function<void(int)>> weakPoll = poll;
    *poll = [this, runCheck, weakPoll](int attempts) {
        if (!(*runCheck)(attempts - 2)) return;
        auto self = weakPoll.lock();
        m_queue.postAfter(kPollInterval, [self, attempts] { (*self)(attempts - 1); });
    };
    // The first look runs outside `poll`, with one attempt fewer than kPasteChecks. Were that 3,
    // the looks would have 2, 1 and 0 remaining: the first here, then poll(3) and poll(2). At 0
    // receive no longer asks for more, which ends the chain.
    m_queue.postAfter(wait, [this, runCheck, poll] {
        if (!(*runCheck)(kPasteChecks - 1)) return;
        m_queue.postAfter(kPollInterval, [poll] { (*poll)(kPasteChecks); });
    });
}

// Activates Pages, captures the selection and pastes over it. An expected selection ties the paste
// to what the caller saw earlier; without one, the current selection or caret is used. The
// inserted snapshot is dropped, since callers learn only success or failure.
void PagesBridge::paste(const QList<StoredPasteboardItem>& items, double restoreDelay,
                        const std::optional<SelectionSnapshot>& expectedSelection,
                        Completion<void> completion) {
    performOperation<void>(completion, [this, items, restoreDelay, expectedSelection, completion](
                                           const OperationPtr& operation, const RunningApplication& pages) {
        captureSelectionAfterActivatingPages(pages, [=, this](Result<SelectionSnapshot> current) {
            if (!current) return finish<void>(operation, std::unexpected(current.error()), completion);
            if (expectedSelection && !isUnchangedSelection(*expectedSelection, *current)) {
                return finish<void>(operation, selectionChanged<void>(), completion);
            }
            if (items.isEmpty())
                return finish<void>(operation, failWith<void>(PagesMessages::nothingToPaste), completion);
            // A second capture right after the first catches a selection that is still settling
            // after activation. The first one then serves as the reference for the checks in
            // pasteStep.
            auto second = captureSelection(pages, std::nullopt);
            if (!second) return finish<void>(operation, std::unexpected(second.error()), completion);
            if (!isUnchangedSelection(*current, *second)) {
                return finish<void>(operation, selectionChanged<void>(), completion);
            }
            m_desktop.workspace->activate(pages.processIdentifier);
            const SelectionSnapshot s = *current;
            m_queue.postAfter(kActivationDelay, [=, this] {
                pasteStep(
                    items, s, operation, pages, restoreDelay, [=, this](Result<SelectionSnapshot> inserted) {
                        finish<void>(operation,
                                     inserted ? VoidResult{} : VoidResult(std::unexpected(inserted.error())),
                                     completion);
                    });
            });
        });
        return VoidResult{};
    });
}

// Limited to the error type used once Command-V has been sent. After an earlier error the document
// wasn't written to, so the records still apply.
void PagesBridge::invalidateAIHistoryAfterUncertainWrite(const Error& error) {
    if (error.is<PagesPostWriteVerificationError>()) dropAIRecords();
}

// Pastes rich text and then proves that its formatting arrived, by selecting the inserted text and
// copying it back. The paste and the copy share one operation, so the gate stays closed and the
// user's clipboard is put back only after both.
void PagesBridge::pasteEditable(const QList<StoredPasteboardItem>& items,
                                const SelectionSnapshot& expectedSelection, Completion<void> completion) {
    performOperation<void>(
        completion,
        [this, items, expectedSelection, completion](const OperationPtr& operation,
                                                     const RunningApplication& pages) -> VoidResult {
            auto editable = PagesRichTextSafety::editableText(items, std::nullopt);
            if (!editable) return std::unexpected(editable.error());
            const QString expectedText = editable->attributedText.string();
            std::optional<PagesRichTextSnapshot> expectedFormat;
            // An empty replacement deletes the selection and leaves nothing to copy back, so there
            // is no format to compare.
            if (!expectedText.isEmpty()) expectedFormat = editable->snapshot;
            // Errors up to the activation are returned from this body instead of going through
            // finish; at this point neither the clipboard nor the document has been touched.
            auto current = captureSelection(pages, std::nullopt);
            if (!current) return std::unexpected(current.error());
            if (!isUnchangedSelection(expectedSelection, *current)) return selectionChanged<void>();

            m_desktop.workspace->activate(pages.processIdentifier);
            m_queue.postAfter(kActivationDelay, [=, this] {
                pasteStep(
                    items, expectedSelection, operation, pages, kEditableRestoreDelay,
                    [=, this](Result<SelectionSnapshot> inserted) {
                        if (!inserted) {
                            invalidateAIHistoryAfterUncertainWrite(inserted.error());
                            return finish<void>(operation, std::unexpected(inserted.error()), completion);
                        }
                        verifyInsertedRichText(
                            *inserted, expectedText, expectedFormat, operation, pages, expectedText.isEmpty(),
                            [=, this](Result<SelectionSnapshot> verified) {
                                // The text is already in the document here, so whatever went wrong
                                // while checking the format is turned into a post-write error,
                                // which also drops the AI records.
                                if (verified) return finish<void>(operation, VoidResult{}, completion);
                                finish<void>(operation,
                                             std::unexpected(postWriteVerificationError(verified.error())),
                                             completion);
                            });
                    });
            });
            return {};
        });
}

// Selects the inserted text, copies it and compares the format of the copy with the expected one.
// It changes selection and clipboard but not the text. On success the inserted text stays selected
// and its snapshot is returned.
void PagesBridge::verifyInsertedRichText(const SelectionSnapshot& snapshot, const QString& expectedText,
                                         const std::optional<PagesRichTextSnapshot>& expectedFormat,
                                         const OperationPtr& operation, const RunningApplication& pages,
                                         bool allowEmptyTextOnly, Completion<SelectionSnapshot> completion) {
    auto selected = selectRecordedText(snapshot, expectedText, pages, allowEmptyTextOnly);
    if (!selected) return completion(std::unexpected(selected.error()));
    // For an empty replacement, finding the caret at the recorded place is the whole check;
    // Command-C without a selection would never bring an answer.
    if (allowEmptyTextOnly) return completion(*selected);
    if (!expectedFormat) return completion(failWith<SelectionSnapshot>(PagesMessages::noFormatRecord));
    if (selected->state.range.length <= 0)
        return completion(failWith<SelectionSnapshot>(PagesMessages::selectFirst));
    // Reusing the operation lets copyStep write its marker over the pasted items, whose change
    // count the operation still holds. The copied text is compared with the selection in pollCopy,
    // so only the format is left to check.
    copyStep(*selected, operation, pages, [expectedFormat, completion](Result<SnapshotCopyResult> copied) {
        if (!copied) return completion(std::unexpected(copied.error()));
        auto accepted = PagesRichTextSafety::editableText(copied->items, copied->text);
        if (!accepted) return completion(std::unexpected(accepted.error()));
        if (!(accepted->snapshot == *expectedFormat)) {
            return completion(failWith<SelectionSnapshot>(PagesMessages::formattingChanged));
        }
        completion(copied->snapshot);
    });
}

// The text goes out as a single plain-text item in UTF-8, with no formatting of its own, and
// follows the same path and checks as paste.
void PagesBridge::replaceSelection(const QString& text,
                                   const std::optional<SelectionSnapshot>& expectedSelection,
                                   Completion<void> completion) {
    StoredPasteboardItem item;
    item.dataByType.insert(PasteboardType::plainText, text.toUtf8());
    paste({item}, kReplaceRestoreDelay, expectedSelection, std::move(completion));
}

}  // namespace vm
