// The run's pattern window minimised or closed by the operator during a run. The instrument reads
// whatever is in front of it: no reading is taken while the window is not on the screen. A
// minimised window is brought back and the patch delay runs again once it is shown, so that the
// stored readings are the patches'; a window that cannot be shown ends the run, which says why
// and stores no reading of that patch. The minimise and the close come as the window system
// delivers them, through the native window. Waits pass on a virtual clock.

#include "generatorreplywait.h"
#include "measure/measure.h"
#include "measure/measurethread.h"
#include "measurerecorder.h"
#include "messagerecorder.h"
#include "pattern/patterntcp.h"
#include "pattern/patternwindow.h"
#include "patterngeneratoremulator.h"
#include "pattern/sigadapter.h"
#include "platform/guithread.h"
#include "platform/settings.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QCloseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <QtTest/qtestspontaneevent.h>

#include <cmath>
#include <memory>

namespace {

const QString kClosedText = QStringLiteral(
    "The pattern window was closed during the measurement, so the sensor could not read the test "
    "colour. The measurement was ended.");
const QString kMinimisedText = QStringLiteral(
    "The pattern window was minimised during the measurement and could not be shown again, so the "
    "sensor could not read the test colour. The measurement was ended.");
const QString kLeftTheScreenText = QStringLiteral(
    "The pattern window left the screen during the measurement and could not be shown again, so the "
    "sensor could not read the test colour. The measurement was ended.");

// The patch delay of every row: long enough, on the virtual clock, to tell a reading taken after
// it from one taken before it.
constexpr int kWarmMs = 800;

// What the operator (or the window system) does to the window before one patch is read.
enum class Upset {
    Minimise,              // minimised; the window manager gives it back when asked
    MinimiseFromMaximised, // a maximised window minimised: it comes back maximised
    MinimiseForGood,       // minimised, and the window manager minimises it again whenever it is restored
    MinimiseForGoodThenStop, // as above, and the operator stops the run while it waits
    MinimiseAsX11,         // minimised as X11 tells it (a change of state, then an unmap); mapped again when restored
    MinimiseAsX11ForGood,  // as above, but the window manager never maps it again: restored, it stays off the screen
    Close,                 // closed with the title bar's close button
    UnmapForGood,          // unmapped ("show desktop"), and the operator does not show it again
};

// How the window stood when the instrument took one reading.
struct Sight
{
    bool onScreen = false;
    Qt::WindowStates states;
    qint64 atMs = 0; // virtual time of the reading
};

// The window system has unmapped the window (GUI thread): the offscreen platform keeps calling it
// exposed, the screen would not show it.
bool unmappedByTheWindowSystem = false;

bool onScreen(const PatternWindow* window)
{
    const QWindow* handle = window->windowHandle();
    return window->isVisible() && !window->isMinimized() && handle && handle->isExposed()
        && !handle->windowStates().testFlag(Qt::WindowMinimized) && !unmappedByTheWindowSystem;
}

// Takes the window off the screen as "show desktop" does: the window system unmaps it, which it
// tells the native window as an exposure of nothing, with no change of state; the widget stays
// visible.
void unmapAsTheWindowSystemDoes(PatternWindow* window)
{
    unmappedByTheWindowSystem = true;
    QExposeEvent unmapped{QRegion()};
    QSpontaneKeyEvent::setSpontaneous(&unmapped);
    QCoreApplication::instance()->notify(window->windowHandle(), &unmapped);
}

// Puts the unmapped window back on the screen, as leaving "show desktop" does.
void mapAgainAsTheWindowSystemDoes(PatternWindow* window)
{
    unmappedByTheWindowSystem = false;
    QExposeEvent mapped{QRegion(QRect(QPoint(), window->size()))};
    QSpontaneKeyEvent::setSpontaneous(&mapped);
    QCoreApplication::instance()->notify(window->windowHandle(), &mapped);
}

// How a minimise reaches the program: as a change of state only (as the offscreen platform tells
// it), or, as on X11, with an unmap of the window too, after the change or before it.
enum class Unmap { No, AfterTheState, BeforeTheState };

// Sets the native window's state as the window system reports a change the operator made, and
// waits until the widget has been told.
bool minimiseAsTheWindowSystemDoes(PatternWindow* window, Qt::WindowStates kept, Unmap unmap = Unmap::No)
{
    if (unmap == Unmap::BeforeTheState)
        unmapAsTheWindowSystemDoes(window);
    window->windowHandle()->setWindowStates(kept | Qt::WindowMinimized);
    const bool told = QTest::qWaitFor([window] { return window->isMinimized(); }, 5000);
    if (unmap == Unmap::AfterTheState)
        unmapAsTheWindowSystemDoes(window);
    return told;
}

// How the window leaves the screen during a reading.
enum class Departure {
    Minimise, // minimised by the window system; brought back by the program
    Unmap,    // unmapped ("show desktop"); the operator shows it again a moment later
};

// A window manager that will not have the window shown: every restore is answered by a minimise.
// It also notes the virtual time of the latest restore.
class WindowManager : public QObject
{
public:
    WindowManager(PatternWindow* window, const VirtualClock& clock)
        : m_window(window), m_clock(clock)
    {
        window->installEventFilter(this);
    }
    bool keepsMinimised = false;
    // From now on a window unmapped by its minimise is not mapped again when restored: the window
    // system tells of no exposure (the offscreen platform's own is not passed on).
    void neverMapsAgain()
    {
        m_mapsWhenRestoring = false;
        m_window->windowHandle()->installEventFilter(this);
    }
    qint64 restoredAtMs() const
    {
        QMutexLocker lock(&m_mutex);
        return m_restoredAtMs;
    }
    int restores() const
    {
        QMutexLocker lock(&m_mutex);
        return m_restores;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_mapsWhenRestoring && unmappedByTheWindowSystem && watched == m_window->windowHandle()
            && event->type() == QEvent::Expose && !static_cast<QExposeEvent*>(event)->region().isEmpty())
            return true;
        if (watched == m_window && event->type() == QEvent::WindowStateChange) {
            const auto* change = static_cast<QWindowStateChangeEvent*>(event);
            if (change->oldState().testFlag(Qt::WindowMinimized) && !m_window->isMinimized()) {
                {
                    QMutexLocker lock(&m_mutex);
                    m_restoredAtMs = m_clock.elapsed();
                    ++m_restores;
                }
                if (unmappedByTheWindowSystem && m_mapsWhenRestoring && !keepsMinimised)
                    QTimer::singleShot(0, m_window, [this] { mapAgainAsTheWindowSystemDoes(m_window); });
                if (keepsMinimised) {
                    QTimer::singleShot(0, m_window, [this] {
                        m_window->windowHandle()->setWindowStates(m_window->windowHandle()->windowStates()
                                                                  | Qt::WindowMinimized);
                    });
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    PatternWindow* m_window;
    const VirtualClock& m_clock;
    bool m_mapsWhenRestoring = true;
    mutable QMutex m_mutex;
    qint64 m_restoredAtMs = -1;
    int m_restores = 0;
};

Measure::ResultList listOf(int mode)
{
    switch (mode) {
    case MeasureGray: return Measure::GrayResults;
    case MeasureGamut: return Measure::GamutResults;
    default: return Measure::FreeResults;
    }
}

} // namespace

Q_DECLARE_METATYPE(Upset)
Q_DECLARE_METATYPE(Departure)
Q_DECLARE_METATYPE(SigAdapter::OutputSight)

class TestMinimisedPattern : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theReadingWaitsForTheWindow_data();
    void theReadingWaitsForTheWindow();
    void aReadingDuringWhichTheWindowLeftIsTakenAgain_data();
    void aReadingDuringWhichTheWindowLeftIsTakenAgain();
    void aRunOnTheGeneratorLeavesTheWindowAlone();
    void departuresAreTheWindowSystems_data();
    void departuresAreTheWindowSystems();

private:
    std::unique_ptr<MeasureThread> m_thread;
    std::unique_ptr<MeasureRecorder> m_rec;
    ZeroDelaySensor* m_sensor = nullptr;
};

void TestMinimisedPattern::init()
{
    unmappedByTheWindowSystem = false;
    testenv::clearSettings();
    platform::writeSetting("measure", "warmtime", kWarmMs);
    platform::writeSetting("measure", "steps", 3);
    Measure::setClosePatternAfterRun(true);
    m_thread = std::make_unique<MeasureThread>();
    m_rec = std::make_unique<MeasureRecorder>(m_thread.get());
    m_sensor = openZeroDelaySensor(m_thread->measure());
    QVERIFY(m_sensor);
}

void TestMinimisedPattern::cleanup()
{
    m_thread.reset();
    m_rec.reset();
    m_sensor = nullptr;
    Measure::setClosePatternAfterRun(true);
}

void TestMinimisedPattern::theReadingWaitsForTheWindow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Upset>("upset");
    QTest::addColumn<int>("patch"); // the patch (from 1) whose reading the upset comes before
    QTest::addColumn<QString>("error"); // empty: the run goes on
    QTest::addColumn<bool>("stopped");

    // Gray scale of 3 steps: white, then 0, 1/3, 2/3, 1. Gamut: seven patches.
    QTest::newRow("gray scale, minimised before patch 2")
        << int(MeasureGray) << Upset::Minimise << 2 << QString() << false;
    QTest::newRow("gray scale, minimised before the first patch")
        << int(MeasureGray) << Upset::Minimise << 1 << QString() << false;
    QTest::newRow("gamut, minimised before patch 5")
        << int(MeasureGamut) << Upset::Minimise << 5 << QString() << false;
    QTest::newRow("gamut, minimised from maximised: read maximised")
        << int(MeasureGamut) << Upset::MinimiseFromMaximised << 3 << QString() << false;
    QTest::newRow("free measurement, minimised before reading 2")
        << int(MeasureFree) << Upset::Minimise << 2 << QString() << true;
    QTest::newRow("gray scale, kept minimised before patch 3: the run ends and says why")
        << int(MeasureGray) << Upset::MinimiseForGood << 3 << kMinimisedText << true;
    QTest::newRow("gamut, kept minimised before patch 2: the run ends and says why")
        << int(MeasureGamut) << Upset::MinimiseForGood << 2 << kMinimisedText << true;
    QTest::newRow("gray scale, minimised as X11 tells it before patch 2")
        << int(MeasureGray) << Upset::MinimiseAsX11 << 2 << QString() << false;
    QTest::newRow("gray scale, minimised as X11 tells it, restored but never mapped again: the run ends and says why")
        << int(MeasureGray) << Upset::MinimiseAsX11ForGood << 2 << kMinimisedText << true;
    QTest::newRow("gray scale, unmapped before patch 2 and not shown again: the run ends and says why")
        << int(MeasureGray) << Upset::UnmapForGood << 2 << kLeftTheScreenText << true;
    QTest::newRow("gray scale, stopped while the window is kept minimised")
        << int(MeasureGray) << Upset::MinimiseForGoodThenStop << 2 << QString() << true;
    QTest::newRow("gray scale, closed before patch 2: the run ends and says why")
        << int(MeasureGray) << Upset::Close << 2 << kClosedText << true;
    QTest::newRow("free measurement, closed before reading 3")
        << int(MeasureFree) << Upset::Close << 3 << kClosedText << true;
}

void TestMinimisedPattern::theReadingWaitsForTheWindow()
{
    QFETCH(int, mode);
    QFETCH(Upset, upset);
    QFETCH(int, patch);
    QFETCH(QString, error);
    QFETCH(bool, stopped);

    VirtualClock clock(1);
    SigAdapter* adapter = m_thread->sigAdapter();
    PatternWindow* pattern = adapter->window;
    WindowManager manager(pattern, clock);
    const bool maximised = upset == Upset::MinimiseFromMaximised;
    const bool goesOn = error.isEmpty() && upset != Upset::MinimiseForGoodThenStop;
    // Free measurement reads until it is stopped: two readings after the upset's.
    const int freeReadings = patch + 2;

    // The instrument sees the patch only when the window is on the screen; otherwise it reads
    // the desktop behind it, (7, 7, 7).
    QMutex sightsMutex;
    QList<Sight> sights;
    m_sensor->answer = [&](int) {
        Sight sight;
        CColor seen(7, 7, 7);
        platform::runOnGuiThread([&] {
            sight.onScreen = onScreen(pattern);
            sight.states = pattern->windowState();
            if (sight.onScreen)
                seen = CColor(pattern->red, pattern->green, pattern->blue);
        });
        sight.atMs = clock.elapsed();
        QMutexLocker lock(&sightsMutex);
        sights << sight;
        return seen;
    };

    bool upsetDone = false;
    const auto upsetWindow = [&] {
        if (maximised) {
            pattern->setWindowState(Qt::WindowMaximized);
            QVERIFY(QTest::qWaitFor([&] { return pattern->windowHandle()->isExposed(); }, 5000));
        }
        if (upset == Upset::Close) {
            // The title bar's close button: the window system asks the native window to close.
            QCloseEvent close;
            QCoreApplication::sendEvent(pattern->windowHandle(), &close);
            QVERIFY(!pattern->isVisible());
        } else if (upset == Upset::UnmapForGood) {
            unmapAsTheWindowSystemDoes(pattern);
        } else {
            const bool asX11 = upset == Upset::MinimiseAsX11 || upset == Upset::MinimiseAsX11ForGood;
            QVERIFY(minimiseAsTheWindowSystemDoes(pattern, maximised ? Qt::WindowMaximized : Qt::WindowNoState,
                                                  asX11 ? Unmap::AfterTheState : Unmap::No));
        }
        if (upset == Upset::MinimiseAsX11ForGood)
            manager.neverMapsAgain();
        manager.keepsMinimised = upset == Upset::MinimiseForGood || upset == Upset::MinimiseForGoodThenStop;
        if (upset == Upset::MinimiseForGoodThenStop) {
            MeasureThread* thread = m_thread.get();
            clock.schedule(clock.elapsed() + kWarmMs + 1000, [thread] { thread->stopMeasure(); });
        }
        upsetDone = true;
    };
    if (mode == MeasureFree) {
        // One pattern for the whole run: the upset comes at the end of the reading before it,
        // still inside its call (the only moment between two readings a test can reach). That
        // reading saw the window leave and is no result: it is taken again, or, when the window
        // cannot come back, not stored.
        MeasureThread* thread = m_thread.get();
        m_sensor->onReading = [&, thread](int n) {
            if (n == patch - 1)
                platform::runOnGuiThread(upsetWindow);
            if (n == freeReadings + 1)
                thread->stopMeasure();
        };
        if (patch == 1)
            m_rec->onPatch = [&](int) { upsetWindow(); };
    } else {
        m_rec->onPatch = [&](int number) {
            if (number == patch)
                upsetWindow();
        };
    }

    QVERIFY(m_rec->runAndWait(mode));

    QVERIFY(upsetDone);
    // No reading was taken while the window was off the screen.
    for (int i = 0; i < sights.size(); ++i) {
        QVERIFY2(sights[i].onScreen, qPrintable(QString("reading %1").arg(i + 1)));
        QCOMPARE(sights[i].states, maximised && i + 1 >= patch ? Qt::WindowStates(Qt::WindowMaximized)
                                                              : Qt::WindowStates(Qt::WindowNoState));
    }
    const int patchCount = m_rec->patches.size();
    const int readings = goesOn ? (mode == MeasureFree ? freeReadings + 1 : patchCount) : patch - 1;
    QCOMPARE(sights.size(), readings);
    QCOMPARE(m_sensor->readings(), readings);

    // The stored readings are the patches'.
    const QList<CColor> stored = m_thread->measure()->results(listOf(mode));
    QCOMPARE(stored.size(), mode == MeasureFree ? readings - 1 : readings);
    for (int i = 0; i < stored.size(); ++i) {
        const ShownPatch& shown = m_rec->patches[mode == MeasureFree ? 0 : i];
        const QString where = QString("reading %1").arg(i + 1);
        QVERIFY2(qFuzzyCompare(stored[i][0] + 1, std::lround(shown.r * 255) + 1.0), qPrintable(where));
        QVERIFY2(qFuzzyCompare(stored[i][1] + 1, std::lround(shown.g * 255) + 1.0), qPrintable(where));
        QVERIFY2(qFuzzyCompare(stored[i][2] + 1, std::lround(shown.b * 255) + 1.0), qPrintable(where));
    }

    // A window brought back is read only once the patch delay has passed again since.
    if (upset != Upset::Close && upset != Upset::UnmapForGood) {
        QVERIFY(manager.restores() >= 1);
        if (goesOn) {
            QVERIFY(manager.restoredAtMs() >= 0);
            QVERIFY2(sights[patch - 1].atMs - manager.restoredAtMs() >= kWarmMs,
                     qPrintable(QString("read %1 ms after the window came back")
                                    .arg(sights[patch - 1].atMs - manager.restoredAtMs())));
        }
    }

    QCOMPARE(m_rec->errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(m_rec->stopped, stopped ? 1 : 0);
    QCOMPARE(m_rec->finished, goesOn && mode != MeasureFree ? 1 : 0);
    // The output is closed at the end, as after any run; a window brought back is hidden
    // restored, so that the next run finds it as it was.
    QVERIFY(!pattern->isVisible());
    if (upset != Upset::MinimiseForGood && upset != Upset::MinimiseForGoodThenStop)
        QVERIFY(!pattern->isMinimized());
}

void TestMinimisedPattern::aReadingDuringWhichTheWindowLeftIsTakenAgain_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<Departure>("departure");
    QTest::addColumn<int>("reading"); // the reading (from 1) during which the window leaves
    QTest::addColumn<int>("times");   // during how many tries of it in a row
    QTest::addColumn<QString>("error");

    QTest::newRow("gray scale, minimised during reading 2")
        << int(MeasureGray) << Departure::Minimise << 2 << 1 << QString();
    QTest::newRow("gamut, minimised during the first reading")
        << int(MeasureGamut) << Departure::Minimise << 1 << 1 << QString();
    QTest::newRow("free measurement, minimised during reading 2")
        << int(MeasureFree) << Departure::Minimise << 2 << 1 << QString();
    QTest::newRow("gray scale, minimised during every try of reading 3: the run ends and says why")
        << int(MeasureGray) << Departure::Minimise << 3 << 100 << kMinimisedText;
    QTest::newRow("gray scale, unmapped by show desktop during reading 3")
        << int(MeasureGray) << Departure::Unmap << 3 << 1 << QString();
    QTest::newRow("gamut, unmapped during the first reading")
        << int(MeasureGamut) << Departure::Unmap << 1 << 1 << QString();
    QTest::newRow("free measurement, unmapped during reading 2")
        << int(MeasureFree) << Departure::Unmap << 2 << 1 << QString();
    QTest::newRow("gray scale, unmapped during every try of reading 2: the run ends and says why")
        << int(MeasureGray) << Departure::Unmap << 2 << 100 << kLeftTheScreenText;
}

void TestMinimisedPattern::aReadingDuringWhichTheWindowLeftIsTakenAgain()
{
    // The window is on the screen when the reading starts, and leaves it before the instrument
    // has done: what it read is partly the desktop. That reading is no patch's; it is taken again
    // once the window is back and the patch delay has passed.
    QFETCH(int, mode);
    QFETCH(Departure, departure);
    QFETCH(int, reading);
    QFETCH(int, times);
    QFETCH(QString, error);

    VirtualClock clock(1);
    PatternWindow* pattern = m_thread->sigAdapter()->window;
    WindowManager manager(pattern, clock);
    const int freeReadings = reading + 1;
    MeasureThread* thread = m_thread.get();
    // The unmapped window is shown again by the operator a moment later (virtual time).
    constexpr int kUnmappedForMs = 300;
    QMutex backMutex;
    qint64 mappedAgainAtMs = -1;

    int tries = 0;
    QList<qint64> readAtMs;
    m_sensor->answer = [&](int n) {
        // The reading that the window's departure spoils is the `reading`-th of a patch, then
        // each try of it again.
        const bool spoiled = n >= reading && n < reading + times;
        CColor seen(7, 7, 7);
        platform::runOnGuiThread([&] {
            if (onScreen(pattern) && !spoiled)
                seen = CColor(pattern->red, pattern->green, pattern->blue);
            if (spoiled && departure == Departure::Minimise)
                QVERIFY(minimiseAsTheWindowSystemDoes(pattern, Qt::WindowNoState));
            if (spoiled && departure == Departure::Unmap) {
                unmapAsTheWindowSystemDoes(pattern);
                QVERIFY(pattern->isVisible() && !pattern->isMinimized());
            }
        });
        if (spoiled && departure == Departure::Unmap) {
            clock.schedule(clock.elapsed() + kUnmappedForMs, [&] {
                platform::runOnGuiThread([&] { mapAgainAsTheWindowSystemDoes(pattern); });
                QMutexLocker lock(&backMutex);
                mappedAgainAtMs = clock.elapsed();
            });
        }
        readAtMs << clock.elapsed();
        if (spoiled)
            ++tries;
        if (mode == MeasureFree && n - tries == freeReadings)
            thread->stopMeasure();
        return seen;
    };

    QVERIFY(m_rec->runAndWait(mode));

    const QList<CColor> stored = m_thread->measure()->results(listOf(mode));
    QCOMPARE(m_rec->errors, error.isEmpty() ? QStringList() : QStringList{error});
    if (!error.isEmpty()) {
        // Nothing of the spoiled patch is stored; the readings before it are.
        QCOMPARE(stored.size(), reading - 1);
        QVERIFY(tries >= 2);
    } else {
        QCOMPARE(tries, times);
        const int expected = mode == MeasureFree ? freeReadings : m_rec->patches.size();
        QCOMPARE(stored.size(), expected);
        // The try again came the patch delay after the window was back.
        qint64 backAtMs = -1;
        if (departure == Departure::Minimise) {
            QVERIFY(manager.restores() >= 1);
            backAtMs = manager.restoredAtMs();
        } else {
            QMutexLocker lock(&backMutex);
            backAtMs = mappedAgainAtMs;
        }
        QVERIFY(backAtMs >= 0);
        QVERIFY2(readAtMs[reading] - backAtMs >= kWarmMs,
                 qPrintable(QString("read %1 ms after the window came back").arg(readAtMs[reading] - backAtMs)));
    }
    // Every reading stored is its patch's, never the desktop's.
    for (int i = 0; i < stored.size(); ++i) {
        const ShownPatch& shown = m_rec->patches[mode == MeasureFree ? 0 : i];
        const QString where = QString("reading %1").arg(i + 1);
        QVERIFY2(qFuzzyCompare(stored[i][0] + 1, std::lround(shown.r * 255) + 1.0), qPrintable(where));
        QVERIFY2(qFuzzyCompare(stored[i][1] + 1, std::lround(shown.g * 255) + 1.0), qPrintable(where));
        QVERIFY2(qFuzzyCompare(stored[i][2] + 1, std::lround(shown.b * 255) + 1.0), qPrintable(where));
    }
}

void TestMinimisedPattern::aRunOnTheGeneratorLeavesTheWindowAlone()
{
    // The colours go to the generator: the local window, minimised, is none of the run's business.
    MessageRecorder boxes; // answers the client's connection notice
    PatternGeneratorEmulator emulator;
    QVERIFY(emulator.listen());
    platform::writeSetting("measure", "ipadd", "127.0.0.1");
    platform::writeSetting("measure", "tcpport", int(emulator.port()));
    SigAdapter::setSigType(1);
    PatternTcp* tcp = m_thread->sigAdapter()->tcp;
    tcp->connectToServer();
    QVERIFY(QTest::qWaitFor([&] { return tcp->isConnected() && emulator.hasClient(); }, 10000));
    VirtualClock clock(1);
    GeneratorReplyWait replies(tcp, emulator);
    PatternWindow* pattern = m_thread->sigAdapter()->window;
    pattern->show();
    QVERIFY(QTest::qWaitForWindowExposed(pattern));
    QVERIFY(minimiseAsTheWindowSystemDoes(pattern, Qt::WindowNoState));
    WindowManager manager(pattern, clock);

    QVERIFY(m_rec->runAndWait(MeasureGamut));

    QCOMPARE(m_rec->events, (QStringList{"started", "finished"}));
    QCOMPARE(m_thread->measure()->gamutList().size(), 7);
    QCOMPARE(emulator.requests().size(), 7);
    QCOMPARE(manager.restores(), 0);
    QVERIFY(pattern->isMinimized());
}

void TestMinimisedPattern::departuresAreTheWindowSystems_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("departure");
    QTest::addColumn<SigAdapter::OutputSight>("how"); // what the run's end would be told of it

    using Sight = SigAdapter::OutputSight;
    QTest::newRow("the program hides it at a run's end") << "program's hide" << false << Sight::Shown;
    QTest::newRow("the operator closes it") << "close" << true << Sight::Closed;
    QTest::newRow("the window system minimises it") << "minimise" << true << Sight::Minimised;
    QTest::newRow("X11 minimises it: its state, then an unmap") << "minimise, then unmap" << true << Sight::Minimised;
    QTest::newRow("X11 minimises it: an unmap, then its state") << "unmap, then minimise" << true << Sight::Minimised;
    QTest::newRow("show desktop unmaps it") << "unmap" << true << Sight::NotYetShown;
}

void TestMinimisedPattern::departuresAreTheWindowSystems()
{
    // A reading is taken again when the window left the screen while the instrument read; the
    // program's own hide of the window at a run's end (or at a change of output) is none.
    QFETCH(QString, what);
    QFETCH(bool, departure);
    QFETCH(SigAdapter::OutputSight, how);

    SigAdapter* adapter = m_thread->sigAdapter();
    PatternWindow* pattern = adapter->window;
    adapter->showPattern();
    QVERIFY(QTest::qWaitForWindowExposed(pattern));
    const quint64 before = adapter->timesOffTheScreen();

    if (what == "program's hide") {
        adapter->stopPattern();
    } else if (what == "close") {
        QCloseEvent close;
        QCoreApplication::sendEvent(pattern->windowHandle(), &close);
    } else if (what == "minimise") {
        QVERIFY(minimiseAsTheWindowSystemDoes(pattern, Qt::WindowNoState));
    } else if (what == "minimise, then unmap") {
        QVERIFY(minimiseAsTheWindowSystemDoes(pattern, Qt::WindowNoState, Unmap::AfterTheState));
    } else if (what == "unmap, then minimise") {
        QVERIFY(minimiseAsTheWindowSystemDoes(pattern, Qt::WindowNoState, Unmap::BeforeTheState));
    } else {
        unmapAsTheWindowSystemDoes(pattern);
    }
    // Whatever the window system says of it afterwards (a hidden window is exposed no more) has
    // come.
    QTest::qWait(100);

    QCOMPARE(adapter->timesOffTheScreen() != before, departure);
    QCOMPARE(int(adapter->lastDeparture()), int(how));
    adapter->stopPattern();
}

QV_TEST_MAIN_WIDGETS(TestMinimisedPattern)
#include "tst_minimisedpattern.moc"
