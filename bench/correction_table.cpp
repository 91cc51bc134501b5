// Reading the largest "test3d.cfe" the program accepts (grid size 256: 16.8 million node lines,
// about 453 MB of text) at start-up. Goals: the read takes under 1.5 s; the peak memory growth
// stays under 300 MiB (the table itself, three floats a node, is about 192 MiB, and the reader
// holds only the line it parses); and a node line costs under 1.5 times what parsing its three
// numbers alone costs: std::from_chars over the same bytes already in memory, one number after
// the other, measured in the same run. The parse is what no reader can avoid, and it moves with
// the machine as the reader does, where a bare read of the bytes swings with its memory speed.
//
// The file is written once into a temporary folder before the timing starts. The two are timed
// in turns, a few rounds, and each keeps its fastest round: on a shared machine a round can be
// slowed by whatever else runs, and the turns give both sides the same chances.

#include "colour/lut3d.h"
#include "pattern/correctiontables.h"

#include "ratioreporter.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>

namespace {

constexpr int kSize = correctiontables::kMax3dSize;
constexpr double kTimeGoalMs = 1500;
constexpr double kMemoryGoalMiB = 300; // peak resident growth while reading
constexpr double kRatioGoal = 1.5;     // ours / parse alone, per node line
constexpr int kRounds = 5;
QString g_path;

// A line of /proc/self/status in kB: "VmHWM" (peak resident) or "VmRSS" (resident now).
long statusKb(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    }
    return -1;
}

// Lowers the high-water mark to the current resident size, so a later peak is this read's own.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

bool writeLargestTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk = "LUT " + QByteArray::number(kSize) + '\n';
    char line[64];
    for (int b = 0; b < kSize; ++b) {
        for (int g = 0; g < kSize; ++g) {
            for (int r = 0; r < kSize; ++r) {
                const int n = std::snprintf(line, sizeof line, "%.6f %.6f %.6f\n",
                                            r / 255.0, g / 255.0, b / 255.0);
                chunk.append(line, n);
            }
        }
        if (file.write(chunk) != chunk.size())
            return false;
        chunk.clear();
    }
    return true;
}

double g_tableMiB = 0;
double g_peakGrowthMiB = 0;

void readLargestTable(benchmark::State& state)
{
    for (auto _ : state) {
        resetPeak();
        const long before = statusKb("VmRSS");
        std::unique_ptr<PackedLut3d> lut;
        const correctiontables::ReadError e = correctiontables::read3d(g_path, &lut);
        if (!e.error.isEmpty() || !lut) {
            state.SkipWithError(qPrintable(e.error));
            break;
        }
        // The largest growth of any round is reported.
        g_peakGrowthMiB = qMax(g_peakGrowthMiB, (statusKb("VmHWM") - before) / 1024.0);
        g_tableMiB = (statusKb("VmRSS") - before) / 1024.0;
        benchmark::DoNotOptimize(lut->nodes());
    }
    state.SetItemsProcessed(state.iterations() * qint64(kSize) * kSize * kSize);
}

// The parse alone: the file's bytes are read into memory before the timing starts, and the
// timed pass converts the three numbers of every node line with std::from_chars, stepping over
// the one separator after each, and nothing else (the file is ours, so it holds no other blanks).
void parseAlone(benchmark::State& state)
{
    QFile file(g_path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot open the table");
        return;
    }
    const QByteArray text = file.readAll();
    const char* const end = text.constData() + text.size();
    const char* const nodes = text.constData() + text.indexOf('\n') + 1;
    const qint64 lines = qint64(kSize) * kSize * kSize;
    for (auto _ : state) {
        const char* p = nodes;
        double sum = 0;
        for (qint64 k = 0; k < lines * 3; ++k) {
            double v = 0;
            const std::from_chars_result r = std::from_chars(p, end, v);
            if (r.ec != std::errc()) {
                state.SkipWithError("a number does not parse");
                break;
            }
            sum += v;
            p = r.ptr + 1;
        }
        if (p != end)
            state.SkipWithError("the parse did not end with the file");
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    g_path = dir.filePath("test3d.cfe");
    std::printf("writing the largest table (N = %d) ...\n", kSize);
    if (!writeLargestTable(g_path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(g_path));
        return 1;
    }
    std::printf("file: %.0f MB\n", QFile(g_path).size() / 1e6);

    for (int round = 0; round < kRounds; ++round) {
        for (auto* timed : {benchmark::RegisterBenchmark("readLargestTable", readLargestTable),
                            benchmark::RegisterBenchmark("parseAlone", parseAlone)})
            timed->Iterations(1)->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(double(kSize) * kSize * kSize);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    reporter.printRatio("test3d.cfe", "readLargestTable/iterations:1", "parseAlone/iterations:1",
                        "parse alone", "node line");
    const double ours = reporter.nsPerItem("readLargestTable/iterations:1");
    const double parse = reporter.nsPerItem("parseAlone/iterations:1");
    const double ms = ours * kSize * kSize * kSize / 1e6;
    const auto verdict = [](bool met) { return met ? "met" : "NOT met"; };
    std::printf("reading the largest test3d.cfe: %.0f ms (goal < %.0f ms): %s\n", ms, kTimeGoalMs,
                verdict(ms < kTimeGoalMs));
    std::printf("peak memory growth %.0f MiB for a table that occupies %.0f MiB (goal < %.0f MiB): "
                "%s\n",
                g_peakGrowthMiB, g_tableMiB, kMemoryGoalMiB,
                verdict(g_tableMiB > 0 && g_peakGrowthMiB < kMemoryGoalMiB));
    std::printf("ours / parse alone per node line %.2f (goal < %.1f): %s\n", ours / parse, kRatioGoal,
                verdict(ours / parse < kRatioGoal));
    return 0;
}
