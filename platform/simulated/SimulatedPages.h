#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "platform/core/Unicode.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/simulated/SimulatedDesktop.h"
#include "platform/styledtext/AttributedString.h"

namespace vm {

class MainQueue;

// A word-processor stand-in: documents in windows, a selection, the Accessibility tree the
// transport searches (window, nested canvas elements, body text area) with identities that
// stay stable across edits, and Command-C / Command-V handled after a delay through a
// pasteboard. Tests drive it and inject faults; the editor window shows it to a person.
class SimulatedPages : public QObject, public SimulatedApplication {
    Q_OBJECT
public:
    static inline const QString kBundleIdentifier = QStringLiteral("com.apple.iWork.Pages");

    // How documents become pasteboard items and back. Like the word processor, the styled
    // form copies RTF with plain text and pastes RTF, then HTML, then plain text.
    struct Format {
        std::function<QList<QMap<QString, QByteArray>>(const AttributedString& document, TextRange range)>
            copy;
        // What to insert for what is on the pasteboard, or nothing when it holds no text.
        std::function<std::optional<AttributedString>(const QList<PasteboardItem>& items)> paste;
        static Format plainText();
        static Format richText();
    };

    enum class Focus { textArea, canvas, otherElement, nothing };

    struct Window {
        QString title;
        std::optional<QString> documentURL;
        QString initialText;  // the document starts as this text in the default style
        TextRange selection;
        int canvasDepth = 2;  // canvas elements between the window and the text area
        int extraFocusedTextAreas = 0;
        int paddingElements = 0;   // plain elements under the first canvas element
        AttributedString content;  // the document; made from initialText when empty
    };

    SimulatedPages(MainQueue& queue, Pasteboard& pasteboard, qint32 processIdentifier = 4242,
                   QString bundleIdentifier = kBundleIdentifier, QObject* parent = nullptr);

    MainQueue& queue() const { return m_queue; }

    // Documents.
    int addWindow(Window window);  // gives the window's index
    int windowCount() const { return m_windows.size(); }
    const Window& window(int index) const { return m_windows[index]; }
    void setFocusedWindow(std::optional<int> index) { m_focusedWindow = index; }
    void setMainWindow(std::optional<int> index) { m_mainWindow = index; }
    std::optional<int> focusedWindow() const { return m_focusedWindow; }
    void setFocus(Focus focus) { m_focus = focus; }

    // The focused document (the first window when none has the focus).
    QString text() const;
    const AttributedString& content() const;
    TextRange selection() const;
    void setText(const QString& text);
    void setContent(const AttributedString& content);
    void setSelection(TextRange range);
    // How an edit of the person's enters the undo history: typing joins the run of typing it
    // continues; a paste (or a drop) is a step of its own.
    enum class Edit { typing, paste };
    void replaceText(TextRange range, const QString& text, Edit edit = Edit::typing);

    // The focused document's undo history, kept as a word processor keeps it: each paste, each
    // replacement by a paste and each run of the person's typing is one step. An undo selects the
    // text it brings back (or puts the caret where the step began); a redo puts the caret after
    // what it puts back. Replacing the whole document (`setText`, `setContent`) starts the history
    // anew.
    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();

    // What a paste of these items inserts, as the document's format reads them, else a picture
    // (JPEG, TIFF, PNG or another Qt reads); nothing when they hold none of these.
    std::optional<AttributedString> pasted(const QList<PasteboardItem>& items) const;
    // Whether a paste reads items of this type: text, rich text or a picture.
    static bool isPastedType(const QString& type);
    // Puts what the items hold in place of the selection as one step of the history, as a paste;
    // false, with nothing changed, when they hold nothing to paste.
    bool insertPasted(const QList<PasteboardItem>& items);
    // The person's own paste: the pasteboard is read without holding the window (another program
    // that owns it may be slow, or never answer), then what it holds goes in over the selection
    // of that moment. `done` says what came of it; nothing is changed unless it says `pasted`.
    enum class PasteOutcome { pasted, nothingToPaste, unreadable };
    void pasteForPerson(std::function<void(PasteOutcome)> done);

    void setFormat(Format format) { m_format = std::move(format); }
    // Key handling.
    void setCopyDelay(double seconds) { m_copyDelay = seconds; }
    void setPasteDelay(double seconds) { m_pasteDelay = seconds; }
    void ignoreNextKeys(int count = 1) { m_ignoredKeys = count; }
    // A paste inserts only the first half of the text.
    void setPastesPartly(bool partly) { m_pastesPartly = partly; }
    // A paste loses the text colour, as a host might.
    void setDropsColour(bool drops) { m_dropsColour = drops; }
    // The text area's value is reported in decomposed form (NFD), as some hosts do, with the
    // selected range in the units of that form.
    void setReportsDecomposed(bool decomposed) { m_reportsDecomposed = decomposed; }
    // Writing the selected range is refused.
    void setRefusesRangeWrite(bool refuses) { m_refusesRangeWrite = refuses; }
    // A read of this attribute fails with this code.
    void failAttribute(const QString& attribute, AXError code) {
        m_failingAttributes.insert(attribute, code);
    }
    void clearAttributeFailures() { m_failingAttributes.clear(); }
    int copiesHandled() const { return m_copies; }
    int pastesHandled() const { return m_pastes; }

    // SimulatedApplication
    qint32 processIdentifier() const override { return m_pid; }
    std::optional<QString> bundleIdentifier() const override { return m_bundle; }
    AXError copyAttributeValue(quint64 identity, const QString& attribute,
                               AXAttributeValue& value) const override;
    AXError setAttributeValue(quint64 identity, const QString& attribute,
                              const AXAttributeValue& value) override;
    void receiveCommandKey(quint16 virtualKey) override;

    // Element identities, for tests that inspect the tree.
    AXElement windowElement(int index) const;
    AXElement textAreaElement(int index) const;
    AXElement canvasElement(int index, int depth) const;

Q_SIGNALS:
    void documentChanged();

private:
    // One step of the history: `removed` stood at `location`, where `inserted` stands now.
    struct Change {
        qint64 location = 0;
        AttributedString removed;
        AttributedString inserted;
    };
    struct History {
        QList<Change> undo;
        QList<Change> redo;
        // The last step is a run of typing that goes on while the selection stays where it left it.
        bool typing = false;
        TextRange typingSelection;
    };

    int current() const;
    void handleCopy();
    void handlePaste();
    // Replaces `range` of the focused document, records the step and leaves the caret after it.
    void edit(TextRange range, const AttributedString& replacement, Edit kind);
    void startHistoryAnew();
    void select(int window, TextRange range);
    // Takes the last step back (an undo) or forward again (a redo).
    void takeStep(bool back);

    MainQueue& m_queue;
    Pasteboard& m_pasteboard;
    qint32 m_pid;
    QString m_bundle;
    QList<Window> m_windows;
    QList<History> m_histories;  // one for each window
    std::optional<int> m_focusedWindow;
    std::optional<int> m_mainWindow;
    Focus m_focus = Focus::textArea;
    Format m_format = Format::richText();
    double m_copyDelay = 0.3;
    double m_pasteDelay = 0.2;
    int m_ignoredKeys = 0;
    bool m_pastesPartly = false;
    bool m_dropsColour = false;
    bool m_reportsDecomposed = false;
    bool m_refusesRangeWrite = false;
    QMap<QString, AXError> m_failingAttributes;
    int m_copies = 0;
    int m_pastes = 0;
};

}  // namespace vm
