#pragma once

#include <QPushButton>
#include <QWidget>

namespace vm {

class DoctrineDisciplineView;
class FilePanels;
class LineLimitedLabel;
class PagesDoctrineDisciplineIntegration;
class UrlOpener;

// The window's "교리와 장정" mode: a thin bar that imports a data-pack folder, with a progress
// mark while an import runs and the import's status line, above the reader over the
// integration's data source, library store and Pages citation host. Each successful import
// raises the integration's reload generation, and the reader loads the new pack. An import goes
// on to its end when the mode is left; the integration keeps its status line for the next visit.
class PagesDoctrineDisciplineView : public QWidget {
    Q_OBJECT
public:
    static inline const QString kImport = QStringLiteral("자료팩 가져오기");
    static inline const QString kImportIdentifier = QStringLiteral("doctrine-pack-import");
    static inline const QString kStatusIdentifier = QStringLiteral("doctrine-pack-import-status");
    static inline const QString kReaderIdentifier = QStringLiteral("doctrine-discipline-reader");
    static constexpr int kStatusLines = 2;

    PagesDoctrineDisciplineView(PagesDoctrineDisciplineIntegration& integration, FilePanels* filePanels,
                                UrlOpener* urlOpener, QWidget* parent = nullptr);

    QPushButton* importButton() const { return m_import; }
    QWidget* progress() const { return m_progress; }
    LineLimitedLabel* statusLine() const { return m_status; }
    DoctrineDisciplineView* reader() const { return m_reader; }
    // Whether the folder chooser is open.
    bool isImporterPresented() const { return m_importerPresented; }

private:
    void presentImporter();
    void showImportState();

    PagesDoctrineDisciplineIntegration& m_integration;
    FilePanels* m_filePanels;
    bool m_importerPresented = false;
    QPushButton* m_import;
    QWidget* m_progress;
    LineLimitedLabel* m_status;
    DoctrineDisciplineView* m_reader;
};

}  // namespace vm
