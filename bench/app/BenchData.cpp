// Writes the benchmarks' data where the running program finds it, so the program can be timed
// on exactly what the benchmarks time: the library of 10,000 templates into
// "<data>/Vellumark/TemplateLibrary.json", the rule-book pack with its 45 MB corpus into
// "<pack folder>", ready for "자료팩 가져오기", and the same pack of a later version whose second
// article of the newest edition opens with a paragraph of 300,000 characters into
// "<long-paragraph pack folder>".
//
//   vellumark_bench_data <XDG_DATA_HOME> [<pack folder> [<long-paragraph pack folder>]]
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

#include "bench/doctrinecore/BenchPack.h"
#include "bench/templates/BenchLibrary.h"
#include "Vellumark/templates/TemplateLibraryStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr,
                     "usage: vellumark_bench_data <XDG_DATA_HOME> [<pack folder> [<long-paragraph pack folder>]]\n");
        return 2;
    }
    const QString support = QDir(arguments[1]).filePath(QStringLiteral("Vellumark"));
    if (!QDir().mkpath(support)) return 1;
    vm::TemplateLibraryStore store(vm::TemplateLibraryStore::libraryPath(support),
                                   vm::TemplateLibraryFileAccess::live());
    (void)store.load();
    if (!store.save(vm::bench::tenThousandTemplates(true))) {
        std::fprintf(stderr, "the library was not written\n");
        return 1;
    }
    if (arguments.size() > 2) {
        const QString version = QStringLiteral("2024.1");
        vm::bench::writePack(arguments[2], vm::bench::ruleBook(6650, version), version);
    }
    if (arguments.size() > 3) {
        const QString version = QStringLiteral("2024.2");
        vm::bench::writePack(arguments[3],
                             vm::bench::withLongParagraph(vm::bench::ruleBook(6650, version), 300'000), version);
    }
    return 0;
}
