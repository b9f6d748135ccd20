/*
 * Wires an in-memory source, library store and citation host into one reader view that fills the
 * widget.
 */
#include "DoctrineDisciplineUI/views/DoctrineDisciplineSyntheticExample.h"

#include <QVBoxLayout>

namespace vm {

DoctrineDisciplineSyntheticExample::DoctrineDisciplineSyntheticExample(
    DoctrineDisciplineView::Environment environment, QWidget* parent)
    : QWidget(parent),
      m_source(DoctrineSyntheticExampleData::dataSource()),
      m_store(std::make_shared<DoctrineSyntheticLibraryStore>()),
      m_host(std::make_shared<SyntheticCitationHost>()) {
    setObjectName(QStringLiteral("doctrine.syntheticExample"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The reader shares ownership of all three objects, while source() and store() give callers
    // the same instances it works on. Its reload generation starts at 0.
    m_reader = new DoctrineDisciplineView(m_source, m_store, m_host, kNotice, 0, std::move(environment));
    layout->addWidget(m_reader);
}

}  // namespace vm
