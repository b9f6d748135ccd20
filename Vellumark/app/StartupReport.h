#pragma once

#include <QObject>
#include <memory>

class QCoreApplication;

namespace vm {

// Tells a program that started this one when the start has reached the screen, so that the
// start can be timed from outside as a person sees it: "frame" once the workspace window's first
// frame is painted, and "list <n>" once the frame with the first template card of the list is,
// with the n templates the list holds. Only with `VELLUMARK_STARTUP_REPORT_FD` naming a descriptor open
// for writing (the benchmarks set it); it is closed after the list's line. Without the variable
// nothing is watched, and a person's run is unchanged.
class StartupReport : public QObject {
public:
    static inline const char* const kVariable = "VELLUMARK_STARTUP_REPORT_FD";

    // Watches the application's paints when the variable is set; nothing otherwise.
    static std::unique_ptr<StartupReport> fromEnvironment(QCoreApplication& application);
    ~StartupReport() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StartupReport(QCoreApplication& application, int descriptor);
    void write(const QByteArray& line);

    QCoreApplication& m_application;
    int m_descriptor;
    bool m_framed = false;
};

}  // namespace vm
