#pragma once

#include <QComboBox>
#include <QFuture>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTabWidget>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "DoctrineDisciplineUI/DoctrineDisciplineModel.h"
#include "DoctrineDisciplineUI/views/DoctrineCitationViews.h"
#include "DoctrineDisciplineUI/views/DoctrineContentViews.h"

namespace vm {

class UrlOpener;
class ReaderScreen;
class SearchScreen;
class CompareScreen;
class LibraryScreen;

// The rule-book reader: the one way into it. It owns the reader model for as long as it
// lives, loads it whenever it comes on screen and again for every new reload generation, and
// deactivates it whenever it leaves the screen (hidden, its mode left, its window closed), so a
// waiting reading position is saved and late answers are dropped. It shows the load state (a
// progress mark, the unavailable panel, or the edition picker and text size above the four
// screens), the optional notice band, the model's message and the citation status, and presents
// the citation sheet while the citation flow asks for it.
class DoctrineDisciplineView : public QWidget {
    Q_OBJECT
public:
    // What the reader needs of the program besides its three contracts.
    struct Environment {
        DoctrineReaderEnvironment reader;
        UrlOpener* urlOpener = nullptr;
        // The church body's page of the 2025 edition; without it the panel's link is disabled.
        std::optional<QUrl> officialPage;
    };

    static inline const QString kLoading = QStringLiteral("교리와 장정 자료를 확인하는 중");
    static inline const QString kUnavailableTitle = QStringLiteral("교리와 장정 자료를 열 수 없습니다");
    static inline const QString kRetry = QStringLiteral("자료 상태 다시 확인");
    static inline const QString kOfficialPage = QStringLiteral("공식 2025판 자료 확인");
    static constexpr int kPickerMaximum = 250;
    static constexpr int kSliderMaximum = 130;
    // The text size in tenths of a point, so the slider moves continuously.
    static constexpr int kTextSizeMinimum = 130;
    static constexpr int kTextSizeMaximum = 300;

    DoctrineDisciplineView(std::shared_ptr<DoctrineDataSource> dataSource,
                           std::shared_ptr<DoctrineUserLibraryStore> libraryStore,
                           std::shared_ptr<CitationHostAdapter> host, std::optional<QString> validationNotice,
                           quint64 reloadGeneration, Environment environment, QWidget* parent = nullptr);
    ~DoctrineDisciplineView() override;

    // A new value reloads the model while the view is shown; the same value does nothing.
    void setReloadGeneration(quint64 generation);
    quint64 reloadGeneration() const { return m_reloadGeneration; }

    DoctrineDisciplineModel& model() { return *m_model; }
    QLabel* noticeBand() const { return m_notice; }
    QLabel* messageLine() const { return m_message; }
    DoctrineCitationStatus* citationStatus() const { return m_citationStatus; }
    QStackedWidget* loadStateContent() const { return m_content; }
    QWidget* loadingPage() const { return m_loading; }
    QWidget* unavailablePanel() const { return m_unavailable; }
    QLabel* unavailableDetail() const { return m_unavailableDetail; }
    QPushButton* retryButton() const { return m_retry; }
    QPushButton* officialPageLink() const { return m_officialLink; }
    QWidget* readyPage() const { return m_ready; }
    QComboBox* editionPicker() const { return m_editionPicker; }
    QSlider* textSizeSlider() const { return m_textSize; }
    QTabWidget* tabs() const { return m_tabs; }
    ReaderScreen* readerScreen() const { return m_reader; }
    SearchScreen* searchScreen() const { return m_search; }
    CompareScreen* compareScreen() const { return m_compare; }
    LibraryScreen* libraryScreen() const { return m_library; }
    // The open citation sheet; null while the flow does not present one.
    DoctrineCitationSheet* citationSheet() const { return m_sheet.data(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildUnavailablePanel();
    QWidget* buildReadyPage();
    void startLoad();
    void showLoadState();
    void showMessage();
    void showEditions();
    void showTextSize();
    void showTab();
    void presentSheet();

    std::unique_ptr<DoctrineDisciplineModel> m_model;
    std::optional<QString> m_validationNotice;
    quint64 m_reloadGeneration;
    Environment m_environment;
    QFuture<void> m_loadTask;

    QLabel* m_notice = nullptr;
    QLabel* m_message = nullptr;
    DoctrineCitationStatus* m_citationStatus = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_unavailable = nullptr;
    QLabel* m_unavailableDetail = nullptr;
    QPushButton* m_retry = nullptr;
    QPushButton* m_officialLink = nullptr;
    QWidget* m_ready = nullptr;
    QComboBox* m_editionPicker = nullptr;
    QSlider* m_textSize = nullptr;
    QTabWidget* m_tabs = nullptr;
    ReaderScreen* m_reader = nullptr;
    SearchScreen* m_search = nullptr;
    CompareScreen* m_compare = nullptr;
    LibraryScreen* m_library = nullptr;
    QPointer<DoctrineCitationSheet> m_sheet;
};

}  // namespace vm
