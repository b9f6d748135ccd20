/*
 * Builds the reader's root view over scripted doubles that a test can fill before the load and
 * inspect afterwards. make() creates the view, shown() also puts it on screen and loads it, and
 * settle() runs the work and events that follow an action. Data put in the source or store should
 * be there before shown().
 */
#pragma once

// The reader's root view over scripted contracts in virtual time, for the screen tests.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <memory>

#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderScreen.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderTabScreens.h"
#include "DoctrineDisciplineUI/views/DoctrineReaderViewParts.h"
#include "platform/desktop/UrlOpener.h"
#include "tests/DoctrineDisciplineUI/ReaderTestDoubles.h"
#include "tests/DoctrineDisciplineUI/views/DoctrineViewsTestSupport.h"
#include "tests/support/QtPrinters.h"

namespace vm::test {

using Read = ScriptedDataSource::Read;

class ReaderViewFixture : public ::testing::Test {
public:
    ReaderHarness h;
    RecordingUrlOpener opener;
    std::shared_ptr<ScriptedDataSource> source =
        std::make_shared<ScriptedDataSource>(DoctrineSyntheticExampleData::corpus());
    std::shared_ptr<ScriptedLibraryStore> store = std::make_shared<ScriptedLibraryStore>();
    std::shared_ptr<ScriptedCitationHost> host = std::make_shared<ScriptedCitationHost>();
    // Declared last and so destroyed first, while the harness, the opener it points to and the
    // doubles still exist.
    std::unique_ptr<DoctrineDisciplineView> view;

    DoctrineDisciplineView& make(std::optional<QString> notice = std::nullopt, quint64 generation = 0,
                                 std::optional<QUrl> officialPage = std::nullopt,
                                 std::shared_ptr<DoctrineDataSource> dataSource = nullptr) {
        // Replaces the earlier view but keeps the same store and host, so pointers taken from the
        // old view are no longer valid.
        view = std::make_unique<DoctrineDisciplineView>(
            dataSource ? dataSource : source, store, host, notice, generation,
            DoctrineDisciplineView::Environment{h.environment(), &opener, officialPage});
        view->resize(1000, 720);
        return *view;
    }
    // Shown and loaded: the synthetic corpus opens the 2025 edition at regulation A.
    DoctrineDisciplineModel& shown() {
        if (!view) make();
        view->show();
        settle();
        return view->model();
    }
    void settle() {
        h.settle();
        // Posted Qt events can start new work, so the harness settles once more after them.
        QCoreApplication::sendPostedEvents();
        h.settle();
    }
    static const ContentUnitID& unitA2025() {
        static const ContentUnitID id("synthetic.2025.A.article1");
        return id;
    }
    // The first hit of a search in the shown edition, of one kind when asked.
    SearchResult hitFor(const QString& text, std::optional<SearchMatchKind> kind = std::nullopt) {
        // Needs a view with an edition selected, since the optional is dereferenced; call shown()
        // first.
        const auto hits = source->search(text, *view->model().selectedEditionID(), 50);
        if (hits) {
            for (const SearchResult& hit : *hits) {
                if (!kind || hit.matchLocation.kind == *kind) return hit;
            }
        }
        ADD_FAILURE() << "no hit for " << text.toStdString();
        return {};
    }
};

}  // namespace vm::test
