// The fixed workload every benchmark executable also runs: SHA-256 of 16 MiB through
// QCryptographicHash on one core. Targets in README.md are multiples of its time, so a figure
// reads the same on a slow machine and a fast one.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCryptographicHash>

namespace {

void BM_Reference_Sha256_16MiB(benchmark::State& run) {
    QByteArray data(16 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i) data[i] = char(i * 131 + (i >> 12));
    for (auto _ : run) {
        QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
        benchmark::DoNotOptimize(digest);
    }
    run.SetBytesProcessed(int64_t(run.iterations()) * data.size());
}
BENCHMARK(BM_Reference_Sha256_16MiB)->Unit(benchmark::kMillisecond);

}  // namespace
