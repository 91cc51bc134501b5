// The serial emulator's mark from the driver's side: taken while the driver writes at the same
// instant, and placed among the driver's bytes in the order the writes were made.
#include "eventloopwait.h"
#include "serialemulator.h"
#include "testenv.h"

#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

class TestSerialEmulator : public QObject
{
    Q_OBJECT

private slots:
    // The terminal takes one write at a time; a mark written while the driver's own write is
    // under way (the driver's question as the operator stops) must still go in, after it.
    void aMarkIsTakenWhileTheDriverWrites()
    {
        SerialEmulator emu;
        const int driver = ::open(emu.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY2(driver >= 0, qPrintable(emu.slavePath()));
        const QByteArray question("COM,1\r\n");
        std::atomic<bool> done{false};
        std::atomic<int> written{0};
        std::thread writer([&] {
            // Bounded, should the marks be slow to go in.
            for (int bursts = 0; !done.load() && bursts < 4000; ++bursts) {
                const QByteArray burst = question.repeated(16);
                if (::write(driver, burst.constData(), size_t(burst.size())) == burst.size())
                    written += 16;
            }
        });
        constexpr int kMarks = 300;
        int taken = 0;
        for (int i = 0; i < kMarks; ++i)
            taken += emu.markFromHost("<mark>") ? 1 : 0;
        done = true;
        writer.join();
        ::close(driver);
        QCOMPARE(taken, kMarks);

        // Every mark lies whole between whole questions, each once.
        const bool all = testenv::waitUntil(
            [&] { return emu.received().size() == written.load() * question.size() + kMarks * 6; }, 10000);
        const QByteArray received = emu.received();
        QVERIFY2(all, qPrintable(QString("%1 bytes").arg(received.size())));
        QByteArray rest = received;
        rest.replace("<mark>", "");
        QCOMPARE(rest, question.repeated(written.load()));
        QCOMPARE(received.count("<mark>"), kMarks);
    }
};

QV_TEST_MAIN_CORE(TestSerialEmulator)
#include "tst_serialemulator.moc"
