#pragma once

#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineAsync.h"
#include "DoctrineDisciplineUI/DoctrineCitationFlow.h"
#include "DoctrineDisciplineUI/DoctrineReaderValues.h"
#include "doctrinecore/DoctrineDataSources.h"
#include "doctrinecore/ReaderLibraryState.h"

namespace vm {

// All state of the rule-book reader and its operations over a data source, a library store
// and a citation host. Main thread only.
//
// Each asynchronous operation returns the future of its task; cancelling it cancels the task,
// which drops its results at its next check. Request counters decide which late results still
// count: a newer load, edition selection, navigation, search or comparison makes the older one's
// results void, and so does `deactivate()`.
//
// Signals: one per field or per group of fields that change together, sent only when a value
// changes and at most once per main-queue turn step (changes made in one step are announced
// together at its end). `readerContentChanged` alone means the text blocks must be rebuilt: it
// covers the open unit, its highlight and the content generation handed to the blocks. Saving
// the library and recording reading positions never send it.
class DoctrineDisciplineModel final : public QObject {
    Q_OBJECT
public:
    static inline const QString kReadFailed = QStringLiteral("자료 또는 보관함을 읽지 못했습니다. 다시 시도하세요.");
    static inline const QString kSaveFailed =
        QStringLiteral("보관함 변경을 저장하지 못했습니다. 앱을 닫기 전에 다시 확인하세요.");
    static inline const QString kEditionFailed = QStringLiteral("선택한 판본을 열지 못했습니다.");
    static inline const QString kSearchFailed = QStringLiteral("검색하지 못했습니다. 다시 시도하세요.");
    static inline const QString kComparisonFailed = QStringLiteral("두 판본의 비교 자료를 읽지 못했습니다.");
    static inline const QString kUnitFailed = QStringLiteral("원문을 열지 못했습니다. 다시 선택하세요.");
    static inline const QString kUnitNotFound = QStringLiteral("이 위치의 원문을 찾지 못했습니다.");
    static inline const QString kExcludedReason = QStringLiteral("텍스트 인용에 포함되지 않음");

    static constexpr qint64 kSearchLimit = 300;
    // Comparison rows come a page at a time: the first page is small, so the first row shows at
    // once, and the count follows as the rest come.
    static constexpr qsizetype kFirstComparisonPage = 8;
    static constexpr qsizetype kComparisonPage = 256;
    static constexpr qsizetype kRecentLimit = 30;
    static constexpr double kPositionSaveDelay = 0.2;  // seconds after the last report
    static constexpr double kDefaultTextSize = 17;

    DoctrineDisciplineModel(std::shared_ptr<DoctrineDataSource> dataSource,
                            std::shared_ptr<DoctrineUserLibraryStore> libraryStore,
                            std::shared_ptr<CitationHostAdapter> host, DoctrineReaderEnvironment environment,
                            QObject* parent = nullptr);
    ~DoctrineDisciplineModel() override;

    // ---- Observable state --------------------------------------------------------------------
    const QList<Edition>& editions() const { return m_editions; }  // newest first
    const QList<Regulation>& regulations() const { return m_regulations; }
    const QList<TableOfContentsEntry>& toc() const { return m_toc; }
    const std::optional<ContentUnit>& currentUnit() const { return m_currentUnit; }
    const QList<SearchResult>& searchResults() const { return m_searchResults; }
    const QList<DoctrineComparisonResult>& comparisons() const { return m_comparisons; }
    const DoctrineDataLoadState& loadState() const { return m_loadState; }
    const std::optional<EditionID>& selectedEditionID() const { return m_selectedEditionID; }
    const DoctrineUserLibraryState& library() const { return m_library; }
    const QHash<ContentUnitID, QString>& libraryTitles() const { return m_libraryTitles; }
    const std::optional<SearchResult>& highlight() const { return m_highlight; }
    const std::optional<DoctrineReaderScrollRequest>& readerScrollRequest() const { return m_readerScrollRequest; }
    qint64 readerContentGeneration() const { return m_readerContentGeneration; }
    const std::optional<QString>& message() const { return m_message; }
    bool isSearching() const { return m_isSearching; }
    bool isComparing() const { return m_isComparing; }

    // Settable by the screens; storing one starts nothing.
    DoctrineReaderTab tab() const { return m_tab; }
    const QString& query() const { return m_query; }
    double textSize() const { return m_textSize; }
    const std::optional<ContentBlockID>& selectedCitationBlockID() const { return m_selectedCitationBlockID; }
    const std::optional<EditionID>& comparisonFrom() const { return m_comparisonFrom; }
    const std::optional<EditionID>& comparisonTo() const { return m_comparisonTo; }
    const std::optional<ComparisonChange>& changeFilter() const { return m_changeFilter; }
    qint64 comparisonIndex() const { return m_comparisonIndex; }
    void setTab(DoctrineReaderTab tab);
    void setQuery(const QString& query);
    void setTextSize(double size);
    void setSelectedCitationBlockID(const std::optional<ContentBlockID>& blockID);
    void setComparisonFrom(const std::optional<EditionID>& edition);
    void setComparisonTo(const std::optional<EditionID>& edition);
    void setChangeFilter(const std::optional<ComparisonChange>& filter);
    void setComparisonIndex(qint64 index);

    const std::shared_ptr<DoctrineDataSource>& dataSource() const { return m_dataSource; }
    DoctrineCitationFlow& citation() { return *m_citation; }
    bool isActive() const { return m_active; }

    // ---- Lifecycle and loading ---------------------------------------------------------------
    // Activates the model and loads editions and library, then shows the default edition.
    QFuture<void> load();
    // Saves a waiting reading position and voids every running operation's results.
    void deactivate();
    QFuture<void> selectEdition(const EditionID& edition, bool restoreLastRead);

    // ---- Search and comparison ---------------------------------------------------------------
    // The query was edited: old results go at once.
    void queryChanged();
    QFuture<void> search();
    // Stores the rows page by page as the data source makes them; `isComparing` holds until the
    // last page is in.
    QFuture<void> loadComparisons();
    // The comparisons with a change, of the chosen kind when a filter is set.
    QList<DoctrineComparisonResult> filteredComparisons() const;

    // ---- Navigation, scrolling and reading positions -----------------------------------------
    // Opens a unit; without a match it returns to the unit's stored reading position.
    QFuture<void> open(const ContentUnitID& unitID, const std::optional<SearchResult>& match);
    QFuture<void> open(const ContentUnitID& unitID, const std::optional<SearchResult>& match,
                       const std::optional<DoctrineLastReadPosition>& restoredPosition);
    // The scroll request being carried out, during which position reports are ignored.
    const std::optional<qint64>& programmaticScrollGeneration() const { return m_programmaticScrollGeneration; }
    // The screen is about to scroll for this request.
    void scrollWillApply(qint64 generation);
    void completeProgrammaticScroll(qint64 generation);
    // The user interrupted a request; one not yet begun is withdrawn.
    void scrollInterrupted(qint64 generation);
    // A text block's first attempt failed; the programmatic window closes.
    void scrollAttemptFailed(qint64 generation);
    void recordVisibleTextPosition(const DoctrineVisibleTextPosition& position);
    // Stores the waiting position as its edition's last-read position when it is valid and new.
    void persistPendingReaderPosition();
    // The stored position as far as it still fits the unit.
    static std::optional<DoctrineLastReadPosition> normalized(const std::optional<DoctrineLastReadPosition>& position,
                                                              const ContentUnit& unit);

    // ---- Library -----------------------------------------------------------------------------
    void toggleBookmark(const ContentUnit& unit);
    void removeBookmark(const BookmarkID& id);
    // Ends when the position timer and every library save have ended.
    QFuture<void> waitForPersistence();

    // ---- Citation ----------------------------------------------------------------------------
    // The open unit, or its selected block, as a citation; nothing without citable text.
    std::optional<CitationPayload> citationPayload() const;
    QFuture<void> prepareCitation(const std::optional<ContentBlockID>& blockID);

Q_SIGNALS:
    void editionsChanged();
    void selectedEditionIDChanged();
    // The regulations and table of contents of the selected edition.
    void contentsChanged();
    void readerContentChanged();
    void readerScrollRequestChanged();
    // The results and whether a search runs.
    void searchResultsChanged();
    // The results and whether a comparison loads.
    void comparisonsChanged();
    void loadStateChanged();
    void libraryChanged();
    void libraryTitlesChanged();
    void messageChanged();
    void tabChanged();
    void queryTextChanged();
    void textSizeChanged();
    void selectedCitationBlockIDChanged();
    // The two editions, the change filter and the index of the compare screen.
    void comparisonSelectionChanged();
    // Any field of the citation flow.
    void citationChanged();

private:
    enum Change : quint32 {
        EditionsChange = 1u << 0,
        SelectedEditionChange = 1u << 1,
        ContentsChange = 1u << 2,
        ReaderContentChange = 1u << 3,
        ScrollRequestChange = 1u << 4,
        SearchResultsChange = 1u << 5,
        ComparisonsChange = 1u << 6,
        LoadStateChange = 1u << 7,
        LibraryChange = 1u << 8,
        LibraryTitlesChange = 1u << 9,
        MessageChange = 1u << 10,
        TabChange = 1u << 11,
        QueryChange = 1u << 12,
        TextSizeChange = 1u << 13,
        CitationBlockChange = 1u << 14,
        ComparisonSelectionChange = 1u << 15,
        CitationChange = 1u << 16,
    };
    // Holds the change signals of one step until it ends.
    class Batch {
    public:
        explicit Batch(DoctrineDisciplineModel* model);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        QPointer<DoctrineDisciplineModel> m_model;
    };
    friend class Batch;
    void changed(quint32 change);
    // Stores the value and announces the change, unless it is equal to the stored one.
    template <class T>
    void assign(T& field, T value, quint32 change);
    void emitChanges();

    using Done = std::function<void()>;
    // Data-source reads run on the work queue; their answers come back on a later main-queue turn.
    template <class T>
    QFuture<T> startQuery(std::function<T(DoctrineDataSource&)> read);
    template <class T>
    void awaitQuery(QFuture<T> future, std::function<void(T)> next);
    template <class T>
    void query(std::function<T(DoctrineDataSource&)> read, std::function<void(T)> next);

    void loadIn(const DoctrineTask& task);
    void finishLoad(const DoctrineTask& task, QList<Edition> editions, std::optional<DoctrineUserLibraryState> stored);
    bool isCurrentLoad(const DoctrineTask& task, qint64 request) const;
    void loadLibraryStateAfterPendingSaves(
        qint64 request, const DoctrineTask& task,
        std::function<void(Result<std::optional<DoctrineUserLibraryState>>)> done);
    void readStoredLibrary(qint64 request, const DoctrineTask& task, qint64 mutation, qint64 save,
                           std::function<void(Result<std::optional<DoctrineUserLibraryState>>)> done);
    void resolveLibraryTitles(Done done);
    void resolveLibraryTitle(QList<ContentUnitID> ids, qsizetype index, qint64 lifecycle, Done done);
    void loadComparisonPage(const DoctrineTask& task, qint64 generation, const EditionID& from, const EditionID& to,
                            qsizetype first);
    void selectEditionIn(const EditionID& edition, bool restoreLastRead, const DoctrineTask& task, Done done);
    void openByID(const ContentUnitID& unitID, const std::optional<SearchResult>& match, const DoctrineTask& task,
                  Done done);
    void openIn(const ContentUnitID& unitID, const std::optional<SearchResult>& match,
                const std::optional<DoctrineLastReadPosition>& restoredPosition, const DoctrineTask& task, Done done);
    void show(const ContentUnitID& unitID, const ContentUnit& unit, const std::optional<SearchResult>& match,
              const std::optional<DoctrineLastReadPosition>& restoredPosition);
    void requestScroll(const std::optional<QString>& target,
                       const std::optional<ContentBlockID>& rawTextBlock,
                       std::optional<qint64> originalUTF16Offset, bool showsBlockStart);
    void cancelPositionTimer();
    void changeLibrary(DoctrineUserLibraryState state);
    void persist();
    double now() const;

    void setEditions(QList<Edition> editions);
    void setRegulations(QList<Regulation> regulations);
    void setToc(QList<TableOfContentsEntry> toc);
    void setCurrentUnit(std::optional<ContentUnit> unit);
    void setHighlight(std::optional<SearchResult> highlight);
    void setReaderScrollRequest(std::optional<DoctrineReaderScrollRequest> request);
    void raiseReaderContentGeneration();
    void setSearchResults(QList<SearchResult> results);
    void setIsSearching(bool searching);
    void setComparisons(QList<DoctrineComparisonResult> comparisons);
    void appendComparisons(const QList<DoctrineComparisonResult>& comparisons);
    // Lets the rows go and voids a comparison on its way; whether there was either.
    bool dropComparisons();
    void setIsComparing(bool comparing);
    void setLoadState(DoctrineDataLoadState state);
    void setSelectedEditionID(std::optional<EditionID> edition);
    void setLibrary(DoctrineUserLibraryState library);
    void setLibraryTitle(const ContentUnitID& unitID, const QString& title);
    void setMessage(std::optional<QString> message);

    std::shared_ptr<DoctrineDataSource> m_dataSource;
    std::shared_ptr<DoctrineUserLibraryStore> m_libraryStore;
    DoctrineCitationFlow* m_citation;
    MainQueue& m_queue;
    const Clock& m_clock;
    std::shared_ptr<DoctrineWorkQueue> m_work;

    QList<Edition> m_editions;
    QList<Regulation> m_regulations;
    QList<TableOfContentsEntry> m_toc;
    std::optional<ContentUnit> m_currentUnit;
    QList<SearchResult> m_searchResults;
    QList<DoctrineComparisonResult> m_comparisons;
    DoctrineDataLoadState m_loadState;
    std::optional<EditionID> m_selectedEditionID;
    DoctrineUserLibraryState m_library;
    QHash<ContentUnitID, QString> m_libraryTitles;
    std::optional<SearchResult> m_highlight;
    std::optional<DoctrineReaderScrollRequest> m_readerScrollRequest;
    qint64 m_readerContentGeneration = 0;
    std::optional<QString> m_message;
    bool m_isSearching = false;
    bool m_isComparing = false;
    DoctrineReaderTab m_tab = DoctrineReaderTab::reader;
    QString m_query;
    double m_textSize = kDefaultTextSize;
    std::optional<ContentBlockID> m_selectedCitationBlockID;
    std::optional<EditionID> m_comparisonFrom;
    std::optional<EditionID> m_comparisonTo;
    std::optional<ComparisonChange> m_changeFilter;
    qint64 m_comparisonIndex = 0;

    qint64 m_lifecycle = 0;
    qint64 m_editionGeneration = 0;
    qint64 m_navigationGeneration = 0;
    qint64 m_searchGeneration = 0;
    qint64 m_comparisonGeneration = 0;
    qint64 m_libraryMutationGeneration = 0;
    qint64 m_librarySaveGeneration = 0;
    qint64 m_readerRequestGeneration = 0;
    qint64 m_readerPositionGeneration = 0;
    bool m_active = false;
    // The latest library save; it yields whether it succeeded. Never cleared once set.
    std::optional<DoctrineOutcome<bool>> m_saveTask;
    // The delayed save of the reading position: its own cancellation flag and its end.
    struct PositionTimer {
        std::shared_ptr<bool> cancelled = std::make_shared<bool>(false);
        DoctrineOutcome<bool> ended;
    };
    std::optional<PositionTimer> m_readerPositionTask;
    std::optional<DoctrineVisibleTextPosition> m_pendingReaderPosition;
    std::optional<qint64> m_programmaticScrollGeneration;

    int m_batchDepth = 0;
    quint32 m_pendingChanges = 0;
};

}  // namespace vm
