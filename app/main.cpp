#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "Vellumark/pages/AppServices.h"
#include "platform/desktop/DesktopServices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setOrganizationName(QStringLiteral("Vellumark"));

    auto services = vm::AppServices::forProgram(QApplication::arguments(), vm::DesktopServices{});

    // Until the main view lands, the window says only what it is.
    QMainWindow window;
    window.setObjectName(QStringLiteral("workspace"));
    window.setWindowTitle(QStringLiteral("Vellumark"));
    auto* label = new QLabel(QStringLiteral("Vellumark"));
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    QFont font = label->font();
    font.setPointSize(28);
    label->setFont(font);
    window.setCentralWidget(label);
    window.resize(1120, 800);
    window.show();

    return app.exec();
}
