#include "platform/waitnotice.h"

#include "platform/eventwait.h"
#include "platform/guithread.h"
#include "platform/windowsystem.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QSemaphore>
#include <QTimer>

#include <atomic>
#include <memory>


namespace platform {
namespace {

// How often the shown notice is brought up to date (its seconds left), and how soon after
// kWaitNoticeAfterMs one shows.
constexpr int kRefreshMs = 200;

const char kNoticeStyle[] = "QLabel{background-color:#3c3c3c;color:#ffffff;padding:4px 10px;}";

// How long a worker whose wait ends lets the GUI thread take the line off the front window
// before its command goes out. The GUI thread takes it at once unless it is itself held up; a
// held-up GUI thread only costs the command this much.
constexpr int kFrontLineGoneWithinMs = 300;

struct Notice
{
    quint64 id = 0;
    QString what;
    QElapsedTimer since;
    QDeadlineTimer deadline;
    int rank = 0; // InstrumentWaitNotice::Kind: the lower, the more it tells
    // What the wait is once `deadline` has passed, and until when (none: `thenWhat` empty).
    QString thenWhat;
    QDeadlineTimer thenDeadline;
};

// What a notice tells now, and until when.
struct Telling
{
    QString what;
    QDeadlineTimer until;
};

Telling tellingOf(const Notice& n)
{
    if (!n.thenWhat.isEmpty() && n.deadline.hasExpired())
        return {n.thenWhat, n.thenDeadline};
    return {n.what, n.deadline};
}

QMutex noticesMutex;
quint64 lastNoticeId = 0;
// The line shows in the front window (set on the GUI thread, read by a worker whose wait ends).
std::atomic<bool> lineInFront{false};

QList<Notice>& livingNotices()
{
    static QList<Notice> notices;
    return notices;
}

// The QBoxLayout, in `layout` or nested in it, that holds `widget` itself, and where.
QBoxLayout* boxHolding(QLayout* layout, QWidget* widget, int* index)
{
    if (!layout)
        return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) {
            auto* box = qobject_cast<QBoxLayout*>(layout);
            if (box)
                *index = i;
            return box;
        }
        if (QBoxLayout* inner = boxHolding(item->layout(), widget, index))
            return inner;
    }
    return nullptr;
}

// The line in the window, on the GUI thread.
class NoticeLine : public QObject
{
public:
    NoticeLine()
    {
        m_tick.setInterval(kRefreshMs);
        connect(&m_tick, &QTimer::timeout, this, [this] { refresh(); });
    }

    void setPlace(QWidget* place)
    {
        m_place = place;
        refresh();
    }

    void setFront(QWidget* window)
    {
        m_front = window;
        refresh();
    }

    void showOutcome(const QString& text)
    {
        m_outcome = text;
        m_outcomeUntil = QDeadlineTimer(kOutcomeShownMs);
        m_outcomePlaced = false;
        // What became of the wait takes the place of the wait.
        m_toldId = 0;
        // In the window of the command that ended, chosen now: not one that comes later.
        hide();
        refresh();
    }

    // `mayHold` false: the operation tells something of its own now, and no wait follows the one
    // that ended: a line held for a next wait goes.
    void refresh(bool mayHold = true)
    {
        QString text;
        bool noticesAlive = false;
        // Between the waits of an operation of the GUI thread the line holds what it told: the
        // operation's next wait comes a moment later. Its figure counts the hold in, so that it
        // stays true for as long as the line may show it. Not once the operator stopped the
        // operation (no wait follows), and not in the front window: a run's command goes out once
        // the line has left the colour.
        const bool holds = mayHold && guiOperationUnderWay() && !operatorStopRequested() && !frontUp();
        {
            QMutexLocker lock(&noticesMutex);
            const QList<Notice>& notices = livingNotices();
            noticesAlive = !notices.isEmpty();
            // The most telling notice, the earliest made of those that tell as much: a wait's
            // notice stands for the waits inside it (a connect's wait for the end of a stopped
            // reading, for the answers it owes on the way). And the one the line tells now.
            const Notice* best = nullptr;
            const Notice* told = nullptr;
            bool lasted = false;
            for (const Notice& n : notices) {
                lasted = lasted || n.since.elapsed() >= kWaitNoticeAfterMs;
                if (!best || n.rank < best->rank)
                    best = &n;
                if (n.id == m_toldId)
                    told = &n;
            }
            const Notice* tell = nullptr;
            bool held = false;
            if (told) {
                // It goes on telling its wait while it lasts, unless a wait that tells more began.
                tell = best->rank < told->rank ? best : told;
            } else if (m_toldId != 0) {
                // Its wait is over. One that tells as much takes its place at once; otherwise the
                // line holds it a moment for the operation's next wait.
                if (!m_toldEnded.isValid())
                    m_toldEnded.start();
                if (best && best->rank <= m_toldRank)
                    tell = best;
                else if (holds && m_toldEnded.elapsed() < kWaitLineHoldMs)
                    held = true;
                else
                    tell = best;
            } else if (lasted) {
                // Once the wait has lasted (its oldest notice).
                tell = best;
            }
            if (tell) {
                const Telling telling = tellingOf(*tell);
                m_toldId = tell->id;
                m_toldRank = tell->rank;
                m_toldWhat = telling.what;
                m_toldUntil = telling.until;
                m_toldEnded.invalidate();
            } else if (!held) {
                m_toldId = 0;
            }
            if (m_toldId != 0)
                text = waitNoticeText(m_toldWhat, m_toldUntil.remainingTime() + (holds ? kWaitLineHoldMs : 0));
        }
        bool outcome = false;
        if (!text.isEmpty())
            m_outcome.clear(); // a new wait: what became of the last one is no news any more
        else if (!m_outcome.isEmpty() && !m_outcomeUntil.hasExpired() && !(m_outcomePlaced && !m_label))
            outcome = true; // shown until its time is up or its window is gone
        else
            m_outcome.clear();
        if (outcome)
            text = m_outcome;

        // A wait's line follows the front window as it comes and goes: it is where the operator
        // looks. An outcome stays in the window of the command it tells of.
        if (m_label && !outcome && (m_placing == Placing::Front) != frontUp())
            hide();
        if (text.isEmpty())
            hide();
        else
            show(text);
        if (outcome)
            m_outcomePlaced = m_label != nullptr;
        if (noticesAlive || m_toldId != 0 || !m_outcome.isEmpty()) {
            if (!m_tick.isActive())
                m_tick.start();
        } else {
            m_tick.stop();
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (m_label && watched == m_label->parentWidget() && event->type() == QEvent::Resize)
            place();
        return false;
    }

private:
    // How the line takes its place, so that it covers no control.
    enum class Placing {
        Front,      // over the bottom edge of the front window: a colour, no control
        DialogTop,  // in room made at the dialog's top, above its layout
        AfterPlace, // in the layout that holds the place, right under it
        PlaceBottom // over the bottom of a place that is in no box layout
    };

    // The front window is up: shown, and not minimised.
    bool frontUp() const { return m_front && m_front->isVisible() && !m_front->isMinimized(); }

    // The window the operator looks at: the front window while it is up (it is over everything
    // else), else the modal dialog that holds the command (a message box is an answer awaited,
    // not the command), else the main window's place.
    QWidget* chooseParent(Placing* placing) const
    {
        if (frontUp()) {
            *placing = Placing::Front;
            return m_front;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<QMessageBox*>(modal)) {
            *placing = Placing::DialogTop;
            return modal;
        }
        if (!m_place)
            return nullptr;
        int index = -1;
        QWidget* holder = m_place->parentWidget();
        if (holder && boxHolding(holder->layout(), m_place, &index)) {
            *placing = Placing::AfterPlace;
            return holder;
        }
        *placing = Placing::PlaceBottom;
        return m_place;
    }

    void show(const QString& text)
    {
        if (!m_label) {
            Placing placing = Placing::PlaceBottom;
            QWidget* parent = chooseParent(&placing);
            if (!parent)
                return;
            m_label = new QLabel(parent);
            m_label->setObjectName(QLatin1String(kWaitNoticeName));
            m_label->setStyleSheet(QLatin1String(kNoticeStyle));
            m_label->setWordWrap(true);
            m_label->setTextFormat(Qt::PlainText);
            // Shown during a wait that refuses input, and while a run's Stop must stay usable:
            // it takes no click of its own.
            m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_label->setFocusPolicy(Qt::NoFocus);
            m_placing = placing;
            m_label->setText(text);
            if (placing == Placing::AfterPlace) {
                int index = -1;
                if (QBoxLayout* box = boxHolding(parent->layout(), m_place, &index))
                    box->insertWidget(index + 1, m_label);
            } else {
                parent->installEventFilter(this);
            }
            if (placing == Placing::DialogTop) {
                m_dialogMargins = parent->contentsMargins();
                m_dialogMaximumHeight = parent->maximumHeight();
                m_dialogHeight = parent->height();
                m_dialogGrewBy = 0;
            }
            lineInFront = placing == Placing::Front;
        }
        if (m_label->text() != text) {
            m_label->setText(text);
            place();
        }
        if (!m_label->isVisible()) {
            place();
            m_label->show();
        }
        m_label->raise();
    }

    void hide()
    {
        if (!m_label)
            return;
        QWidget* parent = m_label->parentWidget();
        const QRect covered = m_label->geometry();
        if (parent && m_placing != Placing::AfterPlace)
            parent->removeEventFilter(this);
        delete m_label.data();
        if (parent && m_placing == Placing::DialogTop)
            giveBackDialogRoom(parent);
        if (parent && m_placing == Placing::Front && parent->isVisible()) {
            // The colour under the line is on the screen before the instrument measures it, not
            // when the event loop comes round to it.
            paintNow(parent, covered);
        }
        lineInFront = false;
    }

    // The line's height at `width`, its style (the padding) counted: a line placed before it
    // was polished would be cut.
    int lineHeight(int width) const
    {
        m_label->ensurePolished();
        const int forWidth = m_label->heightForWidth(width);
        return forWidth > 0 ? forWidth : m_label->sizeHint().height();
    }

    void place()
    {
        QWidget* parent = m_label ? m_label->parentWidget() : nullptr;
        if (!parent)
            return;
        switch (m_placing) {
        case Placing::AfterPlace:
            m_label->ensurePolished(); // its layout sizes it
            return;
        case Placing::DialogTop: {
            const int width = parent->width();
            const int height = lineHeight(width);
            m_label->setGeometry(0, 0, width, height);
            makeDialogRoom(parent, height);
            return;
        }
        case Placing::Front:
        case Placing::PlaceBottom: {
            const int width = parent->width();
            const int height = qMin(parent->height(), lineHeight(width));
            m_label->setGeometry(0, parent->height() - height, width, height);
            return;
        }
        }
    }

    // The dialog's layout moves down by the line's height, and the dialog grows when its
    // controls would not fit otherwise (a dialog of fixed height too); given back when the line
    // goes.
    void makeDialogRoom(QWidget* dialog, int height)
    {
        const QMargins wanted = m_dialogMargins + QMargins(0, height, 0, 0);
        if (dialog->contentsMargins() == wanted)
            return;
        dialog->setContentsMargins(wanted);
        QLayout* layout = dialog->layout();
        if (!layout)
            return;
        layout->activate();
        const int needed = layout->totalMinimumSize().height();
        if (dialog->maximumHeight() < needed)
            dialog->setMaximumHeight(needed);
        if (dialog->height() < needed)
            dialog->resize(dialog->width(), needed);
        m_dialogGrewBy = qMax(0, dialog->height() - m_dialogHeight);
    }

    void giveBackDialogRoom(QWidget* dialog)
    {
        dialog->setContentsMargins(m_dialogMargins);
        if (dialog->maximumHeight() != m_dialogMaximumHeight)
            dialog->setMaximumHeight(m_dialogMaximumHeight);
        if (QLayout* layout = dialog->layout())
            layout->activate();
        if (m_dialogGrewBy > 0 && dialog->height() > m_dialogHeight)
            dialog->resize(dialog->width(), qMax(m_dialogHeight, dialog->height() - m_dialogGrewBy));
        m_dialogGrewBy = 0;
    }

    QTimer m_tick;
    QPointer<QWidget> m_place;
    QPointer<QWidget> m_front;
    QPointer<QLabel> m_label;
    Placing m_placing = Placing::PlaceBottom;
    // The dialog as it was before the line made room in it.
    QMargins m_dialogMargins;
    int m_dialogMaximumHeight = QWIDGETSIZE_MAX;
    int m_dialogHeight = 0;
    int m_dialogGrewBy = 0;
    QString m_outcome;
    QDeadlineTimer m_outcomeUntil;
    bool m_outcomePlaced = false; // its line was made, in the window it belongs to
    // The wait the line tells (0: none): its notice, as told last, and since when it is over.
    quint64 m_toldId = 0;
    int m_toldRank = 0;
    QString m_toldWhat;
    QDeadlineTimer m_toldUntil;
    QElapsedTimer m_toldEnded;
};

// The GUI thread's line; null where the program runs no widgets.
NoticeLine* noticeLine()
{
    static QPointer<NoticeLine> line;
    if (!line) {
        auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (!app || !isGuiThread())
            return nullptr;
        line = new NoticeLine;
        line->setParent(app);
    }
    return line;
}

// Any thread: the line looks at the notices again, at once on the GUI thread.
void refreshLine()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    if (isGuiThread()) {
        if (NoticeLine* line = noticeLine())
            line->refresh();
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [] {
            if (NoticeLine* line = noticeLine())
                line->refresh();
        },
        Qt::QueuedConnection);
}

} // namespace

InstrumentWaitNotice::InstrumentWaitNotice(const QString& what, int boundMs, Kind kind)
    : InstrumentWaitNotice(what, boundMs, kind, QString(), 0)
{
}

InstrumentWaitNotice::InstrumentWaitNotice(const QString& what, int boundMs, Kind kind, const QString& thenWhat,
                                           int thenBoundMs)
{
    Notice notice;
    notice.what = what;
    notice.rank = int(kind);
    notice.since.start();
    notice.deadline = QDeadlineTimer(qMax(0, boundMs));
    notice.thenWhat = thenWhat;
    notice.thenDeadline = QDeadlineTimer(qint64(qMax(0, boundMs)) + qMax(0, thenBoundMs));
    {
        QMutexLocker lock(&noticesMutex);
        notice.id = m_id = ++lastNoticeId;
        livingNotices().append(notice);
    }
    // The line's clock starts now; it shows the notice once the notice is old enough.
    refreshLine();
}

InstrumentWaitNotice::~InstrumentWaitNotice()
{
    {
        QMutexLocker lock(&noticesMutex);
        QList<Notice>& notices = livingNotices();
        for (int i = 0; i < notices.size(); ++i) {
            if (notices[i].id == m_id) {
                notices.removeAt(i);
                break;
            }
        }
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || isGuiThread() || !lineInFront.load()) {
        refreshLine();
        return;
    }
    // A worker's wait over the front window ends: what comes next is the command whose answer
    // the instrument measures on the colour shown there, so the line leaves it first (a held-up
    // GUI thread only delays the command, by a bounded time).
    auto taken = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        app,
        [taken] {
            if (NoticeLine* line = noticeLine())
                line->refresh();
            taken->release();
        },
        Qt::QueuedConnection);
    taken->tryAcquire(1, kFrontLineGoneWithinMs);
}

QString waitNoticeText(const QString& what, qint64 remainingMs)
{
    const qint64 seconds = qMax<qint64>(1, (qMax<qint64>(0, remainingMs) + 999) / 1000);
    return QCoreApplication::translate("InstrumentWaitNotice", "Waiting for %1, at most %2 s. Esc stops the wait.")
        .arg(what)
        .arg(seconds);
}

void setWaitNoticePlace(QWidget* place)
{
    if (NoticeLine* line = noticeLine())
        line->setPlace(place);
}

void setWaitNoticeFront(QWidget* window)
{
    if (NoticeLine* line = noticeLine())
        line->setFront(window);
}

void waitNoticeOperationEnded()
{
    if (NoticeLine* line = noticeLine())
        line->refresh();
}

void waitNoticeOperationTells()
{
    if (NoticeLine* line = noticeLine())
        line->refresh(false);
}

void showOperationOutcome(const QString& text)
{
    if (NoticeLine* line = noticeLine())
        line->showOutcome(text);
}

} // namespace platform
