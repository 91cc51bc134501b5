// The step charts of the gray-scale page (CCT, gamma, luminance, RGB levels, colour difference):
// their grids, target and reference lines, and the mapping of measured values to scene points.

#include "ui/window/cctwindow.h"
#include "ui/window/deltewindow.h"
#include "ui/window/gammawindow.h"
#include "ui/window/lumawindow.h"
#include "ui/window/rgblevelwindow.h"

#include "colour/currentreference.h"
#include "measure/measure.h"
#include "platform/settings.h"
#include "resources/resources.h"
#include "sceneitems.h"
#include "testenv.h"

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QPainter>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Selects which step chart a test row builds; makeChart and mapOn both switch on it, so a row's
// value must name the same chart in each.
enum Chart { Luma, Cct, Gamma, RgbLevel, Delte };

// The windows are placed at (0, 0, 400, 247): a plot of 400 × 200 below the title band.
constexpr int kW = 400;
// Window height: a title band of 47 above a 200-high plot, so plot rows run from y 47 (top) to 247
// (bottom) and columns from x 0 to 400.
constexpr int kH = 247;

// Builds the chart window for a row on the given scene; the tests pass a null engine unless they
// need a measured list. nullptr is reached only for a value outside the enum.
std::unique_ptr<BaseWindow> makeChart(Chart chart, QGraphicsScene* scene, Measure* measure)
{
    switch (chart) {
    case Luma: return std::make_unique<LumaWindow>(scene, measure);
    case Cct: return std::make_unique<CctWindow>(scene, measure);
    case Gamma: return std::make_unique<GammaWindow>(scene, measure);
    case RgbLevel: return std::make_unique<RgbLevelWindow>(scene, measure);
    case Delte: return std::make_unique<DelteWindow>(scene, measure);
    }
    return nullptr;
}

// Forwards to the concrete chart's mapToChart through a static_cast, which is valid only because
// makeChart built the window for the same Chart value.
void mapOn(BaseWindow* w, Chart chart, int step, double value, double* sx, double* sy)
{
    switch (chart) {
    case Luma: static_cast<LumaWindow*>(w)->mapToChart(step, value, sx, sy); break;
    case Cct: static_cast<CctWindow*>(w)->mapToChart(step, value, sx, sy); break;
    case Gamma: static_cast<GammaWindow*>(w)->mapToChart(step, value, sx, sy); break;
    case RgbLevel: static_cast<RgbLevelWindow*>(w)->mapToChart(step, value, sx, sy); break;
    case Delte: static_cast<DelteWindow*>(w)->mapToChart(step, value, sx, sy); break;
    }
}

// Collects the unfilled path items drawn with the given pen colour, so the tests can find target,
// reference and tolerance lines among the grid and labels; an empty list means no such line was
// drawn.
QList<QGraphicsPathItem*> pathsWithPen(const QGraphicsScene& scene, const QColor& colour)
{
    QList<QGraphicsPathItem*> out;
    for (QGraphicsPathItem* p : itemsOf<QGraphicsPathItem>(scene)) {
        if (p->pen().color() == colour && p->brush().style() == Qt::NoBrush)
            out.append(p);
    }
    return out;
}

// Pen colour the tests expect for each chart's target line and for the luminance reference curve.
const QColor kTargetGrey(150, 150, 150);
// NaN and infinity feed the edge rows of the level and mapping tables.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Installs a fresh shared colour reference as the current one; any chart that reads the target
// white or gamma afterwards sees it.
void useReference(int standard, int white, double gamma)
{
    setCurrentColorReference(std::make_shared<ColorReference>(standard, white, gamma));
}

} // namespace

// Lets Chart be a QTest data column and be read back by QFETCH.
Q_DECLARE_METATYPE(Chart)

class TestStepCharts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { initPictureResources(); }
    void init()
    {
        // Settings are cleared before each test so a steps value written by one row cannot reach
        // the next; the reference is reset to Rec. 709, its own white and gamma 2.2 for the same
        // reason, since the CCT test replaces it.
        testenv::clearSettings();
        useReference(StandardHdtvRec709, WhiteOwn, 2.2);
    }

    // The step count a list's levels describe is the run's, however far the run got; a level
    // that no run can have is not taken.
    void stepCountFromTheLevels_data()
    {
        QTest::addColumn<double>("level");
        QTest::addColumn<int>("listSize");
        QTest::addColumn<int>("steps");
        // A complete run of N steps has N + 2 entries (white, then the levels 0 to 1), so 22
        // entries with level 1/20 give 20 steps.
        QTest::newRow("1/20 in a complete run of 22") << 1.0 / 20 << 22 << 20;
        QTest::newRow("1/20 with 20 entries") << 1.0 / 20 << 20 << 20;
        // Fewer entries than a full run still yield the count the level gives, because a stopped
        // run keeps its first readings.
        QTest::newRow("1/20 with 19 entries: a stopped run of 20") << 1.0 / 20 << 19 << 20;
        QTest::newRow("1/32 with 13 entries: a stopped run of 32") << 1.0 / 32 << 13 << 32;
        QTest::newRow("1/65535 with 3 entries: a stopped run of 65535") << 1.0 / 65535 << 3 << 65535;
        QTest::newRow("level 1: one step") << 1.0 << 3 << 1;
        // 1e-9 would mean 10^9 steps and 4.5e-8 about 22 million, both above the cap of 65535, so
        // the level is rejected with 0.
        QTest::newRow("1e-9 (10^9 steps) in a list of 22") << 1e-9 << 22 << 0;
        QTest::newRow("4.5e-8 in a list of 22") << 4.5e-8 << 22 << 0;
        QTest::newRow("smallest positive double") << std::numeric_limits<double>::denorm_min() << 22 << 0;
        // 70000 is above 65535, so the level is rejected even though the list is long enough to
        // hold such a run.
        QTest::newRow("1/70000 in a list of 70002: beyond any run") << 1.0 / 70000 << 70002 << 0;
        // Zero, negative, above-one, NaN and infinite levels all give 0 rather than a count.
        QTest::newRow("0") << 0.0 << 22 << 0;
        QTest::newRow("negative") << -0.05 << 22 << 0;
        QTest::newRow("above 1") << 1.5 << 22 << 0;
        QTest::newRow("not a number") << kNaN << 22 << 0;
        QTest::newRow("infinity") << kInf << 22 << 0;
    }
    void stepCountFromTheLevels()
    {
        QFETCH(double, level);
        QFETCH(int, listSize);
        QFETCH(int, steps);
        QCOMPARE(chartgrid::stepsFromLevel(level, listSize), steps);
    }

    // Whatever the settings file or a chart's run holds, the charts loop at most over a run's
    // largest step count.
    void stepCountIsBounded_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("runSteps");
        QTest::addColumn<int>("steps");
        QTest::newRow("setting 20") << 20 << 0 << 20;
        QTest::newRow("setting 65535") << 65535 << 0 << 65535;
        // The stored setting is capped at 65535, including int's maximum.
        QTest::newRow("setting 65536 taken as 65535") << 65536 << 0 << 65535;
        QTest::newRow("setting at the int maximum") << std::numeric_limits<int>::max() << 0 << 65535;
        // A non-zero runSteps replaces the setting (10 wins over 20); 0 leaves the setting in
        // force, and a huge run count is capped like the setting.
        QTest::newRow("run of 10 over the setting") << 20 << 10 << 10;
        QTest::newRow("run count beyond any run") << 20 << 1000000000 << 65535;
    }
    void stepCountIsBounded()
    {
        QFETCH(int, stored);
        QFETCH(int, runSteps);
        QFETCH(int, steps);
        // Written before the axis is built, so stepCount reads this value.
        platform::writeSetting("measure", "steps", stored);
        chartgrid::StepAxis axis;
        axis.runSteps = runSteps;
        QCOMPARE(axis.stepCount(), steps);
    }

    void mapping_data()
    {
        QTest::addColumn<Chart>("chart");
        QTest::addColumn<int>("steps");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");

        // Worked numbers for the luminance chart: x = step / steps × 400 = 10 / 20 × 400 = 200,
        // and y = 47 + (1 − 0.5) × 200 = 147.
        QTest::newRow("luminance: step 10 of 20 at half width") << Luma << 20 << 10 << 0.5 << 200.0 << 147.0;
        // Values above the range are clamped to the top edge at y 47, but -0.1 is not clamped: 47
        // + 1.1 × 200 = 267, below the plot's bottom of 247.
        QTest::newRow("luminance: 1.3 capped at the top") << Luma << 20 << 0 << 1.3 << 0.0 << 47.0;
        QTest::newRow("luminance: -0.1 falls below the plot") << Luma << 20 << 20 << -0.1 << 400.0 << 267.0;
        // NaN maps to the top edge and -inf to the bottom edge, so neither yields a non-finite
        // coordinate.
        QTest::newRow("luminance: not a number stays on the plot") << Luma << 20 << 4 << kNaN << 80.0 << 47.0;
        QTest::newRow("luminance: -inf stays on the plot") << Luma << 20 << 4 << -kInf << 80.0 << 247.0;
        // With the reference set in init, the CCT chart spans 4000 to 9000 K, so 6500 K lands at
        // 47 + 2500 × 200 / 5000 = 147.
        QTest::newRow("cct: 6500 K at step 0") << Cct << 20 << 0 << 6500.0 << 0.0 << 147.0;
        QTest::newRow("cct: 12000 K capped at the top") << Cct << 20 << 5 << 12000.0 << 100.0 << 47.0;
        QTest::newRow("cct: 1499 K raised to the bottom") << Cct << 20 << 5 << 1499.0 << 100.0 << 247.0;
        // The gamma chart spans 1.7 to 2.7, 20 pixels per 0.1: 2.4 gives 47 + 0.3 × 200 = 107, two
        // grid rows above the target at 147.
        QTest::newRow("gamma: the target at mid-height") << Gamma << 20 << 10 << 2.2 << 200.0 << 147.0;
        QTest::newRow("gamma: 2.4 two rows up") << Gamma << 20 << 10 << 2.4 << 200.0 << 107.0;
        QTest::newRow("gamma: infinity capped at the top") << Gamma << 20 << 3 << kInf << 60.0 << 47.0;
        QTest::newRow("gamma: not a number on the top edge") << Gamma << 20 << 3 << kNaN << 60.0 << 47.0;
        // The RGB-level chart puts 0 at mid-height and ±0.8 on the top and bottom edges.
        QTest::newRow("rgb level: 0 at mid-height") << RgbLevel << 20 << 20 << 0.0 << 400.0 << 147.0;
        QTest::newRow("rgb level: 0.8 on the top edge") << RgbLevel << 20 << 1 << 0.8 << 20.0 << 47.0;
        QTest::newRow("rgb level: -0.8 on the bottom edge") << RgbLevel << 20 << 1 << -0.8 << 20.0 << 247.0;
        QTest::newRow("rgb level: not a number stays on the plot") << RgbLevel << 20 << 1 << kNaN << 20.0 << 47.0;
        // The dE chart puts 0 at the bottom edge; 15 is clamped to the top.
        QTest::newRow("dE: 11 or more on the top edge") << Delte << 20 << 2 << 15.0 << 40.0 << 47.0;
        QTest::newRow("dE: 0 on the bottom edge") << Delte << 20 << 2 << 0.0 << 40.0 << 247.0;
        QTest::newRow("dE: -inf stays on the plot") << Delte << 20 << 2 << -kInf << 40.0 << 247.0;
        // A step count below 1 from the setting is used as 1, so step 1 lands on the right edge at
        // x 400 instead of dividing by zero.
        QTest::newRow("steps 0 treated as 1") << Luma << 0 << 1 << 1.0 << 400.0 << 47.0;
        QTest::newRow("steps -5 treated as 1") << Delte << -5 << 1 << 0.0 << 400.0 << 247.0;
        QTest::newRow("gamma: steps 0 treated as 1") << Gamma << 0 << 1 << 2.2 << 400.0 << 147.0;
    }

    void mapping()
    {
        QFETCH(Chart, chart);
        QFETCH(int, steps);
        QFETCH(int, step);
        QFETCH(double, value);
        QFETCH(double, sx);
        QFETCH(double, sy);

        // The setting must be written before the window is built, so the row's step count is the
        // one mapped against.
        platform::writeSetting("measure", "steps", steps);
        QGraphicsScene scene;
        auto window = makeChart(chart, &scene, nullptr);
        window->place(0, 0, kW, kH);
        double x = -1, y = -1;
        mapOn(window.get(), chart, step, value, &x, &y);
        // Checked first so that a NaN or infinity fails plainly instead of through the
        // comparisons.
        QVERIFY(std::isfinite(x) && std::isfinite(y));
        // x is compared exactly and y only to within 1e-9, since products such as 0.3 × 200 are
        // not exact in floating point.
        QCOMPARE(x, sx);
        QVERIFY2(std::abs(y - sy) < 1e-9, qPrintable(QString::number(y)));
    }

    // A run's own step count wins over the setting once the page has told the chart about it.
    void runStepsOverrideSetting()
    {
        platform::writeSetting("measure", "steps", 10);
        QGraphicsScene scene;
        GammaWindow gamma(&scene, nullptr);
        gamma.place(0, 0, kW, kH);
        // runSteps 20 takes over from the setting of 10: step 10 maps halfway, to x 200.
        gamma.runSteps = 20;
        double x, y;
        gamma.mapToChart(10, 2.2, &x, &y);
        QCOMPARE(x, 200.0);
        // With runSteps back at 0, the setting of 10 applies again and step 10 is the last column,
        // x 400.
        gamma.runSteps = 0;
        gamma.mapToChart(10, 2.2, &x, &y);
        QCOMPARE(x, 400.0);
    }

    void gridAndLabels_data()
    {
        QTest::addColumn<Chart>("chart");
        QTest::addColumn<QStringList>("rowLabels");
        QTest::newRow("cct around D65") << Cct
            << QStringList{"8500", "8000", "7500", "7000", "6500", "6000", "5500", "5000", "4500"};
        QTest::newRow("gamma around 2.2") << Gamma
            << QStringList{"2.6", "2.5", "2.4", "2.3", "2.2", "2.1", "2.0", "1.9", "1.8"};
        QTest::newRow("luminance") << Luma
            << QStringList{"0.9", "0.8", "0.7", "0.6", "0.5", "0.4", "0.3", "0.2", "0.1"};
        // The middle row, at y 147, reads 0.
        QTest::newRow("rgb levels, the middle reads 0") << RgbLevel
            << QStringList{"0.4", "0.3", "0.2", "0.1", "0", "-0.1", "-0.2", "-0.3", "-0.4"};
    }

    void gridAndLabels()
    {
        QFETCH(Chart, chart);
        QFETCH(QStringList, rowLabels);
        QGraphicsScene scene;
        auto window = makeChart(chart, &scene, nullptr);
        window->place(0, 0, kW, kH);

        QList<QGraphicsLineItem*> dotted;
        for (QGraphicsLineItem* line : itemsOf<QGraphicsLineItem>(scene)) {
            if (line->pen().style() == Qt::DotLine)
                dotted.append(line);
        }
        // Thirteen dotted lines: nine horizontal rows at y 67 to 227, 20 apart, then four
        // verticals at x 80, 160, 240 and 320, in the order itemsOf returns them.
        QCOMPARE(dotted.size(), 13);
        for (int i = 0; i < 9; ++i) {
            // Horizontal rows run from x 1 to 399, one pixel inside each side of the plot.
            QCOMPARE(dotted[i]->line(), QLineF(1, 67 + 20 * i, 399, 67 + 20 * i));
            QCOMPARE(dotted[i]->pen().color(), QColor(Qt::darkGray));
        }
        for (int j = 0; j < 4; ++j)
            QCOMPARE(dotted[9 + j]->line(), QLineF(80 * (j + 1), 47, 80 * (j + 1), 240));

        const QList<QGraphicsSimpleTextItem*> labels = itemsOf<QGraphicsSimpleTextItem>(scene);
        // Nine row labels and four column labels, with the same ordering assumption as the dotted
        // lines.
        QCOMPARE(labels.size(), 13);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(labels[i]->text(), rowLabels[i]);
            // Centred on its row: shifted up by half its own height.
            const double h = labels[i]->boundingRect().height();
            QCOMPARE(labels[i]->pos(), QPointF(5, 67 + 20 * i - h / 2));
        }
        // Column labels read as fractions of the run: 0.2 at x 80 is one fifth of 400.
        const QStringList columns{"0.2", "0.4", "0.6", "0.8"};
        for (int j = 0; j < 4; ++j) {
            QCOMPARE(labels[9 + j]->text(), columns[j]);
            // Shifted left by half its height, not its width.
            const double h = labels[9 + j]->boundingRect().height();
            QCOMPARE(labels[9 + j]->pos(), QPointF(80 * (j + 1) - h / 2, 235));
        }
    }

    void cctTargetLineAtReferenceWhite_data()
    {
        QTest::addColumn<int>("white");
        QTest::newRow("D65") << int(WhiteOwn);
        QTest::newRow("D93") << int(WhiteD93);
        QTest::newRow("D50") << int(WhiteD50);
    }

    void cctTargetLineAtReferenceWhite()
    {
        QFETCH(int, white);
        useReference(StandardHdtvRec709, white, 2.2);
        QGraphicsScene scene;
        CctWindow cct(&scene, nullptr);
        cct.place(0, 0, kW, kH);

        // The expected target comes from the current reference white's CCT, truncated to int, so
        // the check follows whichever white the row installed.
        const int target = CColor(currentColorReference()->white).GetCCT();
        QCOMPARE(cct.targetCct, target);
        QCOMPARE(cct.maxCct - cct.minCct, 5000);
        // Rounded down to a hundred by integer division: a target of 6504 gives (6504 + 2500) /
        // 100 × 100 = 9000, hence a span of 4000 to 9000 K.
        QCOMPARE(cct.maxCct, (target + 2500) / 100 * 100);

        const auto lines = pathsWithPen(scene, kTargetGrey);
        QCOMPARE(lines.size(), 1);
        const QPainterPath path = lines[0]->path();
        // Same scale as the chart's, truncated to int; for a target of 6500 and a maximum of 9000,
        // ty = 47 + 2500 × 200 / 5000 = 147.
        const int ty = int(47 + double(cct.maxCct - target) * 200 / 5000);
        QCOMPARE(path.elementAt(0).x, 30.0);
        QCOMPARE(path.elementAt(0).y, double(ty));
        QCOMPARE(path.elementAt(1).x, 400.0);
        // The reference white's own temperature maps onto the line.
        double x, y;
        cct.mapToChart(0, target, &x, &y);
        // Checked only to within a pixel, because ty was truncated while mapToChart returns an
        // unrounded y.
        QVERIFY(std::abs(y - ty) < 1.0);
    }

    void gammaTargetAndTolerance()
    {
        QGraphicsScene scene;
        GammaWindow gamma(&scene, nullptr);
        gamma.place(0, 0, kW, kH);
        // The gamma chart spans 0.5 on either side of the reference's 2.2.
        QCOMPARE(gamma.maxGamma, 2.7);
        QCOMPARE(gamma.minGamma, 1.7);

        const auto target = pathsWithPen(scene, kTargetGrey);
        QCOMPARE(target.size(), 1);
        QCOMPARE(target[0]->path().elementAt(0).x, 20.0);
        QCOMPARE(target[0]->path().elementAt(0).y, 147.0);
        QCOMPARE(target[0]->path().elementAt(1).x, 380.0);

        // The tolerance band is two green lines at gamma 2.3 (y 127) and 2.1 (y 167), each 20
        // pixels from the target line.
        const auto band = pathsWithPen(scene, QColor(Qt::green));
        QCOMPARE(band.size(), 2);
        QCOMPARE(QPointF(band[0]->path().elementAt(0)), QPointF(40, 127));
        QCOMPARE(QPointF(band[0]->path().elementAt(1)), QPointF(360, 127));
        QCOMPARE(QPointF(band[1]->path().elementAt(0)), QPointF(40, 167));
    }

    void rgbLevelTargetLine()
    {
        QGraphicsScene scene;
        RgbLevelWindow rgb(&scene, nullptr);
        // Placed off the origin at (10, 20) to check that the target line follows the window's
        // offset; the plot's mid-height is then 20 + 47 + 100 = 167.
        rgb.place(10, 20, kW, kH);
        const auto target = pathsWithPen(scene, kTargetGrey);
        QCOMPARE(target.size(), 1);
        const QPainterPath path = target[0]->path();
        // One pixel above the zero level of the mapping.
        QCOMPARE(QPointF(path.elementAt(0)), QPointF(30, 20 + 100 + 46));
        // The line ends at x 410, the window's left edge of 10 plus its width.
        QCOMPARE(QPointF(path.elementAt(path.elementCount() - 1)), QPointF(410, 166));
    }

    // The charts' own lines need a step count too: one below 1 counts as a single step instead
    // of dividing by zero and leaving the lines out.
    void ownLinesWithStepsBelowOne_data()
    {
        QTest::addColumn<int>("steps");
        QTest::newRow("steps 0") << 0;
        QTest::newRow("steps -3") << -3;
    }

    void ownLinesWithStepsBelowOne()
    {
        QFETCH(int, steps);
        platform::writeSetting("measure", "steps", steps);
        QGraphicsScene scene;
        GammaWindow gamma(&scene, nullptr);
        gamma.place(0, 0, kW, kH);
        auto target = pathsWithPen(scene, kTargetGrey);
        QCOMPARE(target.size(), 1);
        // With a single step, the gamma target runs right to left, from x 400 to 0.
        QCOMPARE(QPointF(target[0]->path().elementAt(0)), QPointF(kW, 147));
        QCOMPARE(QPointF(target[0]->path().elementAt(1)), QPointF(0, 147));

        scene.clear();
        LumaWindow luma(&scene, nullptr);
        luma.place(0, 0, kW, kH);
        // For one step, the luminance reference is just its two ends: bottom-left (0, 247) to
        // top-right (400, 47).
        QCOMPARE(luma.referenceItem->path().elementCount(), 2);
        QCOMPARE(QPointF(luma.referenceItem->path().elementAt(0)), QPointF(0, kH));
        QCOMPARE(QPointF(luma.referenceItem->path().elementAt(1)), QPointF(kW, 47));

        scene.clear();
        RgbLevelWindow rgb(&scene, nullptr);
        rgb.place(0, 0, kW, kH);
        target = pathsWithPen(scene, kTargetGrey);
        QCOMPARE(target.size(), 1);
        QCOMPARE(target[0]->path().elementCount(), 2);
        QCOMPARE(QPointF(target[0]->path().elementAt(1)), QPointF(kW, 146));
    }

    void lumaReferenceCurve_data()
    {
        QTest::addColumn<int>("gammaType");
        QTest::addColumn<double>("white");
        QTest::addColumn<double>("black");
        QTest::addColumn<double>("firstY");
        QTest::addColumn<double>("midValue");
        // Power law: the midpoint value is 0.5^2.2 ≈ 0.218, drawn at about 47 + 0.782 × 200 ≈
        // 203.5.
        QTest::newRow("power law 2.2") << 0 << 100.0 << 0.0 << 247.0 << std::pow(0.5, 2.2);
        QTest::newRow("bt1886 with black 0 is the 2.4 power") << 1 << 100.0 << 0.0 << 247.0 << std::pow(0.5, 2.4);
        // With white 100 and black 1, the curve starts at Lb / Lw = 0.01, so its first point is
        // 200 × 0.01 above the bottom, at 245; the midpoint is the BT.1886 value at input 0.5,
        // (0.5 × Lw^(1/2.4) + 0.5 × Lb^(1/2.4))^2.4, divided by Lw.
        QTest::newRow("bt1886 with black starts at Lb/Lw") << 1 << 100.0 << 1.0 << 247.0 - 200 * 0.01
            << std::pow(std::pow(100, 1 / 2.4) * 0.5 + std::pow(1.0, 1 / 2.4) * 0.5, 2.4) / 100;
    }

    void lumaReferenceCurve()
    {
        QFETCH(int, gammaType);
        QFETCH(double, white);
        QFETCH(double, black);
        QFETCH(double, firstY);
        QFETCH(double, midValue);
        Measure measure;
        // The second component of each colour sets a luminance: the first entry gives white, the
        // second black.
        measure.setResults(Measure::GrayResults, {CColor(95, white, 108), CColor(1, black, 1)});
        QGraphicsScene scene;
        LumaWindow luma(&scene, &measure);
        luma.place(0, 0, kW, kH);
        // place draws the curve for the reference gamma; for the BT.1886 rows the items are
        // removed and the reference is redrawn with true, which these rows expect to give the
        // BT.1886 curve.
        if (gammaType == 1) {
            luma.removeItems();
            luma.drawReference(true);
        }
        QVERIFY(luma.referenceItem);
        QCOMPARE(pathsWithPen(scene, kTargetGrey).size(), 1);
        const QPainterPath path = luma.referenceItem->path();
        // 21 points, one per step from 0 to 20, the last at the top-right corner.
        QCOMPARE(path.elementCount(), 21);
        QVERIFY(std::abs(path.elementAt(0).y - firstY) < 1e-9);
        QCOMPARE(QPointF(path.elementAt(20)), QPointF(400, 47));
        QVERIFY(std::abs(path.elementAt(10).y - (47 + (1 - midValue) * 200)) < 1e-9);
    }

    // White and black measured equal: BT.1886 has no value anywhere, so the curve is empty.
    void bt1886WithoutContrastIsEmpty()
    {
        Measure measure;
        // Equal white and black luminances of 5 leave the BT.1886 scale without a range.
        measure.setResults(Measure::GrayResults, {CColor(1, 5, 1), CColor(1, 5, 1)});
        QGraphicsScene scene;
        LumaWindow luma(&scene, &measure);
        luma.place(0, 0, kW, kH);
        // refLuminance at step 3 of 20 must come back as NaN rather than a finite value.
        QVERIFY(std::isnan(luma.refLuminance(3, 20)));
        luma.removeItems();
        luma.drawReference(true);
        QCOMPARE(luma.referenceItem->path().elementCount(), 0);
    }

    void removeItemsForgetsTheCurve()
    {
        QGraphicsScene scene;
        LumaWindow luma(&scene, nullptr);
        luma.place(0, 0, kW, kH);
        QCOMPARE(pathsWithPen(scene, kTargetGrey).size(), 1);
        luma.removeItems();
        QVERIFY(!luma.referenceItem);
        QCOMPARE(pathsWithPen(scene, kTargetGrey).size(), 0);
        luma.removeItems(); // nothing held: nothing happens

        // A clear of the scene deletes the curve; the window must not keep a dangling handle.
        luma.place(0, 0, kW, kH);
        QVERIFY(luma.referenceItem);
        // After the clear, the window must report no curve, and the removeItems that follows must
        // not touch the deleted item.
        scene.clear();
        QVERIFY(!luma.referenceItem);
        luma.removeItems();
    }

    void renderCopiesThePlotArea()
    {
        QGraphicsScene scene;
        GammaWindow gamma(&scene, nullptr);
        gamma.place(0, 0, kW, kH);
        // The target image is 398 wide and 396 high, about twice the 200-high plot.
        QImage image(398, 396, QImage::Format_ARGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            // Renders the window's plot into the whole image; the loop below scans one column for
            // the first green pixel.
            gamma.render(&painter, 0, 0, 398, 396);
        }
        // The plot (without the title band) is stretched to twice its height: the upper green
        // band line at scene y 127 lands near image row (127 - 48) * 2.
        int greenRow = -1;
        for (int yy = 0; yy < image.height() && greenRow < 0; ++yy) {
            // Column 200 lies inside the band line's span of x 40 to 360.
            const QColor c = image.pixelColor(200, yy);
            // A loose green test, strong green and little red, against the black fill.
            if (c.green() > 150 && c.red() < 100)
                greenRow = yy;
        }
        // Within two rows of (127 − 48) × 2 = 158, allowing for rounding in the stretch.
        QVERIFY(std::abs(greenRow - 158) <= 2);
    }
};

QV_TEST_MAIN_WIDGETS(TestStepCharts)
#include "tst_stepcharts.moc"
