// The sensor interface: initial state, the correction step that ends every reading, the
// remembered port and the model table.
#include "sensors/sensor.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QtTest>

#include <limits>

namespace {

// Builds the 3×3 correction matrix from nine values in row-major order: the "full matrix" row
// below only gives its expected output if each output component is one matrix row dotted with X,
// Y, Z.
Matrix matrixOf(const QList<double>& rowMajor)
{
    return Matrix(rowMajor.toVector().constData(), 3, 3);
}

} // namespace

class TestSensor : public QObject
{
    Q_OBJECT

private slots:
    // Settings are cleared before every case, so lastPortIsRemembered always starts from the
    // stored default of port 0.
    void init() { testenv::clearSettings(); }

    void freshSensorHasItsInitialValues()
    {
        // A default-built sensor is only checked, never initialised: startMeasure() returns 500
        // while measureDelay stays 100, and close() clears connected even when it was set by hand.
        CSensor sensor;
        QCOMPARE(sensor.measureDelay, 100);
        QCOMPARE(sensor.name, QString("Unknow sensor"));
        QVERIFY(sensor.serialNumber.isEmpty());
        QCOMPARE(sensor.spectrum.count, 0);
        QVERIFY(sensor.spectrum.values.isEmpty());
        QCOMPARE(sensor.connected, false);
        QCOMPARE(sensor.caps, 0);
        QVERIFY(sensor.correction.isIdentity());
        QCOMPARE(sensor.correction.rows(), 3);
        QCOMPARE(sensor.startMeasure(), 500);
        sensor.connected = true;
        sensor.close();
        QCOMPARE(sensor.connected, false);
    }

    void correctColorAppliesTheMatrix_data()
    {
        QTest::addColumn<QList<double>>("matrix");
        QTest::addColumn<QList<double>>("raw");
        QTest::addColumn<QList<double>>("expected");
        QTest::newRow("identity keeps X, Y, Z")
            << QList<double>{1, 0, 0, 0, 1, 0, 0, 0, 1} << QList<double>{41.2, 21.3, 1.9}
            << QList<double>{41.2, 21.3, 1.9};
        // Traced by rows: 1.1·10 + 0.1·20 + 0·30 = 13, 0·10 + 0.9·20 + 0.2·30 = 24, 0.05·10 + 0·20
        // + 1.2·30 = 36.5.
        QTest::newRow("full matrix mixes the components")
            << QList<double>{1.1, 0.1, 0.0, 0.0, 0.9, 0.2, 0.05, 0.0, 1.2} << QList<double>{10, 20, 30}
            << QList<double>{13.0, 24.0, 36.5};
    }
    // correctColor must return the corrected X, Y, Z with all three levels cleared, and emit
    // rawColorChanged exactly once with the colour as it came in, levels included.
    void correctColorAppliesTheMatrix()
    {
        QFETCH(QList<double>, matrix);
        QFETCH(QList<double>, raw);
        QFETCH(QList<double>, expected);
        CSensor sensor;
        sensor.correction = matrixOf(matrix);
        QSignalSpy spy(&sensor, &CSensor::rawColorChanged);
        CColor in(raw[0], raw[1], raw[2]);
        in.levelR = 0.5;
        in.levelG = 0.25;
        in.levelB = 1.0;
        const CColor out = sensor.correctColor(in);
        // The comparison uses a 1e-9 tolerance because products such as 1.1·10 are not exact in
        // binary floating point.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(qAbs(out[i] - expected[i]) < 1e-9, qPrintable(QString::number(out[i])));
        QCOMPARE(out.levelR, 0.0);
        QCOMPARE(out.levelG, 0.0);
        QCOMPARE(out.levelB, 0.0);
        QCOMPARE(spy.count(), 1);
        const CColor emitted = spy.at(0).at(0).value<CColor>();
        QCOMPARE(emitted[0], raw[0]);
        QCOMPARE(emitted[2], raw[2]);
        QCOMPARE(emitted.levelG, 0.25); // the raw colour keeps its stimulus levels
    }

    void nullColourStaysNullUnderAnyCorrection_data()
    {
        QTest::addColumn<QList<double>>("matrix");
        QTest::newRow("identity") << QList<double>{1, 0, 0, 0, 1, 0, 0, 0, 1};
        QTest::newRow("scaling") << QList<double>{0.5, 0, 0, 0, 0.5, 0, 0, 0, 0.5};
        QTest::newRow("mixing") << QList<double>{1.1, 0.1, 0.0, 0.0, 0.9, 0.2, 0.05, 0.0, 1.2};
    }
    // The null colour must come out unchanged. For example, the 0.5 scaling would turn its
    // -99999.99 into -49999.995 if the matrix were applied to it.
    void nullColourStaysNullUnderAnyCorrection()
    {
        QFETCH(QList<double>, matrix);
        CSensor sensor;
        sensor.correction = matrixOf(matrix);
        QSignalSpy spy(&sensor, &CSensor::rawColorChanged);
        const CColor out = sensor.correctColor(nullColor);
        QVERIFY(out == nullColor);
        QCOMPARE(out[1], -99999.99);
        QCOMPARE(spy.count(), 1);
        QVERIFY(spy.at(0).at(0).value<CColor>() == nullColor);
    }

    // The nine generated rows put NaN, +inf or -inf into one component, and the raw colour is
    // expected to be emitted as null. The last three rows start from finite input that only turns
    // non-finite in the product, and the raw colour is emitted as it came.
    void noNonFiniteColourGetsThrough_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        const QList<double> identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
        QTest::addColumn<QList<double>>("matrix");
        QTest::addColumn<QList<double>>("raw");
        QTest::addColumn<bool>("rawIsNull"); // else the raw colour is emitted as it came

        const std::pair<const char*, double> bad[] = {{"nan", nan}, {"inf", inf}, {"-inf", -inf}};
        const char* const names[] = {"X", "Y", "Z"};
        for (const auto& [word, value] : bad) {
            for (int i = 0; i < 3; ++i) {
                QList<double> raw{41.2, 21.3, 1.9};
                raw[i] = value;
                QTest::addRow("%s in %s", word, names[i]) << identity << raw << true;
            }
        }
        // 1e300 · 1e10 = 1e310 is beyond the largest double, about 1.8e308, so corrected X becomes
        // +inf.
        QTest::newRow("the product overflows") << QList<double>{1e300, 0, 0, 0, 1, 0, 0, 0, 1}
                                               << QList<double>{1e10, 21.3, 1.9} << false;
        // Each product, 1e308 · 1.5 = 1.5e308, is still finite, but their sum of 3e308 overflows
        // to +inf.
        QTest::newRow("a sum overflows") << QList<double>{1e308, 1e308, 0, 0, 1, 0, 0, 0, 1}
                                         << QList<double>{1.5, 1.5, 1.9} << false;
        // The NaN sits on the diagonal, so corrected Y is NaN even though the input is finite.
        QTest::newRow("a non-finite matrix") << QList<double>{1, 0, 0, 0, nan, 0, 0, 0, 1}
                                             << QList<double>{41.2, 21.3, 1.9} << false;
    }
    void noNonFiniteColourGetsThrough()
    {
        QFETCH(QList<double>, matrix);
        QFETCH(QList<double>, raw);
        QFETCH(bool, rawIsNull);
        CSensor sensor;
        sensor.correction = matrixOf(matrix);
        QSignalSpy spy(&sensor, &CSensor::rawColorChanged);
        const CColor out = sensor.correctColor(CColor(raw[0], raw[1], raw[2]));
        // On failure, all three output components are printed, because a NaN or inf would
        // otherwise be hidden by the equality check.
        QVERIFY2(out == nullColor, qPrintable(QString("%1 %2 %3").arg(out[0]).arg(out[1]).arg(out[2])));
        QCOMPARE(spy.count(), 1);
        const CColor emitted = spy.at(0).at(0).value<CColor>();
        if (rawIsNull)
            QVERIFY(emitted == nullColor);
        else
            QCOMPARE(emitted[0], raw[0]);
    }

    void lastPortIsRemembered()
    {
        // The displayed name is one past the stored index: 0 gives "COM1" and 3 gives "COM4".
        QCOMPARE(CSensor::lastPort(), 0);
        QCOMPARE(CSensor::lastPortName(), QString("COM1"));
        CSensor::setLastPort(3);
        QCOMPARE(CSensor::lastPort(), 3);
        QCOMPARE(CSensor::lastPortName(), QString("COM4"));
        // Opens the same user-scope INI store directly, so the check reads the value as written
        // under "sensor/lastport" and does not go back through CSensor.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Brantova", "KW");
        QCOMPARE(s.value("sensor/lastport").toInt(), 3);
    }

    void modelTableHoldsTheElevenNames()
    {
        const QStringList expected = {"Spyder 3", "Spyder 4", "Spyder 5",      "Chroma 5",
                                      "K-10",     "PR-6xx",   "CA-210/CA-310", "CS-200",
                                      "CS-2000",  "CR100/CR250", "Simulator"};
        // The list order must match the SensorModel values, since sensorModelName looks names up
        // by enum value.
        QCOMPARE(sensorModelNames, expected);
        QCOMPARE(int(SensorModel::Count), 11);
        QCOMPARE(sensorModelName(SensorModel::Simulator), QString("Simulator"));
        QCOMPARE(sensorModelName(SensorModel::CA210), QString("CA-210/CA-310"));
        // Indices outside 0..10 (here 11 and -1) give an empty name rather than an entry from the
        // table.
        QVERIFY(sensorModelName(11).isEmpty());
        QVERIFY(sensorModelName(-1).isEmpty());
    }

    void capabilityBits()
    {
        // The capabilities are distinct single bits, so they can be combined with |, as the
        // simulator's DirectLink | Spectrum is.
        QCOMPARE(int(SensorCaps::SerialPort), 1);
        QCOMPARE(int(SensorCaps::DirectLink), 2);
        QCOMPARE(int(SensorCaps::Spectrum), 4);
    }
};

QV_TEST_MAIN_CORE(TestSensor)
#include "tst_sensor.moc"
