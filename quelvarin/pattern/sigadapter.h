#pragma once
// SigAdapter: the single place through which the measurement engine shows a test colour. It owns
// the local pattern window and the pattern-generator client, chooses between them by the setting
// measure/sigtype (0 window, 1 generator), and passes every colour through the correction chain
// (matrix, three 1-D curves from "test1d.cfe", a 3-D table from "test3d.cfe") before it scales it
// to the output's full scale.
//
// The adapter, its window and its client live on the GUI thread. The engine's worker thread
// reaches chgPattenColor through a blocking queued connection; startPattern() and stopPattern()
// may be called from any thread and run on the GUI thread while the caller waits.

#include <QObject>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

class PackedLut3d;
class PatternTcp;
class PatternWindow;

class SigAdapter : public QObject
{
    Q_OBJECT

public:
    // No parent. Creates the window and the client, then loads "test3d.cfe" and "test1d.cfe"
    // from the working directory (a missing or damaged file is logged and its stage skipped).
    SigAdapter();
    ~SigAdapter() override;

    // Opens the output before a sequence. Window: full scale 255, shows it above the other
    // windows (as showPattern does; a window already shown is left as it is), true. Generator:
    // sends INI (false at once when not connected), waits 2000 ms processing events, takes the
    // announced maximum as full scale; true when it is non-zero. A stop ends the wait: false.
    // After a stopped INI wait, the next INI goes out only once the stopped one's 2000 ms have
    // passed (a stop ends that wait too), so that its late reply is not taken for the new one's.
    bool startPattern();
    // Closes the output after a sequence: hides the window, or sends EXT to the generator.
    void stopPattern();
    // Shows the window (stay-on-top) when the local output is chosen.
    void showPattern();

    // Whether the output opened for the run can be read now (GUI thread). The generator's always
    // can; the window only when it is shown, not minimised, and the window system has put it on
    // the screen (a window restored a moment ago may not be there yet) and drawn what it was
    // sent.
    enum class OutputSight { Shown, NotYetShown, Minimised, Closed };
    OutputSight outputSight() const;
    // Brings the window of the run's output back after the operator minimised it (GUI thread):
    // restored as it was before (maximised or full screen stay so) and raised above the other
    // windows, without taking the keyboard. Nothing for a hidden window or the generator.
    void bringWindowBack();
    // How often the run's window has left the screen since the adapter was made (hidden,
    // minimised, or no longer exposed by the window system; never by the program's own hide);
    // read on any thread. A reading during which it changed was not all of the pattern.
    quint64 timesOffTheScreen() const { return m_timesOffTheScreen.load(); }
    // How the window left the screen the last time it did (Minimised, however the window system
    // told it; Closed: hidden otherwise; NotYetShown: no longer exposed, as "show desktop" does);
    // Shown while it never left. Read on any thread.
    OutputSight lastDeparture() const { return OutputSight(m_lastDeparture.load()); }

    // The engine's stop check: true once the operator has asked the run under way to stop. The
    // generator's waits (the INI wait, a colour's acknowledgement) ask it every 50 ms and end
    // when it answers true; a colour whose wait was stopped raises no tcpErrorOccured. Asked on
    // the GUI thread. Empty: only the waits' own ends end them.
    void setStopCheck(std::function<bool()> check);

    static void setSigType(int type); // writes measure/sigtype
    static int levelCount();          // fullScale + 1

    // Levels of the colour last sent, after correction and before scaling (0 until the first).
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    PatternWindow* window = nullptr; // owned
    PatternTcp* tcp = nullptr;       // owned
    int mode = 0;                    // MeasureMode of the colour last requested

    // Module state (one adapter per program).
    static int sigType;   // output chosen at the last read of measure/sigtype
    static int fullScale; // largest output level
    static constexpr int kMaxCurveSize = 1024;
    static std::array<int, kMaxCurveSize> curveR;
    static std::array<int, kMaxCurveSize> curveG;
    static std::array<int, kMaxCurveSize> curveB;
    static int curveSize;       // entries in use; 0 = no 1-D stage
    static double colorMatrix[3][3];
    static PackedLut3d* patternLut; // null = no 3-D stage
    static int lutSize;

public slots:
    // Corrects one colour (levels 0..1) and shows it, or sends it and waits for the generator's
    // acknowledgement (up to 101 polls 50 ms apart, about 5 s, until a stop). `percent` is the
    // sequence's progress.
    void chgPattenColor(double r, double g, double b, int mode, int percent);

signals:
    // The generator did not take or did not acknowledge a colour.
    void tcpErrorOccured();

private:
    void loadCorrectionTables();
    // Shows the window, kept above the other windows.
    void showWindowOnTop();
    // Takes the window out of the minimised state.
    void restoreIfMinimized();
    bool stopRequested() const;
    // How the wait for a colour's acknowledgement ended.
    enum class WaitEnd { Acknowledged, TimedOut, Stopped };
    // Polls the client's state every 50 ms (processing events), 101 times, ending early at a stop.
    WaitEnd waitForAcknowledgement();

    std::function<bool()> m_stopCheck;
    // Whether `event`, to the window or its native window, tells that the window left the screen.
    bool leavesTheScreen(QObject* watched, QEvent* event) const;

    std::atomic<quint64> m_timesOffTheScreen{0};
    std::atomic<int> m_lastDeparture{int(OutputSight::Shown)};
    bool m_hidingWindow = false; // the program hides the window itself (GUI thread)
    bool m_unmapped = false;     // the window system took the shown window off the screen

protected:
    // Counts the window's departures from the screen while it is the output, from the widget's
    // events and from its native window's.
    bool eventFilter(QObject* watched, QEvent* event) override;
};
