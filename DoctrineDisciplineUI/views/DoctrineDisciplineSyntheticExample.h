#pragma once

#include <QWidget>
#include <memory>

#include "DoctrineDisciplineUI/DoctrineSyntheticExampleData.h"
#include "DoctrineDisciplineUI/views/DoctrineDisciplineView.h"

namespace vm {

// The whole reader over the synthetic corpus, with a library kept in memory only and a
// citation host that previews a fictitious document and refuses every write and copy. Its
// notice says plainly that this is not the rule book and that nothing is written anywhere.
class DoctrineDisciplineSyntheticExample : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNotice = QStringLiteral(
        "합성 검증 예시 · 실제 교리와 장정 원문이 아닙니다. 실제 문서·클립보드에 쓰지 않습니다.");

    explicit DoctrineDisciplineSyntheticExample(DoctrineDisciplineView::Environment environment,
                                                QWidget* parent = nullptr);

    const std::shared_ptr<InMemoryDoctrineDataSource>& source() const { return m_source; }
    const std::shared_ptr<DoctrineSyntheticLibraryStore>& store() const { return m_store; }
    DoctrineDisciplineView* reader() const { return m_reader; }

private:
    std::shared_ptr<InMemoryDoctrineDataSource> m_source;
    std::shared_ptr<DoctrineSyntheticLibraryStore> m_store;
    std::shared_ptr<SyntheticCitationHost> m_host;
    DoctrineDisciplineView* m_reader;
};

}  // namespace vm
