// The toolkit's floor for the start-up benchmark: a minimal Qt Widgets program, started the same
// way as Vellumark, that shows one window with a short list of Korean lines and reports its paints
// as Vellumark does ("frame", then "list <n>", on the descriptor `VELLUMARK_STARTUP_REPORT_FD`
// names). Only Qt is linked.
#include <QApplication>
#include <QListWidget>
#include <QMainWindow>

#include <unistd.h>

namespace {

class PaintReport : public QObject {
public:
    PaintReport(QWidget* list, int descriptor, int rows) : m_descriptor(descriptor), m_rows(rows) {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && m_descriptor >= 0) {
            watched->removeEventFilter(this);
            // On the turn after the paint, once the frame is handed to the display, as Vellumark.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const QByteArray lines = "frame\nlist " + QByteArray::number(m_rows) + '\n';
                    (void)!::write(m_descriptor, lines.constData(), size_t(lines.size()));
                    ::close(m_descriptor);
                    m_descriptor = -1;
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    int m_descriptor;
    int m_rows;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    auto* list = new QListWidget;
    constexpr int kRows = 20;
    for (int i = 0; i < kRows; ++i) list->addItem(QStringLiteral("템플릿 %1 · 주일 예배 순서와 광고").arg(i + 1));
    window.setCentralWidget(list);
    window.resize(1120, 800);
    bool ok = false;
    const int descriptor = qEnvironmentVariableIntValue("VELLUMARK_STARTUP_REPORT_FD", &ok);
    PaintReport report(list->viewport(), ok ? descriptor : -1, kRows);
    window.show();
    return app.exec();
}
