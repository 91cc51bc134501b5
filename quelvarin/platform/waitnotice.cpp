#include "platform/waitnotice.h"

#include "platform/guithread.h"

#include <QApplication>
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
#include <QTimer>


namespace platform {
namespace {

// How often the shown notice is brought up to date (its seconds left), and how soon after
// kWaitNoticeAfterMs one shows.
constexpr int kRefreshMs = 200;

const char kNoticeStyle[] = "QLabel{background-color:#3c3c3c;color:#ffffff;padding:4px 10px;}";

struct Notice
{
    quint64 id = 0;
    QString what;
    QElapsedTimer since;
    QDeadlineTimer deadline;
    int rank = 0; // InstrumentWaitNotice::Kind: the lower, the more it tells
};

QMutex noticesMutex;
quint64 lastNoticeId = 0;

QList<Notice>& livingNotices()
{
    static QList<Notice> notices;
    return notices;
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

    void showOutcome(const QString& text)
    {
        m_outcome = text;
        m_outcomeUntil = QDeadlineTimer(kOutcomeShownMs);
        m_outcomePlaced = false;
        // In the window of the command that ended, chosen now: not one that comes later.
        hide();
        refresh();
    }

    void refresh()
    {
        QString text;
        bool noticesAlive = false;
        {
            QMutexLocker lock(&noticesMutex);
            const QList<Notice>& notices = livingNotices();
            noticesAlive = !notices.isEmpty();
            // Once the wait has lasted (its oldest notice), what it waits for is told by the
            // innermost of the notices that tell the most.
            bool lasted = false;
            const Notice* told = nullptr;
            for (const Notice& n : notices) {
                lasted = lasted || n.since.elapsed() >= kWaitNoticeAfterMs;
                if (!told || n.rank <= told->rank)
                    told = &n;
            }
            if (lasted && told)
                text = waitNoticeText(told->what, told->deadline.remainingTime());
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

        if (text.isEmpty())
            hide();
        else
            show(text);
        if (outcome)
            m_outcomePlaced = m_label != nullptr;
        if (noticesAlive || !m_outcome.isEmpty()) {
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
    // The window the operator looks at: the modal dialog that holds the command (a message box
    // is an answer awaited, not the command), else the main window's place.
    QWidget* chooseParent(bool* atTop) const
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<QMessageBox*>(modal)) {
            *atTop = true;
            return modal;
        }
        *atTop = false;
        return m_place;
    }

    void show(const QString& text)
    {
        if (!m_label) {
            bool atTop = false;
            QWidget* parent = chooseParent(&atTop);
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
            m_atTop = atTop;
            parent->installEventFilter(this);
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
        if (QWidget* parent = m_label->parentWidget())
            parent->removeEventFilter(this);
        delete m_label.data();
    }

    void place()
    {
        QWidget* parent = m_label ? m_label->parentWidget() : nullptr;
        if (!parent)
            return;
        // Its style (the padding) counts in its height: a line placed before it was polished
        // would be cut.
        m_label->ensurePolished();
        const int width = parent->width();
        const int height = qMin(parent->height(), m_label->heightForWidth(width) > 0
                                                      ? m_label->heightForWidth(width)
                                                      : m_label->sizeHint().height());
        m_label->setGeometry(0, m_atTop ? 0 : parent->height() - height, width, height);
    }

    QTimer m_tick;
    QPointer<QWidget> m_place;
    QPointer<QLabel> m_label;
    bool m_atTop = false;
    QString m_outcome;
    QDeadlineTimer m_outcomeUntil;
    bool m_outcomePlaced = false; // its line was made, in the window it belongs to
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
{
    Notice notice;
    notice.what = what;
    notice.rank = int(kind);
    notice.since.start();
    notice.deadline = QDeadlineTimer(qMax(0, boundMs));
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
    refreshLine();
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

void showOperationOutcome(const QString& text)
{
    if (NoticeLine* line = noticeLine())
        line->showOutcome(text);
}

} // namespace platform
