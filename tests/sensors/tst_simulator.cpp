// The simulator instrument: its identity, the "spec.csv" table it reads, its free-mode spectra
// and the noisy target colours it answers for a shown pattern.

#include "logcapture.h"
#include "pattern/sigadapter.h"
#include "sensors/simulator.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The whole table is filled with this value before a spec file is loaded. Any cell that still
// holds 7 afterwards was not written by the file.
constexpr double kPreloaded = 7.0;

// specTable is static and shared by every Simulator and every test case, so its contents carry
// over unless they are reset.
void fillTable(double v)
{
    for (auto& row : Simulator::specTable)
        std::fill(std::begin(row), std::end(row), v);
}

// Plain sums of a table column against the three colour-matching functions.
QVector<double> columnSums(int column)
{
    QVector<double> xyz(3, 0.0);
    // Each colour-matching column is multiplied by the chosen column over all kSpecRows rows.
    // There is no wavelength step or normalisation, so these sums are the exact values GetColor
    // must return.
    for (int i = 0; i < Simulator::kSpecRows; ++i)
        for (int k = 0; k < 3; ++k)
            xyz[k] += Simulator::specTable[i][k] * Simulator::specTable[i][column];
    return xyz;
}

// Copies the three components into a vector, so whole X, Y, Z triples can be compared with
// QCOMPARE.
QVector<double> xyzOf(const CColor& c)
{
    return {c[0], c[1], c[2]};
}

} // namespace

// One expected table cell after loading: row is 0..400, col is 0..11, and value is what the cell
// must hold.
struct Cell
{
    int row, col;
    double value;
};
// Registering the metatype lets QVector<Cell> be used as a QTest data column.
Q_DECLARE_METATYPE(QVector<Cell>)

class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void identity();
    void specFile_data();
    void specFile();
    void missingSpecFile();
    void freeReadingsTakeTheSpectraInTurn();
    void patternReading_data();
    void patternReading();
    void aStopEndsTheReadingAndFailsIt();
    void noiseOfXFromTheRunningGenerator();

private:
    // Path to the shipped spectral table, looked up once for the whole test case.
    QString m_shippedSpec;
    // Temporary working directory for each case, so no case sees another case's spec.csv.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_oldDir;
    // Parent of every Simulator a case creates; its mode and r, g, b are what the simulator reads.
    std::unique_ptr<SigAdapter> m_adapter;
};

void TestSimulator::initTestCase()
{
    m_shippedSpec = QFINDTESTDATA("../../data/spec.csv");
    // QFINDTESTDATA gives an empty string when the file is not found, which stops the whole run
    // here.
    QVERIFY2(!m_shippedSpec.isEmpty(), "data/spec.csv not found");
}

void TestSimulator::init()
{
    // Each case runs in an empty working directory, where the simulator looks for "spec.csv".
    m_oldDir = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(QDir::setCurrent(m_dir->path()));
    // The table is static, so it is zeroed before each case rather than left as the previous case
    // loaded it.
    fillTable(0.0);
    // freeIndex is the static position of the next free-mode spectrum. Without this reset, a case
    // would start wherever the previous one stopped.
    Simulator::freeIndex = 0;
    m_adapter = std::make_unique<SigAdapter>();
}

void TestSimulator::cleanup()
{
    m_adapter.reset(); // deletes the simulators it parents
    // The old directory is restored before m_dir is destroyed, so the temporary directory is no
    // longer the working directory when it is removed.
    QDir::setCurrent(m_oldDir);
    m_dir.reset();
}

void TestSimulator::identity()
{
    auto* sim = new Simulator(m_adapter.get());
    QCOMPARE(sim->parent(), static_cast<QObject*>(m_adapter.get()));
    QCOMPARE(sim->adapter, m_adapter.get());
    QCOMPARE(sim->name, QStringLiteral("Simulator"));
    QCOMPARE(sim->caps, SensorCaps::DirectLink | SensorCaps::Spectrum);
    QCOMPARE(sim->spectrum.minWaveLength, 380);
    QCOMPARE(sim->spectrum.maxWaveLength, 780);
    // 380 to 780 nm in 1 nm steps gives 780 - 380 + 1 = 401 samples.
    QCOMPARE(sim->spectrum.count, 401);
    QVERIFY(!sim->connected);

    QVERIFY(sim->init());
    QVERIFY(sim->connected);
    QCOMPARE(sim->startMeasure(), 1236);
    QCOMPARE(sim->measureDelay, 100); // the engine still waits only the usual delay
    sim->close();
    QVERIFY(!sim->connected);
}

void TestSimulator::specFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QVector<Cell>>("cells");

    // A single-line file loads row 0 only, so row 1 keeps the preloaded 7.
    QTest::newRow("a full line fills twelve columns")
        << QByteArray("1,2,3,4,5,6,7,8,9,10,11,12\n")
        << QVector<Cell>{{0, 0, 1}, {0, 5, 6}, {0, 11, 12}, {1, 0, kPreloaded}};
    QTest::newRow("a field that is not a number counts as 0")
        << QByteArray("1,abc,3,4,5,6,7,8,9,10,11,12\n")
        << QVector<Cell>{{0, 0, 1}, {0, 1, 0}, {0, 2, 3}};
    QTest::newRow("a short line keeps the earlier values of its other cells")
        << QByteArray("1,2\n") << QVector<Cell>{{0, 1, 2}, {0, 2, kPreloaded}, {0, 11, kPreloaded}};
    // Empty fields do not use up a column: "1,,2,,,3" fills columns 0, 1 and 2, and column 3 stays
    // 7.
    QTest::newRow("empty fields are skipped")
        << QByteArray("1,,2,,,3\n") << QVector<Cell>{{0, 0, 1}, {0, 1, 2}, {0, 2, 3}, {0, 3, kPreloaded}};
    QTest::newRow("fields past the twelfth are ignored")
        << QByteArray("1,2,3,4,5,6,7,8,9,10,11,12,13\n")
        << QVector<Cell>{{0, 11, 12}, {1, 0, kPreloaded}};
    // Only rows 0 and 1 are in the file; rows 2 through 400 keep their earlier contents.
    QTest::newRow("rows past the end of the file keep their values")
        << QByteArray("1\n2\n") << QVector<Cell>{{0, 0, 1}, {1, 0, 2}, {2, 0, kPreloaded}, {400, 0, kPreloaded}};
    QTest::newRow("nan and inf count as 0")
        << QByteArray("nan,inf,-inf,4\n") << QVector<Cell>{{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 4}};
    QTest::newRow("CRLF line ends")
        << QByteArray("1,2\r\n3,4\r\n") << QVector<Cell>{{0, 1, 2}, {1, 0, 3}, {1, 1, 4}};
    // The first line is 1 << 20 = 1,048,576 digit characters. Row 0 is left as it was, and "5,6"
    // still lands in row 1.
    QTest::newRow("an over-long line keeps its row and the next line is the next row")
        << QByteArray(1 << 20, '7') + "\n5,6\n"
        << QVector<Cell>{{0, 0, kPreloaded}, {1, 0, 5}, {1, 1, 6}, {2, 0, kPreloaded}};
    QByteArray lines;
    // The file holds 402 lines, numbered 0 to 401. Rows 0..400 are read, so row 400 holds 400 and
    // the line "401" is dropped. Column 1 keeps 7 because each line has only one field.
    for (int i = 0; i < 402; ++i)
        lines += QByteArray::number(i) + '\n';
    QTest::newRow("only 401 lines are read")
        << lines << QVector<Cell>{{0, 0, 0}, {400, 0, 400}, {400, 1, kPreloaded}};
}

void TestSimulator::specFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QVector<Cell>, cells);

    QFile f("spec.csv");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // The table is preloaded after the file is written but before the simulator is built, because
    // the constructor is what reads spec.csv into the table.
    fillTable(kPreloaded);

    LogCapture log;
    // Constructing the simulator is enough to load the table; the adapter owns the object and
    // deletes it at cleanup.
    new Simulator(m_adapter.get());
    for (const Cell& c : cells)
        QCOMPARE(Simulator::specTable[c.row][c.col], c.value);
    // Whatever was out of shape is reported with the file's name.
    QVERIFY(!log.messages(QtWarningMsg).isEmpty());
    for (const QString& m : log.messages(QtWarningMsg))
        QVERIFY2(m.contains("spec.csv"), qPrintable(m));
}

void TestSimulator::missingSpecFile()
{
    fillTable(0.0);
    // The virtual clock records each requested wait instead of sleeping for it.
    VirtualClock clock;
    LogCapture log;
    auto* sim = new Simulator(m_adapter.get());
    QVERIFY(sim->init());
    // kFreeMode makes GetColor take its spectrum from the table rather than from the adapter's
    // levels.
    m_adapter->mode = Simulator::kFreeMode;

    const CColor c = sim->GetColor();
    QCOMPARE(xyzOf(c), (QVector<double>{0, 0, 0}));
    QVERIFY(std::all_of(sim->spectrum.values.begin(), sim->spectrum.values.end(),
                        [](float v) { return v == 0.0f; }));
    QCOMPARE(log.messages(), QStringList{"Spec file open Error"}); // once, at construction
}

void TestSimulator::freeReadingsTakeTheSpectraInTurn()
{
    // The shipped table is copied into the empty working directory, where the constructor looks
    // for spec.csv.
    QVERIFY(QFile::copy(m_shippedSpec, "spec.csv"));
    VirtualClock clock;
    auto* sim = new Simulator(m_adapter.get());
    m_adapter->mode = Simulator::kFreeMode;
    QSignalSpy raw(sim, &CSensor::rawColorChanged);

    QList<CColor> readings;
    QList<float> firstSamples;
    for (int i = 0; i < 10; ++i) {
        readings << sim->GetColor();
        // spectrum.values is refilled by each reading, so its first sample is saved straight after
        // each call.
        firstSamples << sim->spectrum.values[0];
    }
    for (int i = 0; i < 9; ++i) {
        // Reading i uses spectrum column 3 + i, as plain unnormalised sums; the shipped spectra
        // are scaled to a 100 cd/m2 white.
        const QVector<double> sums = columnSums(Simulator::kFirstSpectrumColumn + i);
        QCOMPARE(xyzOf(readings[i]), sums);
        QVERIFY(qAbs(readings[i][1] - 100.0) < 1e-3);
        QCOMPARE(firstSamples[i], float(Simulator::specTable[0][Simulator::kFirstSpectrumColumn + i]));
    }
    // The tenth reading takes the first spectrum again.
    QCOMPARE(xyzOf(readings[9]), xyzOf(readings[0]));
    QCOMPARE(firstSamples[9], firstSamples[0]);
    QCOMPARE(raw.count(), 10);
    // Every reading takes 1000 ms of (virtual) time.
    QCOMPARE(clock.requested(), QVector<int>(10, 1000).toList());

    // Another simulator reloads the table but goes on with the next spectrum.
    auto* second = new Simulator(m_adapter.get());
    // freeIndex is static and survives construction. After ten readings it points at the second
    // spectrum (10 mod 9 = 1), so the new simulator's first reading matches readings[1].
    QCOMPARE(xyzOf(second->GetColor()), xyzOf(readings[1]));
}

void TestSimulator::patternReading_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("expectedY"); // of the reference, before the noise
    QTest::newRow("white: Y 100") << 1.0 << 100.0;
    QTest::newRow("black: Y 0") << 0.0 << 0.0;
    // 0.5^2.2222… ≈ 0.2144, so the reference Y is about 21.4.
    QTest::newRow("mid gray: 100 x 0.5^gamma") << 0.5 << 100.0 * std::pow(0.5, 2.2222222222222223);
}

void TestSimulator::patternReading()
{
    QFETCH(double, level);
    QFETCH(double, expectedY);
    VirtualClock clock;
    auto* sim = new Simulator(m_adapter.get());
    // Doubling every component makes the correction's effect visible on top of the noisy raw
    // reading.
    sim->correction = Matrix::identity(3) * 2.0;
    // Mode 0, unlike kFreeMode, makes the reading follow the adapter's r, g, b levels.
    m_adapter->mode = 0;
    m_adapter->r = m_adapter->g = m_adapter->b = level;
    QSignalSpy raw(sim, &CSensor::rawColorChanged);

    for (int i = 0; i < 5; ++i) {
        const CColor corrected = sim->GetColor();
        QCOMPARE(raw.count(), i + 1);
        const CColor rawColor = raw.last().first().value<CColor>();
        // About one per cent of noise: a factor between 0.99 and 1.0098.
        QVERIFY2(rawColor[1] >= expectedY * 0.99 - 1e-9 && rawColor[1] <= expectedY * 1.0098 + 1e-9,
                 qPrintable(QString::number(rawColor[1])));
        QCOMPARE(rawColor.levelR, level);
        QCOMPARE(rawColor.levelB, level);
        // Exact equality holds because multiplying by 2 is exact in binary floating point.
        QCOMPARE(corrected[1], 2.0 * rawColor[1]); // the correction matrix is applied after
    }
    QCOMPARE(clock.requested(), QVector<int>(5, 1000).toList());
}

void TestSimulator::aStopEndsTheReadingAndFailsIt()
{
    VirtualClock clock;
    auto* sim = new Simulator(m_adapter.get());
    m_adapter->mode = 0;
    m_adapter->r = m_adapter->g = m_adapter->b = 1.0;
    bool stopped = false;
    // The stop check is polled during the reading. The flag is set at 500 ms, inside the 1000 ms
    // wait.
    sim->setStopCheck([&stopped] { return stopped; });
    clock.schedule(500, [&stopped] { stopped = true; });
    QSignalSpy raw(sim, &CSensor::rawColorChanged);
    // A stopped reading returns nullColor and still emits rawColorChanged once, with nullColor.
    QVERIFY(sim->GetColor() == nullColor);
    QCOMPARE(raw.count(), 1);
    QVERIFY(raw.last().first().value<CColor>() == nullColor);
    // Stopped before it begins: no wait at all.
    const int waits = clock.waits();
    QVERIFY(sim->GetColor() == nullColor);
    QCOMPARE(clock.waits(), waits);
    // The next run's reading is whole again.
    stopped = false;
    QVERIFY(sim->GetColor() != nullColor);
}

void TestSimulator::noiseOfXFromTheRunningGenerator()
{
    // X takes the generator's next number as it stands; only Y and Z are drawn after reseeding
    // from the time of day.
    constexpr uint kSeed = 4242;
    VirtualClock clock;
    auto* sim = new Simulator(m_adapter.get());
    m_adapter->mode = 0;
    m_adapter->r = m_adapter->g = m_adapter->b = 1.0;
    // The reference white is built the same way the simulator is expected to build it, from
    // nullColor with all three levels at 1.
    CColor white(nullColor);
    white.levelR = white.levelG = white.levelB = 1.0;
    CColor target;
    white.GetTarget(100.0, 0.0, target);

    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    qsrand(kSeed);
    // qrand() % 100 - 50 lies in -50..49, so the factor 1 + draw/5000 lies between 0.99 and
    // 1.0098.
    const int draw = qrand() % 100 - 50;
    qsrand(kSeed);
    QT_WARNING_POP
    const CColor c = sim->GetColor();
    // X is expected to be exactly the reference X times that factor; for example, a draw of -50
    // would give 0.99 · target X.
    QCOMPARE(c[0], target[0] * (1.0 + draw / 5000.0));
}

QV_TEST_MAIN_WIDGETS(TestSimulator)
#include "tst_simulator.moc"
