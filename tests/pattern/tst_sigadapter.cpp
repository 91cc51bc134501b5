// The signal adapter: the correction chain with and without its table files, damaged files, and
// the two outputs (local window, pattern generator with its acknowledgement).
#include "colour/lut3d.h"
#include "eventloopwait.h"
#include "generatorreplywait.h"
#include "logcapture.h"
#include "messagerecorder.h"
#include "pattern/correctiontables.h"
#include "pattern/patterntcp.h"
#include "pattern/patternwindow.h"
#include "pattern/sigadapter.h"
#include "platform/settings.h"
#include "patterngeneratoremulator.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QScreen>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

// Text of a 3-D table whose node (r, g, b) holds f(r, g, b), red fastest.
QByteArray cube(int n, const std::function<QString(double, double, double)>& node)
{
    QByteArray text = QByteArray("LUT_3D ") + QByteArray::number(n) + "\n";
    for (int b = 0; b < n; ++b)
        for (int g = 0; g < n; ++g)
            for (int r = 0; r < n; ++r)
                text += node(double(r) / (n - 1), double(g) / (n - 1), double(b) / (n - 1)).toLatin1() + "\n";
    return text;
}

QString triple(double r, double g, double b)
{
    return QString("%1 %2 %3").arg(r, 0, 'g', 17).arg(g, 0, 'g', 17).arg(b, 0, 'g', 17);
}

QByteArray identityCurves(int n)
{
    QByteArray text = QByteArray("LUT_1D ") + QByteArray::number(n) + "\n";
    for (int i = 0; i < n; ++i)
        text += triple(double(i) / (n - 1), double(i) / (n - 1), double(i) / (n - 1)).toLatin1() + "\n";
    return text;
}

// Runs the test in a fresh working directory holding the given table files.
class WorkingDir
{
public:
    WorkingDir() : m_previous(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkingDir() { QDir::setCurrent(m_previous); }
    void write(const QString& name, const QByteArray& content)
    {
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

// Counts the events of one type that reach a widget while it lives.
class EventCounter : public QObject
{
public:
    EventCounter(QWidget* widget, QEvent::Type type) : m_type(type) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++m_count;
        return false;
    }

private:
    QEvent::Type m_type;
    int m_count = 0;
};

// Asks for colours from another thread, as the engine's worker does: through a blocking queued
// connection to the adapter's slot.
class ColourRequester : public QObject
{
    Q_OBJECT

signals:
    void colour(double r, double g, double b, int mode, int percent);
};

// What the screen shows at the middle of the pattern window's colour area.
QColor shownAtTheColoursMiddle(PatternWindow* window)
{
    QRect area = window->rect();
    if (window->mode == PatternWindow::kFreeMode)
        area.setTop(window->controls->height() + PatternWindow::kControlsGap);
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    return shot.isNull() ? QColor() : shot.pixelColor(area.center());
}

// Work the GUI thread has queued behind a colour change while it ran (a view's redraw, a timer,
// a window-system event), which runs before whatever the change left for later: it waits until
// the worker's call has returned, and looks then at what the screen shows, as the instrument
// does once the engine has sent its command.
class WorkQueuedBehind : public QObject
{
public:
    explicit WorkQueuedBehind(PatternWindow* window) : m_window(window) { window->installEventFilter(this); }
    std::atomic<bool> callReturned{false};
    std::atomic<bool> looked{false};
    QColor seen; // GUI thread

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange && !m_queued) {
            m_queued = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    const QDeadlineTimer bound(5000);
                    while (!callReturned.load() && !bound.hasExpired())
                        QThread::msleep(1);
                    seen = shownAtTheColoursMiddle(m_window);
                    looked = true;
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    PatternWindow* m_window;
    bool m_queued = false;
};

// How the pattern window stood before a run opened the output.
enum class Before { Hidden, ShownOnTop, ShownPlain, ClosedByARun };

} // namespace

Q_DECLARE_METATYPE(Before)

class TestSigAdapter : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageRecorder> boxes;

    void showLocally(SigAdapter& adapter)
    {
        SigAdapter::setSigType(0);
        QVERIFY(adapter.startPattern());
    }

    // Points the adapter's client at a listening emulator, waits for the connection and chooses
    // the generator output.
    static bool useGenerator(SigAdapter& adapter, PatternGeneratorEmulator& generator)
    {
        if (!generator.listen())
            return false;
        platform::writeSetting("measure", "tcpport", int(generator.port()));
        adapter.tcp->connectToServer();
        if (!QTest::qWaitFor([&] { return adapter.tcp->isConnected(); }, 5000))
            return false;
        SigAdapter::setSigType(1);
        return true;
    }

    // useGenerator with a generator that takes colours and acknowledges none; the output is
    // opened first when `open` (the generator answers its INI, let in however long the loopback
    // takes: the virtual INI wait lives only a slice of real time).
    static bool useSilentGenerator(SigAdapter& adapter, PatternGeneratorEmulator& generator, bool open)
    {
        generator.answerRequests = false;
        if (!useGenerator(adapter, generator))
            return false;
        VirtualClock opening(5);
        return !open || openWithReplies(adapter, generator);
    }

    // useGenerator, with `stopped` as the operator's stop that the adapter's waits ask after.
    static bool useGeneratorStoppedBy(SigAdapter& adapter, PatternGeneratorEmulator& generator,
                                      const bool& stopped)
    {
        adapter.setStopCheck([&stopped] { return stopped; });
        return useGenerator(adapter, generator);
    }

    // startPattern under a virtual clock, with the generator's INI reply let in however long
    // the loopback takes.
    static bool openWithReplies(SigAdapter& adapter, const PatternGeneratorEmulator& generator)
    {
        const GeneratorReplyWait replies(adapter.tcp, generator);
        return adapter.startPattern();
    }

private slots:
    void init()
    {
        testenv::clearSettings();
        boxes = std::make_unique<MessageRecorder>();
    }
    void cleanup() { boxes.reset(); }

    void withoutTablesLevelsAreScaledAndRounded_data()
    {
        QTest::addColumn<double>("r");
        QTest::addColumn<double>("g");
        QTest::addColumn<double>("b");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("halves go up") << 0.5 << 0.25 << 1.0 << QList<int>{128, 64, 255};
        QTest::newRow("black") << 0.0 << 0.0 << 0.0 << QList<int>{0, 0, 0};
        QTest::newRow("above 1 is held at full scale") << 1.5 << 2.0 << 1.0 << QList<int>{255, 255, 255};
        QTest::newRow("below 0 is held at 0") << -0.5 << 0.1 << -1.0 << QList<int>{0, 26, 0};
        QTest::newRow("NaN shows as 0") << std::nan("") << 0.5 << 0.5 << QList<int>{0, 128, 128};
    }
    void withoutTablesLevelsAreScaledAndRounded()
    {
        QFETCH(double, r);
        QFETCH(double, g);
        QFETCH(double, b);
        QFETCH(QList<int>, shown);
        WorkingDir dir;
        QTest::ignoreMessage(QtDebugMsg, "3dcfe file open Error");
        QTest::ignoreMessage(QtDebugMsg, "1dcfe file open Error");
        SigAdapter adapter;
        QVERIFY(!SigAdapter::patternLut);
        QCOMPARE(SigAdapter::curveSize, 0);
        showLocally(adapter);
        QVERIFY(adapter.window->isVisible());
        adapter.chgPattenColor(r, g, b, 1, 40);
        QCOMPARE(adapter.window->red, double(shown[0]));
        QCOMPARE(adapter.window->green, double(shown[1]));
        QCOMPARE(adapter.window->blue, double(shown[2]));
        QCOMPARE(adapter.window->windowTitle(), QString("TestPattern  Gamut 40%"));
        QCOMPARE(adapter.mode, 1);
        adapter.stopPattern();
        QVERIFY(!adapter.window->isVisible());
    }

    void identityCurvesQuantiseToTheirSteps()
    {
        WorkingDir dir;
        dir.write("test1d.cfe", identityCurves(256));
        SigAdapter adapter;
        QCOMPARE(SigAdapter::curveSize, 256);
        QCOMPARE(SigAdapter::curveR[255], 255);
        QCOMPARE(SigAdapter::curveB[17], 17);
        showLocally(adapter);
        for (double level : {0.0, 0.1, 0.333, 0.5, 0.77, 1.0}) {
            adapter.chgPattenColor(level, level / 2, 1.0 - level, 0, 0);
            QCOMPARE(adapter.r, std::round(level * 255) / 255);
            QCOMPARE(adapter.g, std::round(level / 2 * 255) / 255);
            QCOMPARE(adapter.b, std::round((1.0 - level) * 255) / 255);
        }
    }

    void curvesMapTheirSteps()
    {
        // A 5-entry curve that inverts red, halves green and keeps blue.
        WorkingDir dir;
        QByteArray text = "1D 5\n";
        for (int i = 0; i < 5; ++i)
            text += triple(1.0 - i / 4.0, i / 8.0, i / 4.0).toLatin1() + "\n";
        dir.write("test1d.cfe", text);
        SigAdapter adapter;
        showLocally(adapter);
        adapter.chgPattenColor(0.25, 1.0, 0.5, 0, 0);
        QCOMPARE(adapter.r, 0.75);
        QCOMPARE(adapter.g, 0.5);
        QCOMPARE(adapter.b, 0.5);
        QCOMPARE(adapter.window->red, 191.0); // 0.75 x 255 = 191.25
    }

    void cubeIsLookedUpAndClamped_data()
    {
        QTest::addColumn<QByteArray>("table");
        QTest::addColumn<QList<double>>("in");
        QTest::addColumn<QList<double>>("out");
        const auto invert = [](double r, double g, double b) { return triple(1 - r, 1 - g, 1 - b); };
        const auto overdrive = [](double r, double g, double b) { return triple(1.5 * r, g - 0.5, b); };
        QTest::newRow("inverting cube") << cube(2, invert) << QList<double>{0.2, 0.3, 0.4}
                                        << QList<double>{0.8, 0.7, 0.6};
        QTest::newRow("inverting cube of 5") << cube(5, invert) << QList<double>{0.0, 1.0, 0.625}
                                             << QList<double>{1.0, 0.0, 0.375};
        QTest::newRow("outputs clamped after the lookup")
            << cube(2, overdrive) << QList<double>{0.9, 0.2, 0.5} << QList<double>{1.0, 0.0, 0.5};
        QTest::newRow("levels above 1 clamped before the lookup")
            << cube(2, invert) << QList<double>{3.0, -2.0, 0.5} << QList<double>{0.0, 1.0, 0.5};
    }
    void cubeIsLookedUpAndClamped()
    {
        QFETCH(QByteArray, table);
        QFETCH(QList<double>, in);
        QFETCH(QList<double>, out);
        WorkingDir dir;
        dir.write("test3d.cfe", table);
        SigAdapter adapter;
        QVERIFY(SigAdapter::patternLut);
        showLocally(adapter);
        adapter.chgPattenColor(in[0], in[1], in[2], 3, 10);
        QVERIFY2(qAbs(adapter.r - out[0]) < 1e-9, qPrintable(QString::number(adapter.r)));
        QVERIFY2(qAbs(adapter.g - out[1]) < 1e-9, qPrintable(QString::number(adapter.g)));
        QVERIFY2(qAbs(adapter.b - out[2]) < 1e-9, qPrintable(QString::number(adapter.b)));
        QCOMPARE(adapter.window->red, double(std::lround(out[0] * 255)));
    }

    // A cube of 5 whose nodes bend every channel and mix the others in, some outputs beyond
    // 0..1; each node value is a multiple of 1/4096 written out exactly, so the table holds the
    // same numbers however it stores them. The expected levels are what the adapter has always
    // produced for these inputs, to the last bit.
    void cubeLookupsKeepTheirExactLevels_data()
    {
        QTest::addColumn<QList<double>>("in");
        QTest::addColumn<QList<double>>("out");
        QTest::newRow("black corner") << QList<double>{0, 0, 0} << QList<double>{0x1.48p-6, 0x0p+0, 0x0p+0};
        QTest::newRow("white corner") << QList<double>{1, 1, 1} << QList<double>{0x1p+0, 0x1p+0, 0x1p+0};
        QTest::newRow("magenta corner") << QList<double>{1, 0, 1} << QList<double>{0x1.d7p-1, 0x0p+0, 0x1.e66p-1};
        QTest::newRow("on a node") << QList<double>{0.25, 0.5, 0.75} << QList<double>{0x1.a6p-3, 0x1.3d2p-1, 0x1.162p-1};
        QTest::newRow("on an edge") << QList<double>{0.5, 0, 1} << QList<double>{0x1.8acp-2, 0x0p+0, 0x1.e66p-1};
        QTest::newRow("on a top face") << QList<double>{1, 0.6, 0.3} << QList<double>{0x1.e048f5c28f5c3p-1, 0x1.5b79999999999p-1, 0x1.18a3d70a3d70ap-3};
        QTest::newRow("between nodes") << QList<double>{0.3, 0.71, 0.123} << QList<double>{0x1.c3d192641b328p-3, 0x1.a3e6a7ef9db23p-1, 0x1.69cccccccccccp-5};
        QTest::newRow("near the top") << QList<double>{0.9999, 0.99, 0.001} << QList<double>{0x1.d6fe54b48d3aep-1, 0x1p+0, 0x1.1d1040bfe3b04p-4};
        QTest::newRow("out of range") << QList<double>{1.7, -0.3, std::nan("")} << QList<double>{0x1.d7p-1, 0x0p+0, 0x0p+0};
    }
    void cubeLookupsKeepTheirExactLevels()
    {
        QFETCH(QList<double>, in);
        QFETCH(QList<double>, out);
        const auto exact = [](double v) {
            return QString::number(std::round(v * 4096) / 4096, 'f', 12);
        };
        const auto bent = [&](double r, double g, double b) {
            return exact(0.02 + 0.9 * std::pow(r, 1.3) + 0.1 * g * b) + " "
                   + exact(1.1 * std::pow(g, 0.8) - 0.05 * r) + " " + exact(0.95 * b * b + 0.07 * r * g);
        };
        WorkingDir dir;
        dir.write("test3d.cfe", cube(5, [&](double r, double g, double b) { return bent(r, g, b); }));
        SigAdapter adapter;
        QVERIFY(SigAdapter::patternLut);
        showLocally(adapter);
        adapter.chgPattenColor(in[0], in[1], in[2], 0, 0);
        const QList<double> got{adapter.r, adapter.g, adapter.b};
        for (int c = 0; c < 3; ++c) {
            char text[64];
            std::snprintf(text, sizeof text, "channel %d: %a, expected %a", c, got[c], out[c]);
            QVERIFY2(got[c] == out[c], text);
        }
    }

    void cubeNodesFollowTheFileOrder()
    {
        // Red varies fastest: line k is node (k mod N, (k div N) mod N, k div N^2).
        WorkingDir dir;
        dir.write("test3d.cfe", cube(3, [](double r, double g, double b) { return triple(r, g, b); }));
        SigAdapter adapter;
        QCOMPARE(SigAdapter::lutSize, 3);
        const float* node = SigAdapter::patternLut->node(2, 1, 0);
        QCOMPARE(node[0], 1.0f);
        QCOMPARE(node[1], 0.5f);
        QCOMPARE(node[2], 0.0f);
    }

    void damagedTablesAreLoggedAndSkipped_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const auto id = [](double r, double g, double b) { return triple(r, g, b); };
        QByteArray shortCube = cube(3, id);
        shortCube.chop(shortCube.size() - shortCube.lastIndexOf('\n', shortCube.size() - 2) - 1);
        QByteArray twoFieldNode = cube(2, id).replace("1 1 1", "1 1");
        QByteArray wordNode = cube(2, id).replace("0 1 0", "0 x 0");
        QByteArray hugeNode = cube(2, id).replace("1 1 0", "1 1e39 0");
        QByteArray shortCurves = identityCurves(8);
        shortCurves.chop(shortCurves.size() - shortCurves.lastIndexOf('\n', shortCurves.size() - 2) - 1);
        QByteArray twoFieldCurve = identityCurves(4).replace("1 1 1", "1 1");
        QByteArray nanCurve = identityCurves(4).replace("0 0 0", "0 nan 0");

        QTest::newRow("3-D empty file") << "test3d.cfe" << QByteArray() << ":1: header";
        QTest::newRow("3-D header without size") << "test3d.cfe" << QByteArray("LUT\n0 0 0\n") << ":1: header";
        QTest::newRow("3-D size not a number") << "test3d.cfe" << QByteArray("LUT two\n") << ":1: size";
        QTest::newRow("3-D size 1") << "test3d.cfe" << QByteArray("LUT 1\n0 0 0\n") << ":1: size";
        QTest::newRow("3-D size 0") << "test3d.cfe" << QByteArray("LUT 0\n") << ":1: size";
        QTest::newRow("3-D size above 256") << "test3d.cfe" << QByteArray("LUT 257\n") << ":1: size";
        QTest::newRow("3-D huge size, few lines") << "test3d.cfe" << QByteArray("LUT 256\n0 0 0\n") << "ends after";
        QTest::newRow("3-D one node line missing") << "test3d.cfe" << shortCube << "ends after";
        QTest::newRow("3-D node with two numbers") << "test3d.cfe" << twoFieldNode << ":9: expected three";
        QTest::newRow("3-D node with a word") << "test3d.cfe" << wordNode << ":4: \"x\"";
        QTest::newRow("3-D node beyond a float") << "test3d.cfe" << hugeNode << ":5: 1e+39 is out of range";
        QTest::newRow("1-D size 1") << "test1d.cfe" << QByteArray("C 1\n0 0 0\n") << ":1: size";
        QTest::newRow("1-D size above 1024") << "test1d.cfe" << QByteArray("C 1025\n") << ":1: size";
        QTest::newRow("1-D negative size") << "test1d.cfe" << QByteArray("C -3\n") << ":1: size";
        QTest::newRow("1-D one line missing") << "test1d.cfe" << shortCurves << ":9: missing line";
        QTest::newRow("1-D line with two numbers") << "test1d.cfe" << twoFieldCurve << ":5: expected three";
        QTest::newRow("1-D NaN entry") << "test1d.cfe" << nanCurve << ":2: \"nan\"";
    }
    void damagedTablesAreLoggedAndSkipped()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        WorkingDir dir;
        dir.write(file, content);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^" + QRegularExpression::escape(file) + ".*"
                                                + QRegularExpression::escape(message)));
        SigAdapter adapter;
        if (file == "test3d.cfe") {
            QVERIFY(!SigAdapter::patternLut);
            QCOMPARE(SigAdapter::lutSize, 0);
        } else {
            QCOMPARE(SigAdapter::curveSize, 0);
            QCOMPARE(SigAdapter::curveR[700], 700);
        }
        showLocally(adapter);
        adapter.chgPattenColor(0.5, 0.25, 1.0, 0, 0); // the chain still works, without that stage
        QCOMPARE(adapter.window->red, 128.0);
        QCOMPARE(adapter.window->green, 64.0);
    }

    // The adapter's start-up lines about absent table files are debug lines of the program's
    // category: off by default, shown with QT_LOGGING_RULES="quelvarin.debug=true". A damaged
    // table is a warning and always shown.
    void startUpDebugLinesFollowTheLoggingRules_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<QStringList>("debugLines");
        QTest::newRow("default rules: no debug line") << QString() << QStringList();
        QTest::newRow("quelvarin.debug=true") << "quelvarin.debug=true"
                                              << QStringList{"3dcfe file open Error"};
        QTest::newRow("quelvarin*.debug=true") << "quelvarin*.debug=true"
                                               << QStringList{"3dcfe file open Error"};
    }
    void startUpDebugLinesFollowTheLoggingRules()
    {
        QFETCH(QString, rules);
        QFETCH(QStringList, debugLines);
        WorkingDir dir;
        dir.write("test1d.cfe", "C 1\n"); // damaged: size out of range
        QLoggingCategory::setFilterRules(rules);
        QStringList debug;
        QStringList warnings;
        {
            LogCapture log;
            SigAdapter adapter;
            debug = log.messages(QtDebugMsg);
            warnings = log.messages(QtWarningMsg);
        }
        QLoggingCategory::setFilterRules(QString::fromLatin1(testenv::kDebugLineRules));
        QCOMPARE(debug, debugLines);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith("test1d.cfe:1: size"), qPrintable(warnings.first()));
    }

    void curveEntriesOutsideTheRangeAreHeldAtItsEnds()
    {
        const QByteArray text = "C 3\n-0.5 0 2\n0.5 0.5 0.5\n1.5 1 1\n";
        correctiontables::Curves curves;
        QVERIFY(correctiontables::parse1d(text, "t", &curves).error.isEmpty());
        QCOMPARE(curves.red, (std::vector<int>{0, 1, 2}));
        QCOMPARE(curves.blue, (std::vector<int>{2, 1, 2}));
    }

    void generatorOutputWaitsForTheAcknowledgement()
    {
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        generator.maxLevel = 1023;
        SigAdapter adapter;
        QVERIFY(useGenerator(adapter, generator));

        VirtualClock clock(100);
        QVERIFY(openWithReplies(adapter, generator));
        QCOMPARE(clock.requested(), QList<int>{2000}); // the full wait, however fast the reply
        QCOMPARE(SigAdapter::fullScale, 1023);
        QCOMPARE(SigAdapter::levelCount(), 1024);

        QSignalSpy errors(&adapter, &SigAdapter::tcpErrorOccured);
        adapter.chgPattenColor(0.5, 0.25, 1.0, 0, 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(adapter.tcp->state(), int(Acknowledged));
        QCOMPARE(generator.requests().size(), 1);
        const auto request = generator.requests().first();
        QCOMPARE(request.r, 512); // 0.5 x 1023 = 511.5 goes up
        QCOMPARE(request.g, 256);
        QCOMPARE(request.b, 1023);
        QCOMPARE(PatternTcp::sequenceNumber, request.sequence + 1); // acknowledged
        QVERIFY(!adapter.window->isVisible());

        adapter.stopPattern();
        QTRY_COMPARE(generator.exitCount(), 1);
    }

    void acknowledgementIsAwaitedUpToTheLastPoll_data()
    {
        QTest::addColumn<int>("ackAfterMs");
        QTest::addColumn<int>("errors");
        // Polls at 0, 50, ..., 5000 ms after the request; one more 50 ms wait ends in the error.
        QTest::newRow("after 4 seconds") << 4000 << 0;
        QTest::newRow("just before the last poll") << 5000 << 0;
        QTest::newRow("during the wait after the last poll is late") << 5050 << 1;
        QTest::newRow("never") << -1 << 1;
    }
    void acknowledgementIsAwaitedUpToTheLastPoll()
    {
        QFETCH(int, ackAfterMs);
        QFETCH(int, errors);
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        SigAdapter adapter;
        QVERIFY(useGenerator(adapter, generator));
        {
            VirtualClock startClock(100);
            QVERIFY(openWithReplies(adapter, generator));
        }
        generator.holdReplies = true;
        // Inside the virtual wait that reaches the time: send the reply and let it arrive, so the
        // boundary rows do not depend on how fast the loopback is.
        const auto acknowledge = [&] {
            // The generator reads the colour as the loopback brings it, which a busy machine may
            // hold up past the virtual time.
            testenv::waitUntil([&] { return !generator.pending().isEmpty(); }, 5000);
            generator.releaseHeld();
            QElapsedTimer real;
            real.start();
            while (adapter.tcp->state() != Acknowledged && real.elapsed() < 5000)
                platform::waitProcessingEvents(5);
        };
        QSignalSpy spy(&adapter, &SigAdapter::tcpErrorOccured);
        for (int colour = 0; colour < 2; ++colour) {
            VirtualClock clock(5);
            if (ackAfterMs >= 0)
                clock.schedule(ackAfterMs, acknowledge);
            adapter.chgPattenColor(0.1 * colour, 0.2, 0.3, 0, 0);
            QCOMPARE(spy.count(), errors * (colour + 1)); // once per colour
            if (errors > 0) {
                QCOMPARE(clock.waits(), 101); // 101 polls, 50 ms apart: about 5 seconds
                QCOMPARE(clock.elapsed(), qint64(101 * 50));
            } else {
                QCOMPARE(clock.elapsed(), qint64(ackAfterMs));
            }
        }
        if (ackAfterMs < 0) { // the second request carries a number of its own
            // Unacknowledged, it may not have been read yet when its wait gave up.
            QTRY_COMPARE(generator.requests().size(), 2);
            QCOMPARE(generator.requests().at(1).sequence, generator.requests().at(0).sequence + 1);
        }
    }

    void aStopEndsTheGeneratorsWaitsWithoutAFailure_data()
    {
        QTest::addColumn<bool>("atInit");
        QTest::newRow("the INI wait") << true;
        QTest::newRow("a colour's acknowledgement") << false;
    }
    void aStopEndsTheGeneratorsWaitsWithoutAFailure()
    {
        QFETCH(bool, atInit);
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        SigAdapter adapter;
        QVERIFY(useSilentGenerator(adapter, generator, !atInit));
        VirtualClock clock(5);
        bool stopped = false;
        clock.schedule(1000, [&] { stopped = true; });
        adapter.setStopCheck([&] { return stopped; });
        QSignalSpy errors(&adapter, &SigAdapter::tcpErrorOccured);
        if (atInit) {
            // The generator announced its level at once; stopped, the output does not open.
            QVERIFY(!adapter.startPattern());
        } else {
            adapter.chgPattenColor(0.5, 0.5, 0.5, 0, 0);
            // Within a poll of the stop, where the wait would go on to 5050 ms; and the stop is
            // no failure of the generator.
            QVERIFY2(clock.elapsed() <= 1050, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(errors.count(), 0);
        }
    }

    // A generator acknowledges the last run's colour after that colour's wait has failed, or
    // after the operator stopped in it: the acknowledgement comes 2 s into the wait for the next
    // run's first colour, which goes on to its own acknowledgement, or fails, as if it had not
    // come.
    void aLateAcknowledgementIsNotTakenForTheNextRunsColour_data()
    {
        QTest::addColumn<bool>("lastStopped");
        QTest::addColumn<int>("ownAckAtMs"); // into the next colour's wait; -1: never
        QTest::newRow("failed colour, the next one's acknowledgement follows") << false << 3000;
        QTest::newRow("failed colour, the next one is never acknowledged") << false << -1;
        QTest::newRow("stopped colour, the next one's acknowledgement follows") << true << 3000;
    }
    void aLateAcknowledgementIsNotTakenForTheNextRunsColour()
    {
        QFETCH(bool, lastStopped);
        QFETCH(int, ownAckAtMs);
        bool stopped = false;
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        SigAdapter adapter;
        QVERIFY(useGeneratorStoppedBy(adapter, generator, stopped));
        QSignalSpy errors(&adapter, &SigAdapter::tcpErrorOccured);
        {
            VirtualClock clock(1);
            QVERIFY(openWithReplies(adapter, generator));
            generator.lateReplies = 1;
            if (lastStopped)
                clock.schedule(clock.elapsed() + 1000, [&] { stopped = true; });
            adapter.chgPattenColor(0.0, 0.0, 1.0, 1, 90); // blue
        }
        QCOMPARE(errors.count(), lastStopped ? 0 : 1);
        adapter.stopPattern();
        QTRY_COMPARE(generator.lateCount(), 1);
        stopped = false;
        errors.clear();

        LogCapture log;
        const auto readReplies = [&] { return log.messages().filter("read RSP seq").size(); };
        // Sends the oldest late reply and lets the client read it.
        const auto answerLate = [&] {
            const int before = readReplies();
            // A reply held back for the colour just sent is there once the generator has read it,
            // which a busy machine may hold up past the virtual time.
            testenv::waitUntil([&] { return generator.lateCount() > 0; }, 5000);
            if (generator.answerLate())
                testenv::waitUntil([&] { return readReplies() > before; }, 5000);
        };
        VirtualClock clock(1);
        QVERIFY(openWithReplies(adapter, generator));
        const qint64 sentAt = clock.elapsed();
        if (ownAckAtMs >= 0)
            generator.lateReplies = 1;
        else
            generator.answerRequests = false;
        clock.schedule(sentAt + 2000, answerLate);
        if (ownAckAtMs >= 0)
            clock.schedule(sentAt + ownAckAtMs, answerLate);
        adapter.chgPattenColor(1.0, 1.0, 1.0, 1, 0); // white

        if (ownAckAtMs >= 0) {
            QCOMPARE(clock.elapsed() - sentAt, qint64(ownAckAtMs));
            QCOMPARE(errors.count(), 0);
            QCOMPARE(adapter.tcp->state(), int(Acknowledged));
        } else {
            QCOMPARE(clock.elapsed() - sentAt, qint64(101 * 50));
            QCOMPARE(errors.count(), 1);
        }
        QCOMPARE(generator.lateCount(), 0);
        QCOMPARE(readReplies(), ownAckAtMs >= 0 ? 2 : 1); // the stale one was read, and skipped
        // A colour never acknowledged may not have been read yet when its wait gave up.
        QTRY_COMPARE(generator.requests().size(), 2);
        QCOMPARE(generator.requests().at(1).sequence, generator.requests().at(0).sequence + 1);
    }

    // The operator stops in the INI wait before the generator has answered and starts again at
    // once; the generator's reply to the stopped INI comes half a second later. The new run's
    // full scale is the one the generator announces, not the sum of the two replies.
    void aStoppedInitsLateReplyIsNotAddedToTheNextOnes()
    {
        bool stopped = false;
        WorkingDir dir;
        PatternGeneratorEmulator generator; // announces 255
        SigAdapter adapter;
        QVERIFY(useGeneratorStoppedBy(adapter, generator, stopped));
        VirtualClock clock(5);
        LogCapture log;

        generator.lateReplies = 1;
        clock.schedule(500, [&] { stopped = true; });
        QVERIFY(!adapter.startPattern());
        adapter.stopPattern();
        QTRY_COMPARE(generator.lateCount(), 1);
        stopped = false;

        const int startWaits = clock.waits();
        clock.schedule(clock.elapsed() + 500, [&] {
            // An INI the new start has sent by then is answered at once, before the late reply.
            if (adapter.tcp->state() == InitSent)
                testenv::waitUntil([&] { return adapter.tcp->maxValue() != 0; }, 5000);
            const int reads = log.messages().count("readData");
            QVERIFY(generator.answerLate());
            testenv::waitUntil([&] { return log.messages().count("readData") > reads; }, 5000);
        });
        QVERIFY(openWithReplies(adapter, generator));
        QCOMPARE(SigAdapter::fullScale, 255);
        QCOMPARE(generator.initCount(), 2);
        // The new INI went out once the stopped one's time was over, and had its whole wait.
        const QList<int> waits = clock.requested().mid(startWaits);
        QCOMPARE(waits.size(), 2);
        QVERIFY2(waits.first() > 0 && waits.first() <= 2000, qPrintable(QString::number(waits.first())));
        QCOMPARE(waits.last(), 2000);

        adapter.chgPattenColor(0.5, 0.5, 0.5, 0, 0);
        // Its acknowledgement is waited for under the virtual clock, which a busy machine may
        // outlast: the generator may read the colour only after the wait.
        QTRY_COMPARE(generator.requests().size(), 1);
        QCOMPARE(generator.requests().first().r, 128); // half of 255, not full white of 510
    }

    // The wait for a stopped INI's reply ends at a stop like the INI wait itself: the output
    // does not open and no INI goes out. Once the stop is lifted, the next start opens it.
    void aStopEndsTheWaitForAStoppedInitsReply_data()
    {
        QTest::addColumn<int>("stopAtMs"); // into the second start; 0: the stop is still standing
        QTest::newRow("the stop still standing") << 0;
        QTest::newRow("a stop during the wait") << 500;
    }
    void aStopEndsTheWaitForAStoppedInitsReply()
    {
        QFETCH(int, stopAtMs);
        bool stopped = true;
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        SigAdapter adapter;
        QVERIFY(useGeneratorStoppedBy(adapter, generator, stopped));
        VirtualClock clock(5);
        QVERIFY(!adapter.startPattern()); // stopped in its INI wait at once
        QTRY_COMPARE(generator.initCount(), 1);

        if (stopAtMs > 0) {
            stopped = false;
            clock.schedule(clock.elapsed() + stopAtMs, [&] { stopped = true; });
        }
        QVERIFY(!adapter.startPattern());
        platform::waitProcessingEvents(20);
        QCOMPARE(generator.initCount(), 1);

        stopped = false;
        QVERIFY(openWithReplies(adapter, generator));
        QCOMPARE(generator.initCount(), 2);
        QCOMPARE(SigAdapter::fullScale, 255);
    }

    void connectionBoxWaitsUntilTheWaitIsOver_data()
    {
        QTest::addColumn<bool>("atInit");
        QTest::newRow("the INI wait") << true;
        QTest::newRow("a colour's acknowledgement") << false;
    }
    void connectionBoxWaitsUntilTheWaitIsOver()
    {
        QFETCH(bool, atInit);
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        SigAdapter adapter;
        QVERIFY(useSilentGenerator(adapter, generator, !atInit));
        boxes->clear(); // the first connection's
        VirtualClock clock(5);
        // During the wait the generator drops the connection, and the client gets it back.
        bool droppedAndBack = false;
        clock.schedule(1000, [&] {
            generator.closeClient();
            if (!testenv::waitUntil([&] { return !adapter.tcp->isConnected(); }, 5000))
                return;
            adapter.tcp->connectToServer();
            droppedAndBack = testenv::waitUntil([&] { return adapter.tcp->isConnected(); }, 5000);
        });
        QSignalSpy errors(&adapter, &SigAdapter::tcpErrorOccured);
        if (atInit) {
            adapter.startPattern();
        } else {
            adapter.chgPattenColor(0.5, 0.5, 0.5, 0, 0);
        }
        QVERIFY(droppedAndBack);
        // The box did not stand over the wait, which kept its clock and its outcome: the whole
        // INI wait, or every poll of a colour that the new connection never acknowledges.
        QCOMPARE(boxes->count(), 0);
        if (atInit) {
            QCOMPARE(clock.requested(), QList<int>{2000});
        } else {
            QCOMPARE(clock.waits(), 101);
            QCOMPARE(errors.count(), 1);
        }
        // It comes once the wait is over.
        QVERIFY(testenv::waitUntil([&] { return boxes->count() == 1; }, 5000));
        QCOMPARE(boxes->last().title, QString("Measure"));
        QCOMPARE(boxes->last().text, QString("Monitor Color Pattern Tcp connected."));
    }

    void aPollHeldUpByTheOperatorKeepsTheWaitsClock_data()
    {
        QTest::addColumn<bool>("acknowledgedMeanwhile");
        QTest::newRow("no acknowledgement: the wait ends at its time") << false;
        QTest::newRow("acknowledged while the poll was held") << true;
    }
    void aPollHeldUpByTheOperatorKeepsTheWaitsClock()
    {
        // At 4 s of the wait something the operator raised (a box) keeps one poll for 1.5 s of
        // real time. The wait's clock goes on meanwhile: 4 s and 1.5 s are past its 5050 ms, so
        // no poll follows; an acknowledgement that came during the hold is taken.
        QFETCH(bool, acknowledgedMeanwhile);
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        SigAdapter adapter;
        QVERIFY(useSilentGenerator(adapter, generator, true));
        VirtualClock clock(5);
        clock.schedule(4000, [&] {
            if (acknowledgedMeanwhile) {
                const quint32 n = PatternTcp::sequenceNumber;
                generator.sendRaw(QByteArray("RSP") + char(n >> 24) + char(n >> 16) + char(n >> 8) + char(n));
            }
            platform::waitProcessingEvents(1500);
        });
        QSignalSpy errors(&adapter, &SigAdapter::tcpErrorOccured);
        adapter.chgPattenColor(0.5, 0.5, 0.5, 0, 0);
        QCOMPARE(clock.waits(), 80); // the 80th poll was held; 101 with the clock stopped
        QCOMPARE(errors.count(), acknowledgedMeanwhile ? 0 : 1);
    }

    void generatorNotConnectedFailsAtOnce()
    {
        WorkingDir dir;
        SigAdapter adapter;
        SigAdapter::setSigType(1);
        VirtualClock clock;
        QVERIFY(!adapter.startPattern());
        QCOMPARE(clock.waits(), 0);
        QSignalSpy spy(&adapter, &SigAdapter::tcpErrorOccured);
        adapter.chgPattenColor(0.5, 0.5, 0.5, 0, 0);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(clock.waits(), 0);
    }

    void generatorSilentAfterInitFails()
    {
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        generator.answerInit = false;
        SigAdapter adapter;
        QVERIFY(useGenerator(adapter, generator));
        VirtualClock clock(20);
        QVERIFY(!adapter.startPattern());
        QCOMPARE(clock.requested(), QList<int>{2000});
        QCOMPARE(SigAdapter::fullScale, 0);
    }

    void openingFromAWorkerRunsOnTheGuiThread()
    {
        WorkingDir dir;
        SigAdapter adapter;
        SigAdapter::setSigType(0);
        std::atomic<bool> done{false};
        bool opened = false;
        std::thread worker([&] {
            opened = adapter.startPattern();
            done = true;
        });
        QTRY_VERIFY(done);
        worker.join();
        QVERIFY(opened);
        QVERIFY(adapter.window->isVisible());
        QCOMPARE(SigAdapter::fullScale, 255);
    }

    void theRunsWindowStaysOnTop_data()
    {
        QTest::addColumn<Before>("before");
        QTest::addColumn<bool>("fromWorker"); // opened as the run's worker opens it
        QTest::newRow("hidden, opened by the run") << Before::Hidden << false;
        QTest::newRow("hidden, opened by the run's worker") << Before::Hidden << true;
        QTest::newRow("shown by the pattern button, left as it is") << Before::ShownOnTop << true;
        QTest::newRow("shown without the flag, keeps its place and colour") << Before::ShownPlain << false;
        QTest::newRow("hidden at the last run's end, shown in its place") << Before::ClosedByARun << false;
    }
    void theRunsWindowStaysOnTop()
    {
        QFETCH(Before, before);
        QFETCH(bool, fromWorker);
        WorkingDir dir;
        SigAdapter adapter;
        SigAdapter::setSigType(0);
        PatternWindow* pattern = adapter.window;
        const QRect place(130, 90, 900, 640);
        switch (before) {
        case Before::Hidden: break;
        case Before::ShownOnTop: adapter.showPattern(); break;
        case Before::ShownPlain: pattern->show(); break;
        case Before::ClosedByARun: QVERIFY(adapter.startPattern()); break;
        }
        if (before != Before::Hidden) {
            QVERIFY(QTest::qWaitForWindowExposed(pattern));
            pattern->setGeometry(place);
            adapter.chgPattenColor(0.2, 0.4, 0.6, 0, 30);
        }
        if (before == Before::ClosedByARun) {
            adapter.stopPattern();
            QVERIFY(!pattern->isVisible());
        }
        EventCounter hides(pattern, QEvent::Hide);

        std::atomic<bool> done{false};
        bool opened = false;
        if (fromWorker) {
            std::thread worker([&] {
                opened = adapter.startPattern();
                done = true;
            });
            QTRY_VERIFY(done);
            worker.join();
        } else {
            opened = adapter.startPattern();
        }

        QVERIFY(opened);
        QVERIFY(pattern->isVisible());
        QVERIFY(pattern->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(pattern->isWindow());
        // A window the operator already sees on top is not hidden and shown anew: that would take
        // the keyboard from a box open meanwhile.
        if (before == Before::ShownOnTop)
            QCOMPARE(hides.count(), 0);
        if (before != Before::Hidden) {
            QVERIFY(QTest::qWaitForWindowExposed(pattern));
            QCOMPARE(pattern->geometry(), place);
            QCOMPARE(pattern->palette().color(QPalette::Window), QColor(51, 102, 153));
            QCOMPARE(pattern->windowTitle(), QString("TestPattern  Gray 30%"));
        }
        adapter.stopPattern();
        QVERIFY(!pattern->isVisible());
    }

    void aColourIsOnTheScreenWhenTheWorkersCallReturns_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("a gray patch") << 0;
        QTest::newRow("free measurement, under the controls") << int(PatternWindow::kFreeMode);
    }
    void aColourIsOnTheScreenWhenTheWorkersCallReturns()
    {
        // The engine sends the instrument its command as soon as the colour change returns: by
        // then the window has painted the colour and handed it to the screen, whatever the GUI
        // thread had queued meanwhile.
        QFETCH(int, mode);
        WorkingDir dir;
        SigAdapter adapter;
        showLocally(adapter);
        PatternWindow* pattern = adapter.window;
        QVERIFY(QTest::qWaitForWindowExposed(pattern));
        adapter.chgPattenColor(0.0, 0.0, 0.0, mode, 0);
        QTRY_COMPARE(shownAtTheColoursMiddle(pattern), QColor(0, 0, 0));

        ColourRequester requester;
        connect(&requester, &ColourRequester::colour, &adapter, &SigAdapter::chgPattenColor,
                Qt::BlockingQueuedConnection);
        WorkQueuedBehind behind(pattern);
        std::thread worker([&] {
            emit requester.colour(0.2, 0.4, 0.6, mode, 50);
            behind.callReturned = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(behind.looked, 15000);
        worker.join();
        QCOMPARE(behind.seen, QColor(51, 102, 153));
    }

    void aMinimisedWindowComesBackForTheRun_data()
    {
        QTest::addColumn<bool>("hiddenSince"); // hidden at the end of the run it was minimised in
        QTest::addColumn<bool>("maximised");
        QTest::newRow("minimised during the run before") << true << false;
        QTest::newRow("shown by the pattern button, then minimised") << false << false;
        QTest::newRow("minimised from maximised: maximised again") << true << true;
    }
    void aMinimisedWindowComesBackForTheRun()
    {
        QFETCH(bool, hiddenSince);
        QFETCH(bool, maximised);
        WorkingDir dir;
        SigAdapter adapter;
        SigAdapter::setSigType(0);
        PatternWindow* pattern = adapter.window;
        if (hiddenSince)
            QVERIFY(adapter.startPattern());
        else
            adapter.showPattern();
        QVERIFY(QTest::qWaitForWindowExposed(pattern));
        const Qt::WindowStates before = maximised ? Qt::WindowMaximized : Qt::WindowNoState;
        pattern->setWindowState(before | Qt::WindowMinimized);
        QVERIFY(pattern->isMinimized());
        if (hiddenSince) {
            // Hidden as it was before it was minimised: a window manager may keep a window
            // hidden while minimised as its own and give it back without its stay-on-top.
            adapter.stopPattern();
            QVERIFY(!pattern->isVisible());
            QCOMPARE(pattern->windowState(), before);
        }

        QVERIFY(adapter.startPattern());

        QVERIFY(pattern->isVisible());
        QVERIFY(!pattern->isMinimized());
        QCOMPARE(pattern->windowState(), before);
        QVERIFY(pattern->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    }

    void aRunOnTheGeneratorShowsNoWindow_data()
    {
        QTest::addColumn<bool>("generatorAnswers");
        QTest::newRow("the generator opens") << true;
        QTest::newRow("no generator") << false;
    }
    void aRunOnTheGeneratorShowsNoWindow()
    {
        QFETCH(bool, generatorAnswers);
        WorkingDir dir;
        PatternGeneratorEmulator generator;
        SigAdapter adapter;
        if (generatorAnswers)
            QVERIFY(useGenerator(adapter, generator));
        else
            SigAdapter::setSigType(1);
        VirtualClock clock(5);
        const GeneratorReplyWait replies(adapter.tcp, generator);
        QCOMPARE(adapter.startPattern(), generatorAnswers);
        adapter.chgPattenColor(0.5, 0.5, 0.5, 0, 0);
        QVERIFY(!adapter.window->isVisible());
        adapter.stopPattern();
        QVERIFY(!adapter.window->isVisible());
    }

    void showPatternKeepsTheWindowOnTop()
    {
        WorkingDir dir;
        SigAdapter adapter;
        SigAdapter::setSigType(0);
        adapter.showPattern();
        QVERIFY(adapter.window->isVisible());
        QVERIFY(adapter.window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        SigAdapter::setSigType(1);
        adapter.window->hide();
        adapter.showPattern();
        QVERIFY(!adapter.window->isVisible());
    }
};

QV_TEST_MAIN_WIDGETS(TestSigAdapter)
#include "tst_sigadapter.moc"
