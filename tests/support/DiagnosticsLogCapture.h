#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>
#include <cstring>

namespace vm::test {

// Collects what reaches the diagnostics log ("vellumark.diagnostics") while it lives; every other
// message goes on to the handler that was there before. One capture at a time.
class DiagnosticsLogCapture {
public:
    DiagnosticsLogCapture() {
        s_current = this;
        s_previous = qInstallMessageHandler(&handle);
    }
    ~DiagnosticsLogCapture() {
        qInstallMessageHandler(s_previous);
        s_current = nullptr;
    }
    DiagnosticsLogCapture(const DiagnosticsLogCapture&) = delete;
    DiagnosticsLogCapture& operator=(const DiagnosticsLogCapture&) = delete;

    QString text() const {
        QMutexLocker lock(&m_mutex);
        return m_lines.join(QLatin1Char('\n'));
    }
    void clear() {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    // Background work may describe a failure too.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (s_current && context.category && std::strcmp(context.category, "vellumark.diagnostics") == 0) {
            QMutexLocker lock(&s_current->m_mutex);
            s_current->m_lines << message;
            return;
        }
        if (s_previous) s_previous(type, context, message);
    }

    inline static DiagnosticsLogCapture* s_current = nullptr;
    inline static QtMessageHandler s_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

}  // namespace vm::test
