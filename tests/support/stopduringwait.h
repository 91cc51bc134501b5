#pragma once
// An operator who stops while a driver waits for its instrument: the stop check a test hands to
// the driver (CSensor::setStopCheck) turns true a moment after the instrument on the serial
// emulator has been sent a given command a given number of times, so that the stop falls inside
// the wait for that command's answer. msSinceStop() then tells how long the driver took to give
// up.
//
//   StopDuringWait stop(emu, "XYZ\r\n", 1);
//   sensor.setStopCheck(stop.check());        // or, through the engine:
//   StopDuringWait stop(emu, "XYZ\r\n", 3, 200, [m] { m->stopMeasure(); });
//   sensor.GetColor();
//   QVERIFY(stop.msSinceStop() < 2500);
//
// Declare it before the driver: the check must stay callable for the driver's life.

#include "serialemulator.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class StopDuringWait
{
public:
    // Stops `afterMs` after the `count`-th `command` reached the emulator; gives up watching after
    // kWatchMs, so that a test whose driver never sends it does not hang. `onStop`, when given, is
    // called then on the watching thread (the engine's stop request, say).
    StopDuringWait(const SerialEmulator& emu, const QByteArray& command, int count, int afterMs = 200,
                   std::function<void()> onStop = {})
        : m_stop(std::make_shared<std::atomic<bool>>(false))
    {
        m_watcher = std::thread([this, &emu, command, count, afterMs, onStop] {
            QElapsedTimer watching;
            watching.start();
            while (!m_quit.load() && emu.count(command) < count) {
                if (watching.elapsed() > kWatchMs)
                    return;
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            }
            // Timed by the clock, not by counting sleeps: on a busy machine each sleep lasts longer
            // than asked, and a hundred of them could put the stop after the answer it was to
            // fall before.
            QElapsedTimer sinceArrived;
            sinceArrived.start();
            while (sinceArrived.elapsed() < afterMs && !m_quit.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
            if (m_quit.load())
                return;
            m_sinceStop.start();
            m_stopped.store(true);
            m_stop->store(true);
            if (onStop)
                onStop();
        });
    }

    ~StopDuringWait()
    {
        m_quit.store(true);
        m_watcher.join();
    }

    StopDuringWait(const StopDuringWait&) = delete;
    StopDuringWait& operator=(const StopDuringWait&) = delete;

    std::function<bool()> check() const
    {
        const std::shared_ptr<std::atomic<bool>> stop = m_stop;
        return [stop] { return stop->load(); };
    }

    // Lets the driver go on as after a stopped run that is followed by another.
    void clear() { m_stop->store(false); }

    bool stopped() const { return m_stopped.load(); }
    // Milliseconds since the stop turned true; -1 when it has not.
    qint64 msSinceStop() const { return m_stopped.load() ? m_sinceStop.elapsed() : -1; }

private:
    static constexpr int kPollMs = 5;
    static constexpr int kWatchMs = 30000;

    std::shared_ptr<std::atomic<bool>> m_stop;
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_quit{false};
    QElapsedTimer m_sinceStop;
    std::thread m_watcher;
};
