#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include "Vellumark/ai/KeychainStore.h"
#include "Vellumark/app/common/LegacyNameMigration.h"
#include "Vellumark/pages/AppServices.h"
#include "platform/desktop/Keychain.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumark"));
    QApplication::setOrganizationName(QStringLiteral("Vellumark"));

    auto services = vm::AppServices::forProgram(QApplication::arguments());

    // What the earlier product left behind is carried over before any window reads the stores.
    if (!services->environment->isTesting()) {
        const auto context = vm::ProcessContext::current(QApplication::arguments());
        vm::SecretServiceKeychain keychain;
        const auto access = vm::KeychainAccess::live(*services->environment, keychain);
        vm::LegacyNameMigration::run(
            *services->environment, *services->preferences, {context.configHome, context.dataHome},
            [&](const QString& legacyService) {
                return vm::KeychainStore::migrateLegacyService(legacyService, access);
            });
    }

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
