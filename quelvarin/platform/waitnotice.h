#pragma once
// Notices of long waits for an instrument. A wait between runs can take minutes (the answer a
// stopped reading still owes, a silent instrument), and a busy pointer alone looks like a hang:
// a wait that has lasted kWaitNoticeAfterMs says in the window what it waits for, for how long at
// most, and that Esc ends it, until it is over.
//
// Where it shows: in the window the operator looks at while the command runs. While the front
// window (setWaitNoticeFront: the pattern window of a run, kept above every other window) is up,
// that is a strip over its bottom edge, away from the middle where the instrument looks; a
// worker's wait that ends there takes the strip away before its command goes out, so that the
// colour the instrument then measures is the patch's alone. Otherwise it is the modal dialog that
// holds the command (the sensor calibration, the Options dialog), where the line takes room of
// its own at the top, above the dialog's controls, or else the place the main window named
// (setWaitNoticePlace), where the line takes room of its own under the place in the layout that
// holds it. The line covers no control. It is a child widget of that window, transparent for the
// mouse: never a window of its own, which the input refusal of the GUI thread's waits would take
// for a window shown during the wait.
//
// A notice may be made on any thread (a worker's wait for the instrument shows in the main
// window). The GUI thread's own waits make theirs from the operation's description
// (platform::GuiThreadBusy in eventwait.h). Once the oldest notice alive has lived
// kWaitNoticeAfterMs, the line tells the wait of the notice that tells the most
// (InstrumentWaitNotice::Kind), the earliest made of those that tell as much: a wait's notice
// stands for the shorter waits inside it. It goes on telling that wait while it lasts, unless a
// notice that tells more comes; when it is over, the line tells the next wait at once. Between
// two waits of one operation of the GUI thread (the steps of a connect) the line stays a moment
// for the next, telling the wait that ended, so that it does not come and go while the operation
// goes on; it goes when the operation ends, or when the operation tells the operator something of
// its own (a box, its failure as a rule), since no wait follows then. So what the line names is
// the wait going on, and its "at most" is the longest that wait, the line's moment after it
// counted in, can still last.

#include <QString>
#include <QtGlobal>

class QWidget;

namespace platform {

// How long a wait lasts before its notice shows: a quick exchange shows none.
inline constexpr int kWaitNoticeAfterMs = 2000;
// How long the line, between two waits of one operation of the GUI thread, goes on telling the
// wait that ended before it goes: the next step of a connect has its own wait a moment later, and
// a line that came and went between the steps would flicker.
inline constexpr int kWaitLineHoldMs = 300;

// While one lives, the program waits for an instrument: `what` says for what (a short translated
// phrase that follows "Waiting for"), `boundMs` the longest the wait may take from now.
class InstrumentWaitNotice
{
public:
    // What a notice says, most telling first: what a particular wait waits for (the answer a
    // reading owes, the end of a stopped reading), that the instrument's reply is awaited, or only
    // which operation waits (a connect). A notice alive meanwhile that tells more outranks one
    // that tells less, however they nest.
    enum class Kind { Particular, Reply, Operation };
    InstrumentWaitNotice(const QString& what, int boundMs, Kind kind = Kind::Particular);
    // A wait that is another once `boundMs` have passed: from then on it waits for `thenWhat`,
    // `thenBoundMs` at most (a connect waits for the end of a stopped reading for as long as its
    // answer may come, then for the instrument's reply to its question).
    InstrumentWaitNotice(const QString& what, int boundMs, Kind kind, const QString& thenWhat, int thenBoundMs);
    ~InstrumentWaitNotice();
    InstrumentWaitNotice(const InstrumentWaitNotice&) = delete;
    InstrumentWaitNotice& operator=(const InstrumentWaitNotice&) = delete;

private:
    quint64 m_id = 0;
};

// The text a notice shows: what it waits for, the whole seconds it may still take (at least one),
// and how to end it.
QString waitNoticeText(const QString& what, qint64 remainingMs);

// GUI thread. Where notices show while no dialog holds the command: under `place`, a widget of
// the program's main window (null: nowhere), in the layout that holds it (over its bottom when no
// box layout does). The main window names the area above its bottom bar, so that the Stop button
// stays in sight.
void setWaitNoticePlace(QWidget* place);

// GUI thread. The window that, while it is shown and not minimised, stands in front of the others
// (null: none): every notice and outcome shows over its bottom edge while it is up.
void setWaitNoticeFront(QWidget* window);

// GUI thread: the operation of the GUI thread under way has ended (eventwait.cpp tells it): a line
// held for its next wait goes.
void waitNoticeOperationEnded();

// GUI thread: the operation under way tells the operator something of its own (a box, as a rule
// its failure): no wait follows the one that ended, and the line held for one goes now, before it.
void waitNoticeOperationTells();

// GUI thread. Tells the operator, where a notice shows, what became of an operation the operator
// stopped that reports nothing otherwise (a setting left as it was). It stays kOutcomeShownMs, or
// until a notice takes its place or its window closes.
void showOperationOutcome(const QString& text);
inline constexpr int kOutcomeShownMs = 8000;

// The object name of the line that shows a notice or an outcome, a child of the window it is in.
inline constexpr char kWaitNoticeName[] = "quelvarin_waitNotice";

} // namespace platform
