// Where the line of a long wait, and the line that tells what became of a stopped setting, is
// placed: it takes room of its own in its window and covers no control there (the Options
// dialog's tab bar and buttons, the sensor calibration's group titles, the main window's bars);
// and while the run's pattern window is up, it shows over that window's bottom edge, in front of
// everything and clear of the middle the instrument measures, and is gone before the command
// whose answer the instrument measures goes out.

#include "shell/mainwindow.h"

#include "pattern/patternwindow.h"
#include "pattern/sigadapter.h"
#include "platform/serialline.h"
#include "platform/waitnotice.h"
#include "shell/calibratedialog.h"
#include "shell/optiondialog.h"

#include "apptestmain.h"
#include "mainwindowharness.h"
#include "serialemulator.h"
#include "testenv.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QTabBar>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

using namespace mainwindowharness;

namespace {

constexpr int kLongBoundMs = 60000;
const char kStoppedSetting[] = "Stopped: the setting was left as it was.";

QLabel* shownLine()
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(platform::kWaitNoticeName) && w->isVisible())
            return static_cast<QLabel*>(w);
    return nullptr;
}

// What of `w` is in sight in its window: its rectangle, cut by every widget it is inside.
QRect visiblePart(const QWidget* w)
{
    const QWidget* window = w->window();
    QRect part(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* up = w->parentWidget(); up && up != window; up = up->parentWidget())
        part &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
    return part & window->rect();
}

QString describe(const QWidget* w)
{
    QString text;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        text = b->text();
    else if (auto* g = qobject_cast<const QGroupBox*>(w))
        text = g->title();
    else if (auto* l = qobject_cast<const QLabel*>(w))
        text = l->text();
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

// Every visible widget of the line's window that the line comes over, and every one it cut off.
QStringList whatTheLineCovers(const QLabel* line)
{
    QStringList covered;
    const QWidget* window = line->window();
    const QRect lineRect(line->mapTo(window, QPoint(0, 0)), line->size());
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w == line || !w->isVisible() || w->isWindow() || w->window() != window)
            continue;
        const QRect part = visiblePart(w);
        if (part.isEmpty())
            continue;
        if (part.intersects(lineRect))
            covered << describe(w) + QStringLiteral(" under the line");
    }
    return covered;
}

// What is in sight of each control of `window` (group boxes, with their titles; buttons; tab bars).
QMap<QString, QSize> controlsInSight(const QWidget* window)
{
    QMap<QString, QSize> sight;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isVisible() && (qobject_cast<const QGroupBox*>(w) || qobject_cast<const QAbstractButton*>(w)
                               || qobject_cast<const QTabBar*>(w)))
            sight.insert(describe(w) + QStringLiteral(" #%1").arg(quintptr(w)), visiblePart(w).size());
    }
    return sight;
}

QString differences(const QMap<QString, QSize>& before, const QMap<QString, QSize>& after)
{
    QStringList out;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const QSize now = after.value(it.key());
        if (now != it.value())
            out << QStringLiteral("%1: %2x%3 in sight, was %4x%5")
                       .arg(it.key())
                       .arg(now.width())
                       .arg(now.height())
                       .arg(it.value().width())
                       .arg(it.value().height());
    }
    return out.join('\n');
}

// Whether the line has gone (hidden or destroyed), as the GUI thread saw it.
class LineWatch : public QObject
{
public:
    explicit LineWatch(QLabel* line)
    {
        up = true;
        line->installEventFilter(this);
        connect(line, &QObject::destroyed, [this] { up = false; });
    }
    std::atomic<bool> up{false};

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            up = false;
        return false;
    }
};

} // namespace

class TestWaitNoticePlace : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(enterRunDirectory()); }
    void init() { QVERIFY(freshMainWindow(window)); }
    void cleanup() { window.reset(); }

    void theLineCoversNoControl_data();
    void theLineCoversNoControl();
    void aRunsWaitShowsOverThePatternWindowsEdge_data();
    void aRunsWaitShowsOverThePatternWindowsEdge();

private:
    std::unique_ptr<MainWindow> window;
};

void TestWaitNoticePlace::theLineCoversNoControl_data()
{
    QTest::addColumn<QString>("holder"); // the window that holds the command
    QTest::addColumn<bool>("outcome");   // the line tells what became of a stopped setting
    QTest::newRow("a wait in the Options dialog") << "options" << false;
    QTest::newRow("a stopped setting in the Options dialog") << "options" << true;
    QTest::newRow("a wait in the sensor calibration") << "sensor calibration" << false;
    QTest::newRow("a wait in the main window") << "main window" << false;
    QTest::newRow("an outcome in the main window") << "main window" << true;
}

void TestWaitNoticePlace::theLineCoversNoControl()
{
    QFETCH(QString, holder);
    QFETCH(bool, outcome);
    MainWindowProbe p(*window);
    std::unique_ptr<QDialog> dialog;
    if (holder == "options")
        dialog = std::make_unique<OptionDialog>(31, p.measure(), 1, window.get());
    else if (holder == "sensor calibration")
        dialog = std::make_unique<CalibrateDialog>(p.measure(), window.get());
    QWidget* expected = window.get();
    QSize dialogSizeBefore;
    if (dialog) {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QCOMPARE(QApplication::activeModalWidget(), dialog.get());
        dialogSizeBefore = dialog->size();
        expected = dialog.get();
    }
    const QMap<QString, QSize> before = controlsInSight(expected);
    QVERIFY(!before.isEmpty());

    std::optional<platform::InstrumentWaitNotice> notice;
    if (outcome)
        platform::showOperationOutcome(QString::fromLatin1(kStoppedSetting));
    else
        notice.emplace(QStringLiteral("the instrument's reply"), kLongBoundMs);
    QVERIFY(testenv::waitUntil([] { return shownLine() != nullptr; }, platform::kWaitNoticeAfterMs + 3000));
    QTest::qWait(50); // the layouts settle
    QLabel* line = shownLine();
    QVERIFY(line);
    QCOMPARE(line->window(), expected);
    if (outcome)
        QCOMPARE(line->text(), QString::fromLatin1(kStoppedSetting));
    else
        QVERIFY2(line->text().startsWith("Waiting for the instrument's reply"), qPrintable(line->text()));

    // Whole, within its window, and over no control of it; every control as whole as before.
    QCOMPARE(visiblePart(line).size(), line->size());
    QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(QString::number(line->height())));
    const QStringList covered = whatTheLineCovers(line);
    QVERIFY2(covered.isEmpty(), qPrintable(covered.join('\n')));
    QCOMPARE(differences(before, controlsInSight(expected)), QString());
    expected->grab().save(QDir(testenv::artifactDir())
                              .filePath(QStringLiteral("wait_line_%1_%2.png")
                                            .arg(holder.replace(' ', '_'), outcome ? "outcome" : "notice")));

    // The room goes with the line: the window is as it was.
    if (outcome) {
        if (dialog)
            dialog->close(); // an outcome stays until its window goes
        else
            return;          // or its time is up
    } else {
        notice.reset();
    }
    QVERIFY(testenv::waitUntil([] { return shownLine() == nullptr; }, 2000));
    if (dialog && !outcome) {
        QCOMPARE(dialog->size(), dialogSizeBefore);
        QCOMPARE(differences(before, controlsInSight(expected)), QString());
    }
}

void TestWaitNoticePlace::aRunsWaitShowsOverThePatternWindowsEdge_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("gray scale") << 0;
    QTest::newRow("free measurement, its controls at the top") << int(PatternWindow::kFreeMode);
}

// A Start right after a Stop: the run has shown its patch and its first reading waits, on another
// thread, for the answer the stopped reading owes, then asks for its own, which the instrument
// takes on the patch shown.
void TestWaitNoticePlace::aRunsWaitShowsOverThePatternWindowsEdge()
{
    QFETCH(int, mode);
    MainWindowProbe p(*window);
    useQuickRuns(2);
    SigAdapter* sig = p.measure()->sigAdapter();
    PatternWindow* pattern = sig->window;
    QVERIFY(sig->startPattern());
    sig->chgPattenColor(0.25, 0.25, 0.25, mode, 50);
    QVERIFY(QTest::qWaitForWindowExposed(pattern));

    constexpr int kAnswerComesAfterMs = platform::kWaitNoticeAfterMs + 1500;
    SerialEmulator emu;
    emu.bindTo(2);
    emu.once("Q\r", SerialEmulator::Reply::silence());
    std::atomic<int> commandsWithTheLineUp{0};
    std::atomic<int> commands{0};
    std::unique_ptr<LineWatch> watch;
    std::atomic<LineWatch*> watching{nullptr};
    emu.on("Q\r", [&](const QByteArray&) {
        ++commands;
        const LineWatch* w = watching.load();
        if (w && w->up.load())
            ++commandsWithTheLineUp;
        return QList<SerialEmulator::Reply>{SerialEmulator::Reply("GOOD02")};
    });
    platform::SerialLine line;
    line.setPortName("COM2");
    QVERIFY(line.open());
    QCOMPARE(line.sendCommand("Q\r"), qint64(2));
    QVERIFY(line.read(6, 50).isEmpty());
    line.replyFailed(kLongBoundMs); // the stopped reading's answer, which comes in a while
    emu.send("GOOD01", kAnswerComesAfterMs);

    std::atomic<qint64> sent{-1};
    std::thread run([&] { sent = line.sendCommand("Q\r"); });
    const bool shown = testenv::waitUntil([] { return shownLine() != nullptr; }, kAnswerComesAfterMs);
    QPointer<QLabel> notice = shownLine();
    const QString noticeText = notice ? notice->text() : QString();
    QWidget* noticeWindow = notice ? notice->window() : nullptr;
    if (notice) {
        watch = std::make_unique<LineWatch>(notice);
        watching = watch.get();
    }
    QRect noticeOnScreen;
    QStringList siblingsOver;
    if (notice) {
        noticeOnScreen = QRect(notice->mapToGlobal(QPoint(0, 0)), notice->size());
        // Stacked above every other child of its window that it meets.
        const QObjectList children = pattern->children();
        for (int i = children.indexOf(notice) + 1; i < children.size(); ++i) {
            auto* w = qobject_cast<QWidget*>(children[i]);
            if (w && w->isVisible() && w->geometry().intersects(notice->geometry()))
                siblingsOver << describe(w);
        }
        pattern->grab().save(QDir(testenv::artifactDir()).filePath(QStringLiteral("wait_notice_pattern_%1.png").arg(mode)));
    }
    // The GUI thread goes on with its events meanwhile, as the program's does during a run.
    const bool commandWent = testenv::waitUntil([&] { return sent.load() >= 0; }, kLongBoundMs);
    run.join();
    QVERIFY(commandWent);
    QVERIFY(testenv::waitUntil([] { return shownLine() == nullptr; }, 2000));

    QVERIFY2(shown, "no notice while the run waited");
    QVERIFY2(noticeText.startsWith("Waiting for the answer to an earlier reading"), qPrintable(noticeText));
    // In the pattern window, which the program keeps above every other window, and on top in it.
    QCOMPARE(noticeWindow, static_cast<QWidget*>(pattern));
    QVERIFY(pattern->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY2(siblingsOver.isEmpty(), qPrintable(siblingsOver.join('\n')));
    // Whole on the screen, at the window's bottom edge, clear of the middle of the colour.
    const QRect windowOnScreen(pattern->mapToGlobal(QPoint(0, 0)), pattern->size());
    QVERIFY(windowOnScreen.contains(noticeOnScreen));
    QCOMPARE(noticeOnScreen.bottom(), windowOnScreen.bottom());
    const int colourTop = pattern->controls->isVisible() ? pattern->controls->geometry().bottom() : 0;
    const QRect colour(windowOnScreen.left(), windowOnScreen.top() + colourTop, windowOnScreen.width(),
                       windowOnScreen.height() - colourTop);
    const QRect middle(colour.center() - QPoint(colour.width() / 4, colour.height() / 4),
                       QSize(colour.width() / 2, colour.height() / 2));
    QVERIFY2(!noticeOnScreen.intersects(middle), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                .arg(noticeOnScreen.x())
                                                                .arg(noticeOnScreen.y())
                                                                .arg(noticeOnScreen.width())
                                                                .arg(noticeOnScreen.height())));
    // The reading's command went out once the answer owed had come, with nothing over the colour.
    QCOMPARE(sent.load(), qint64(2));
    // The instrument reads the command a moment after it was written.
    QVERIFY(testenv::waitUntil([&] { return commands.load() >= 1; }, 2000));
    QCOMPARE(commands.load(), 1);
    QCOMPARE(commandsWithTheLineUp.load(), 0);
    QVERIFY(pattern->isVisible());
    sig->stopPattern();
}

QV_TEST_MAIN_APPLICATION(TestWaitNoticePlace)
#include "tst_waitnoticeplace.moc"
