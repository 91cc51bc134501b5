// What a serial instrument's reading costs on the line when the instrument answers at once. A
// command that expects an answer now goes out through sendCommand(), which first discards what
// waits unread (and, only after a failed exchange, waits for a late answer). The reference is the
// bare write() the drivers used before: same command, same reply, same pseudo-terminal with an
// instrument at its far end that answers every command at once. The goal: an answering
// instrument takes no longer per reading than with the bare write (ratio under 1.10; the rest is
// the pseudo-terminal's and the scheduler's noise). The table times each path on its own; the
// verdict line takes the two in turns, which keeps a load elsewhere from favouring either.

#include "platform/serialline.h"

#include "ratioreporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A K-10's measurement exchange: four bytes out, fifteen back.
const QByteArray kCommand("\rN5\r");
const QByteArray kReply("A  0.500 10.000 ", 15);
constexpr int kReadingsPerPass = 50;
constexpr int kReplyWaitMs = 1000;
constexpr double kGoalRatio = 1.10;

// The far end of a pseudo-terminal that answers each whole command with one reply at once.
class AnsweringInstrument
{
public:
    AnsweringInstrument()
    {
        termios raw{};
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, m_name, &raw, nullptr) != 0) {
            std::perror("openpty");
            std::exit(1);
        }
        m_thread = std::thread([this] { serve(); });
    }
    ~AnsweringInstrument()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_slave);
        ::close(m_master);
    }
    QString path() const { return QString::fromLocal8Bit(m_name); }

private:
    void serve()
    {
        QByteArray pending;
        char buf[256];
        while (!m_stop) {
            pollfd p{m_master, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                continue;
            pending.append(buf, int(n));
            while (pending.size() >= kCommand.size()) {
                pending.remove(0, kCommand.size());
                ssize_t off = 0;
                while (off < kReply.size()) {
                    const ssize_t w = ::write(m_master, kReply.constData() + off, size_t(kReply.size() - off));
                    if (w < 0 && errno != EAGAIN && errno != EINTR)
                        return;
                    if (w > 0)
                        off += w;
                }
            }
        }
    }

    int m_master = -1;
    int m_slave = -1;
    char m_name[256] = {};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

template <typename Send>
void readings(benchmark::State& state, Send send)
{
    AnsweringInstrument instrument;
    platform::SerialLine line;
    line.setPortName(instrument.path());
    if (!line.open()) {
        state.SkipWithError("the pseudo-terminal did not open");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kReadingsPerPass; ++i) {
            if (send(line) != kCommand.size() || line.read(kReply.size(), kReplyWaitMs) != kReply) {
                state.SkipWithError("the instrument's reply did not come whole");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kReadingsPerPass);
}

void BM_SendCommand(benchmark::State& state)
{
    readings(state, [](platform::SerialLine& line) { return line.sendCommand(kCommand); });
}
BENCHMARK(BM_SendCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

void BM_BareWrite(benchmark::State& state)
{
    readings(state, [](platform::SerialLine& line) { return line.write(kCommand); });
}
BENCHMARK(BM_BareWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

struct Interleaved
{
    bool ok = false;
    double oursNs = 0;
    double bareNs = 0;
};

constexpr int kTurns = 200;

Interleaved interleavedReadings()
{
    AnsweringInstrument instrument;
    platform::SerialLine line;
    line.setPortName(instrument.path());
    Interleaved result;
    if (!line.open())
        return result;
    qint64 ours = 0;
    qint64 bare = 0;
    QElapsedTimer clock;
    for (int turn = 0; turn < kTurns; ++turn) {
        for (const bool useOurs : {true, false}) {
            clock.start();
            for (int i = 0; i < kReadingsPerPass; ++i) {
                const qint64 sent = useOurs ? line.sendCommand(kCommand) : line.write(kCommand);
                if (sent != kCommand.size() || line.read(kReply.size(), kReplyWaitMs) != kReply)
                    return result;
            }
            (useOurs ? ours : bare) += clock.nsecsElapsed();
        }
    }
    result.ok = true;
    result.oursNs = double(ours) / (kTurns * kReadingsPerPass);
    result.bareNs = double(bare) / (kTurns * kReadingsPerPass);
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(kReadingsPerPass);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Names as Google Benchmark reports them, with the options of their registration.
    reporter.printRatio("serial reading (K-10 exchange)", "BM_SendCommand/min_time:1.000/real_time",
                        "BM_BareWrite/min_time:1.000/real_time", "bare write", "reading");
    // The verdict comes from the two paths taken in turns on one line, so that a load elsewhere on
    // the machine weighs on both alike.
    const Interleaved turns = interleavedReadings();
    if (turns.ok) {
        const double ratio = turns.oursNs / turns.bareNs;
        std::printf("serial reading, taken in turns: sendCommand %.3f ms, bare write %.3f ms per reading, "
                    "ratio %.2f (goal < %.2f): %s\n",
                    turns.oursNs / 1e6, turns.bareNs / 1e6, ratio, kGoalRatio, ratio < kGoalRatio ? "met" : "NOT met");
    } else {
        std::printf("serial reading, taken in turns: the instrument's reply did not come whole: NOT met\n");
    }
    benchmark::Shutdown();
    return 0;
}
