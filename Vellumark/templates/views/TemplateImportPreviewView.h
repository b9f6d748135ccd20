#pragma once

#include <QButtonGroup>
#include <QColor>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

#include "Vellumark/common/views/VLComponents.h"
#include "Vellumark/templates/TemplateLibraryEditor.h"

namespace vm {

class LazyColumn;
class TemplateLibraryController;
class TemplateLibraryState;

// One of the preview's four counts: its title and value on a faint capsule of its colour.
class ImportSummaryPill : public QWidget {
    Q_OBJECT
public:
    using Tint = std::function<QColor(const QPalette&)>;
    ImportSummaryPill(const QString& title, qsizetype value, Tint tint, const QString& identifier,
                      QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tint m_tint;
};

// What the import does to one folder of the file.
class ImportOutcomeRow : public WorkspaceCard {
    Q_OBJECT
public:
    ImportOutcomeRow(const TemplateImportOutcome& outcome, qsizetype position, QWidget* parent = nullptr);
};

// The import preview: what the chosen file would do to each folder and to the library, the
// conflict policy with the plan made again for another, and the two ways out. It follows the
// pending import as it changes; nothing changes until "이대로 가져오기".
class TemplateImportPreviewView : public QWidget {
    Q_OBJECT
public:
    TemplateImportPreviewView(TemplateLibraryState& state, TemplateLibraryController& controller,
                              QWidget* parent = nullptr);

    QPushButton* policyButton(ImportConflictPolicy policy) const;
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    LazyColumn* outcomeList() const { return m_outcomes; }
    QWidget* notice() const { return m_notice; }
    QWidget* effectLine() const { return m_effect; }

private:
    void refresh();

    TemplateLibraryState& m_state;
    QButtonGroup* m_policies = nullptr;
    QWidget* m_notice = nullptr;
    QWidget* m_summary = nullptr;
    LazyColumn* m_outcomes = nullptr;
    QWidget* m_effectHost = nullptr;
    QWidget* m_effect = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

}  // namespace vm
