// The CCD spectrometer driver against a fake of its automation server: the detector scan, the
// calls of init, of the server's initialisation event, of an acquisition and of close; the
// spectrum built from a data array; the events and chips it must not trust; and arrays that come
// late, which no later reading takes.
#include "automationfakes.h"
#include "logcapture.h"
#include "messagerecorder.h"
#include "sensors/ccdspectrometer.h"
#include "testenv.h"
#include "virtualclock.h"

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

using platform::DetectorEntry;

// Registers the vector of detector entries with Qt's meta-type system, so that a QTest data column
// and QFETCH can carry it.
Q_DECLARE_METATYPE(QVector<DetectorEntry>)

namespace {

// The four calls that init alone sends to a fake with its default detector list, in this order;
// everything else waits for the server's initialisation event.
const QStringList kInitCalls = {
    "ccd.Uniqueid=\"CCD1\"",
    "ccd.Load()",
    "ccd.OpenCommunications()",
    "ccd.Initialize(false, false)",
};

// The calls that follow the initialisation event, built for a given chip size. The height appears
// twice in DefineArea, as the y end and as the y bin, so 1024 by 256 gives DefineArea(1, 1, 1,
// 1024, 256, 1, 256). The gain list is walked by passing each name back to GetNextGain, here Low
// and then High, and the ADC list is walked the same way from Fast.
QStringList initializedCalls(int width, int height)
{
    return {
        "ccd.FirmwareVersion?",
        "ccd.Description?",
        "ccd.Name?",
        "ccd.SerialNumber?",
        "ccd.GetChipSize(0, 0)",
        "ccd.GetFirstGain(\"\")",
        "ccd.GetNextGain(\"Low\")",
        "ccd.GetNextGain(\"High\")",
        "ccd.GetFirstADC(\"\")",
        "ccd.GetNextADC(\"Fast\")",
        "ccd.GetDefaultUnits(3, 0, <none>)",
        "ccd.IsOperatingModeSupported(8)",
        "ccd.IsOperatingModeSupported(9)",
        "ccd.GetComponentVersion(0, 0, 0, 0)",
        "ccd.SetOperatingModeValue(1, false)",
        "ccd.NumberOfAccumulations=1",
        "ccd.AcquisitionCount=1",
        "ccd.SetDefaultUnits(3, 13)",
        "ccd.IntegrationTime=300.0",
        "ccd.Gain=37",
        "ccd.SelectADC(2)",
        "ccd.DefineAcquisitionFormat(1, 1)",
        QString("ccd.DefineArea(1, 1, 1, %1, %2, 1, %2)").arg(width).arg(height),
        "ccd.ReadyForAcquisition?",
    };
}

// The four calls of one acquisition: it is started, then its result is fetched, then the result's
// first data object, then that object's data array.
const QStringList kAcquisitionCalls = {
    "ccd.DoAcquisition(true)",
    "acquisition.GetResult()",
    "result.GetFirstDataObject()",
    "data.GetDataAsArray(<none>)",
};

// Lets the server's posted events arrive.
void deliverEvents()
{
    // Two passes, so that an event posted while the first pass runs is delivered by the second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Each slot builds its own fake server and sensor. The automation thread result set by one slot is
// reset in cleanup, so it cannot make a later init fail.
class TestCcdSpectrometer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function and every data row, so a nonzero result from
    // initFailures never reaches the next test.
    void cleanup() { platform::setAutomationThreadResult(0); }

    void constructedWithoutAModelName()
    {
        // A sensor that has never run init has no device and reports neither data nor readiness.
        // Its name and caps are the constructor's defaults.
        SynerJY sensor;
        QCOMPARE(sensor.name, QString("Unknow sensor"));
        QCOMPARE(sensor.caps, 6);
        QVERIFY(!sensor.device);
        QVERIFY(!sensor.dataReady());
        QVERIFY(!sensor.readyForAcquisition());
    }

    // detectorKeys keeps the spellings "CCD" and "ccd" only: Ccd1 and cCD are dropped, while CCD2
    // and ccd7 are kept in list order. Entries that cannot be opened are skipped. A name of 99
    // characters is kept, but one of 100 stops the scan, so CCD3 after it is lost as well.
    void detectorScan_data()
    {
        QTest::addColumn<QVector<DetectorEntry>>("entries");
        QTest::addColumn<QStringList>("keys");
        // "CCD" plus 96 characters gives 99 characters, and "CCD" plus 97 gives 100: one character
        // on each side of the length limit.
        const QString long99 = "CCD" + QString(96, 'x');
        const QString long100 = "CCD" + QString(97, 'x');
        QTest::newRow("only CCD and ccd spellings")
            << QVector<DetectorEntry>{{"CCD2", "a", true}, {"Ccd1", "b", true}, {"ccd7", "c", true}, {"cCD", "d", true}}
            << QStringList{"CCD2", "ccd7"};
        QTest::newRow("keys that cannot be opened are skipped")
            << QVector<DetectorEntry>{{"CCD1", "a", false}, {"CCD2", "b", true}} << QStringList{"CCD2"};
        QTest::newRow("other detectors") << QVector<DetectorEntry>{{"IGA1", "a", true}, {"PMT", "b", true}}
                                         << QStringList{};
        QTest::newRow("a name of 99 characters fits")
            << QVector<DetectorEntry>{{long99, "a", true}, {"CCD3", "b", true}} << QStringList{long99, "CCD3"};
        QTest::newRow("a longer name ends the scan")
            << QVector<DetectorEntry>{{"CCD1", "a", true}, {long100, "b", true}, {"CCD3", "c", true}}
            << QStringList{"CCD1"};
    }
    void detectorScan()
    {
        QFETCH(QVector<DetectorEntry>, entries);
        QFETCH(QStringList, keys);
        // Calls the static scan directly, so no server or sensor is needed.
        QCOMPARE(SynerJY::detectorKeys(entries), keys);
    }

    void firstDetectorBecomesTheUniqueId()
    {
        FakeCcdServer fake;
        // The fake's default list is replaced with one whose first entry, Ccd1, is dropped by its
        // spelling.
        platform::setInstalledDetectors(
            QVector<DetectorEntry>{{"Ccd1", "", true}, {"CCD2", "", true}, {"ccd7", "", true}});
        SynerJY sensor;
        QVERIFY(sensor.init());
        // The unique id is the first key the scan keeps, CCD2, not the first entry of the list.
        QCOMPARE(fake.journal->lines().first(), QString("ccd.Uniqueid=\"CCD2\""));
        sensor.close();
    }

    // Each row makes init fail before any call reaches the server: there is no detector list, the
    // list has no CCD key, the automation thread cannot start, or no server is registered.
    void initFailures_data()
    {
        QTest::addColumn<int>("installed"); // 0 no list, 1 a list without CCD keys, 2 a CCD key
        QTest::addColumn<bool>("registered");
        QTest::addColumn<long>("threadResult");
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("no detector list") << 0 << true << 0L << "";
        QTest::newRow("no CCD detector") << 1 << true << 0L << "";
        // A nonzero result from starting the automation thread is logged with its code in
        // hexadecimal.
        QTest::newRow("thread cannot start automation")
            << 2 << true << long(0x80004005L) << "Qt: Could not initialize OLE (error 80004005)";
        QTest::newRow("server not registered") << 2 << false << 0L << "CCD: the automation server JYCCD.JYMCD is not available";
    }
    void initFailures()
    {
        QFETCH(int, installed);
        QFETCH(bool, registered);
        QFETCH(long, threadResult);
        QFETCH(QString, warning);
        // The fake is only built when the server should be registered, so in the last row the
        // lookup of the server fails.
        std::unique_ptr<FakeCcdServer> fake;
        if (registered)
            fake = std::make_unique<FakeCcdServer>();
        if (installed == 0)
            platform::setInstalledDetectors(std::nullopt);
        else
            platform::setInstalledDetectors(QVector<DetectorEntry>{
                {installed == 1 ? "IGA1" : "CCD1", "detector", true}});
        platform::setAutomationThreadResult(threadResult);
        MessageRecorder boxes;
        LogCapture log;
        SynerJY sensor;
        // In every row init returns false, leaves no connection and no device, opens no message
        // box and sends no call to the server.
        QVERIFY(!sensor.init());
        QVERIFY(!sensor.connected);
        QVERIFY(!sensor.device);
        QCOMPARE(boxes.count(), 0);
        if (fake)
            QVERIFY(fake->journal->lines().isEmpty());
        // An empty warning column means no warning at all may be logged.
        if (warning.isEmpty())
            QVERIFY(log.messages(QtWarningMsg).isEmpty());
        else
            QVERIFY2(log.messages(QtWarningMsg).contains(warning), qPrintable(log.messages().join('\n')));
        // Clears the list, so that no later test inherits this row's detectors.
        platform::setInstalledDetectors(std::nullopt);
        // The thread start is balanced: a later init on this thread starts it afresh.
        platform::setAutomationThreadResult(0);
        QCOMPARE(platform::enterAutomationThread(), 0L);
        platform::leaveAutomationThread();
    }

    // Follows the whole life of a sensor: init, the initialisation event, one acquisition, two
    // readings, and close called twice.
    void initAcquisitionAndCloseCallTheServerInOrder()
    {
        FakeCcdServer fake;
        SynerJY sensor;
        QVERIFY(sensor.init());
        QVERIFY(sensor.connected);
        // The spectrum has one slot per nanometre from 380 to 780 inclusive: 780 − 380 + 1 = 401.
        QCOMPARE(sensor.spectrum.count, 401);
        QCOMPARE(sensor.spectrum.minWaveLength, 380);
        QCOMPARE(sensor.spectrum.maxWaveLength, 780);
        QCOMPARE(fake.journal->lines(), kInitCalls);
        QVERIFY(!sensor.readyForAcquisition()); // until the server says it has initialised

        fake.journal->clear();
        // Delivering the server's initialisation event makes the sensor query the chip and
        // configure the acquisition.
        deliverEvents();
        QCOMPARE(fake.journal->lines(), initializedCalls(1024, 256));
        QVERIFY(sensor.readyForAcquisition());
        QCOMPARE(sensor.serialNumber, QString("5678"));
        // The area covers the whole chip, and its y bin equals the height of 256, as the last two
        // DefineArea arguments show.
        const SynerJY::ChipArea a = sensor.chipArea();
        QCOMPARE((QList<int>{a.xStart, a.xEnd, a.yStart, a.yEnd, a.xBin, a.yBin}),
                 (QList<int>{1, 1024, 1, 256, 1, 256}));
        // There is one wavelength per chip column, taken from columnWavelength for columns 1
        // through 1024.
        const QVector<double> w = sensor.pixelWavelengths();
        QCOMPARE(w.size(), 1024);
        QCOMPARE(w.first(), SynerJY::columnWavelength(1));
        QCOMPARE(w.last(), SynerJY::columnWavelength(1024));

        fake.journal->clear();
        // startMeasure returns the measuring delay in milliseconds and also stores it in
        // measureDelay.
        QCOMPARE(sensor.startMeasure(), 1000);
        QCOMPARE(sensor.measureDelay, 1000);
        QVERIFY(sensor.GetColor() == nullColor); // the data has not arrived yet
        deliverEvents();
        // After events are delivered, the journal holds exactly the four acquisition calls.
        QCOMPARE(fake.journal->lines(), kAcquisitionCalls);
        QVERIFY(sensor.dataReady());

        // Counts the emissions of rawColorChanged while the fresh data is read.
        QSignalSpy raw(&sensor, &CSensor::rawColorChanged);
        const CColor c = sensor.GetColor();
        // A reading of fresh data gives 1.0 in every component and emits rawColorChanged once. It
        // also uses up the data, so dataReady turns false.
        QVERIFY(c[0] == 1.0 && c[1] == 1.0 && c[2] == 1.0);
        QCOMPARE(raw.size(), 1);
        QVERIFY(!sensor.dataReady());
        // Counts 0..1023 by column: the spectrum follows the columns' wavelengths.
        const QVector<float> v = sensor.spectrum.values;
        QCOMPARE(v.size(), 401);
        // columnWavelength falls as the column rises: about 1091 nm at column 1 and about 696 nm
        // at column 1024. Slots below 696 nm therefore lie beyond this chip's last column.
        const double w1024 = SynerJY::columnWavelength(1024); // about 696 nm
        for (int nm = 380; nm <= 780; ++nm) {
            // No column lies below these wavelengths, so their slots hold −1.
            if (nm < w1024) {
                QCOMPARE(v.at(nm - 380), -1.0f);
                continue;
            }
            const QVector<int> counts = sensor.pixelCounts();
            // Every other slot equals countAt over the columns' counts and wavelengths, stored as
            // float.
            const double expected =
                SynerJY::countAt(nm, counts.constData(), w.constData(), w.size());
            QVERIFY(expected >= 0.0);
            QCOMPARE(v.at(nm - 380), float(expected));
        }
        // The second reading after one acquisition has nothing new: no spectrum, not the first's.
        QVERIFY(sensor.GetColor() == nullColor);
        QCOMPARE(sensor.spectrum, zeroSpectrum());

        fake.journal->clear();
        // close sends CloseCommunications and then Uninitialize, and drops the device.
        sensor.close();
        QVERIFY(!sensor.connected);
        QVERIFY(!sensor.device);
        QCOMPARE(fake.journal->lines(), (QStringList{"ccd.CloseCommunications()", "ccd.Uninitialize()"}));
        sensor.close(); // no device: only the flag
        QVERIFY(!sensor.connected);
        // The second close adds nothing to the journal, which still holds two lines.
        QCOMPARE(fake.journal->lines().size(), 2);
    }

    // Rows across the chip: about 1091.0887 nm at column 1, 696.2164 at column 1024 and 187.0109
    // at column 2048. Each is checked to within 1e-3.
    void columnWavelengths_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("nm");
        QTest::newRow("first column") << 1 << 1091.0887;
        QTest::newRow("column 1024") << 1024 << 696.2164;
        QTest::newRow("last column") << 2048 << 187.0109;
    }
    void columnWavelengths()
    {
        QFETCH(int, column);
        QFETCH(double, nm);
        // On failure, the computed wavelength is printed with four decimals.
        QVERIFY2(qAbs(SynerJY::columnWavelength(column) - nm) < 1e-3,
                 qPrintable(QString::number(SynerJY::columnWavelength(column), 'f', 4)));
    }

    // countAt interpolates linearly along a falling scale. At 650 nm, halfway between 700 (count
    // 10) and 600 (count 20), it gives 15. At 550 nm it gives 30, halfway between 20 and 40.
    // Outside the scale, or for NaN, it gives −1.
    void interpolation_data()
    {
        QTest::addColumn<double>("nm");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("count");
        // Scale 700, 600, 500 nm with counts 10, 20, 40.
        QTest::newRow("top of the scale") << 700.0 << 3 << 10.0;
        QTest::newRow("between the first two") << 650.0 << 3 << 15.0;
        QTest::newRow("on a column") << 600.0 << 3 << 20.0;
        QTest::newRow("between the last two") << 550.0 << 3 << 30.0;
        QTest::newRow("bottom of the scale") << 500.0 << 3 << 40.0;
        QTest::newRow("above the scale") << 700.5 << 3 << -1.0;
        QTest::newRow("below the scale") << 499.0 << 3 << -1.0;
        // With only two columns the scale ends at 600 nm, so 550 lies outside it.
        QTest::newRow("only the columns present count") << 550.0 << 2 << -1.0;
        // One column forms no scale, so even its own wavelength of 700 gives −1.
        QTest::newRow("one column is no scale") << 700.0 << 1 << -1.0;
        QTest::newRow("not a number") << std::nan("") << 3 << -1.0;
    }
    void interpolation()
    {
        QFETCH(double, nm);
        QFETCH(int, columns);
        QFETCH(double, count);
        const int counts[3] = {10, 20, 40};
        const double wavelengths[3] = {700.0, 600.0, 500.0};
        // QCOMPARE on doubles uses a fuzzy comparison, so the interpolated 15 and 30 need not be
        // bit-exact.
        QCOMPARE(SynerJY::countAt(nm, counts, wavelengths, columns), count);
    }

    void backgroundIsCleared()
    {
        SynerJY sensor;
        // The background is filled with 7s so that clearing is seen on every element.
        std::fill(std::begin(sensor.background), std::end(sensor.background), 7);
        sensor.clearBackground();
        QVERIFY(std::all_of(std::begin(sensor.background), std::end(sensor.background),
                            [](int v) { return v == 0; }));
    }

    // scaledColumn divides by 10000, keeping the sign: 1 gives 0.0001, 2048 gives 0.2048, and −25
    // gives −0.0025.
    void columnScaling_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<double>("scaled");
        QTest::newRow("column 0") << 0 << 0.0;
        QTest::newRow("column 1") << 1 << 0.0001;
        QTest::newRow("last column") << 2048 << 0.2048;
        QTest::newRow("negative") << -25 << -0.0025;
    }
    void columnScaling()
    {
        QFETCH(int, column);
        QFETCH(double, scaled);
        QCOMPARE(SynerJY::scaledColumn(column), scaled);
    }

    // The CIE 1931 2° observer at the 5 nm nodes, values as data/cie/ holds them.
    void colourMatchingAtFiveNanometres_data()
    {
        // Only the multiples of 5 from 380 through 780 are found. 381, 375 and 785 return false.
        QTest::addColumn<int>("nm");
        QTest::addColumn<bool>("found");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::addColumn<double>("z");
        QTest::newRow("380 nm, the first node") << 380 << true << 0.001368 << 0.000039 << 0.006450001;
        QTest::newRow("385 nm") << 385 << true << 0.002236 << 0.000064 << 0.01054999;
        QTest::newRow("555 nm, ybar 1") << 555 << true << 0.5120501 << 1.0 << 0.005749999;
        QTest::newRow("600 nm") << 600 << true << 1.0622 << 0.631 << 0.0008;
        QTest::newRow("780 nm, the last node") << 780 << true << 0.00004150994 << 0.00001499 << 0.0;
        QTest::newRow("between nodes") << 381 << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("below the range") << 375 << false << 0.0 << 0.0 << 0.0;
        QTest::newRow("above the range") << 785 << false << 0.0 << 0.0 << 0.0;
    }
    void colourMatchingAtFiveNanometres()
    {
        QFETCH(int, nm);
        QFETCH(bool, found);
        QFETCH(double, x);
        QFETCH(double, y);
        QFETCH(double, z);
        // The outputs are preset to −1, so that a lookup which fails can be seen to leave them
        // untouched.
        double xbar = -1.0, ybar = -1.0, zbar = -1.0;
        QCOMPARE(SynerJY::colourMatching(nm, &xbar, &ybar, &zbar), found);
        if (!found) {
            QVERIFY(xbar == -1.0 && ybar == -1.0 && zbar == -1.0); // untouched
            return;
        }
        QCOMPARE(xbar, x);
        QCOMPARE(ybar, y);
        QCOMPARE(zbar, z);
    }

    // Every node is there: the 81 values of each function add up to the CIE 15 sums at 5 nm.
    void colourMatchingCoversTheVisibleRange()
    {
        double sum[3] = {0.0, 0.0, 0.0};
        int nodes = 0;
        // Steps of 5 nm from 380 through 780 give (780 − 380) / 5 + 1 = 81 nodes. Each one must be
        // found, and the failing wavelength is printed otherwise.
        for (int nm = 380; nm <= 780; nm += 5) {
            double v[3];
            QVERIFY2(SynerJY::colourMatching(nm, &v[0], &v[1], &v[2]), qPrintable(QString::number(nm)));
            for (int k = 0; k < 3; ++k)
                sum[k] += v[k];
            ++nodes;
        }
        QCOMPARE(nodes, 81);
        // Each sum must lie within 1e-3 of its given total, and it is printed with six decimals on
        // failure.
        QVERIFY2(qAbs(sum[0] - 21.3715) < 1e-3, qPrintable(QString::number(sum[0], 'f', 6)));
        QVERIFY2(qAbs(sum[1] - 21.3713) < 1e-3, qPrintable(QString::number(sum[1], 'f', 6)));
        QVERIFY2(qAbs(sum[2] - 21.3715) < 1e-3, qPrintable(QString::number(sum[2], 'f', 6)));
    }

    // Events the sensor must ignore: an Update whose status is not 100, or whose second argument
    // is missing or is no object; an event without arguments; the other event names; and "update"
    // in lower case, since names are matched with case.
    void eventsThatChangeNothing_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("Update with status 99") << "Update" << QVariantList{99, QVariant()};
        QTest::newRow("Update without its object") << "Update" << QVariantList{100};
        QTest::newRow("Update with a plain value") << "Update" << QVariantList{100, 5};
        QTest::newRow("Update without arguments") << "Update" << QVariantList{};
        QTest::newRow("Initialize without arguments") << "Initialize" << QVariantList{};
        QTest::newRow("OperationStatus") << "OperationStatus" << QVariantList{0};
        QTest::newRow("CriticalError") << "CriticalError" << QVariantList{0};
        QTest::newRow("lower-case update") << "update" << QVariantList{100, QVariant()};
    }
    void eventsThatChangeNothing()
    {
        QFETCH(QString, event);
        QFETCH(QVariantList, args);
        FakeCcdServer fake;
        SynerJY sensor;
        QVERIFY(sensor.init());
        deliverEvents();
        fake.journal->clear();
        // In the update rows, null placeholders become a reference to the fake's acquisition
        // object, so those rows differ from a real delivery only in status, arguments or name.
        for (QVariant& a : args)
            if (a.isNull() && event.compare("update", Qt::CaseInsensitive) == 0)
                a = FakeAutomationObject::reference(fake.acquisition);
        // The event is fired after initialisation and with a cleared journal, so any call it
        // caused would show.
        fake.device->fire(event, args);
        QVERIFY(fake.journal->lines().isEmpty());
        QVERIFY(!sensor.dataReady());
        QVERIFY(sensor.GetColor() == nullColor);
    }

    // Each row makes a started acquisition yield nothing: an initialisation status of 3 instead of
    // 0, no result, no data object, or a chip of one, zero or a negative number of columns.
    void acquisitionsThatDeliverNothing_data()
    {
        QTest::addColumn<int>("initStatus");
        QTest::addColumn<bool>("withResult");
        QTest::addColumn<bool>("withData");
        QTest::addColumn<int>("width");
        QTest::newRow("initialisation failed") << 3 << true << true << 1024;
        QTest::newRow("no result") << 0 << false << true << 1024;
        QTest::newRow("no data object") << 0 << true << false << 1024;
        QTest::newRow("chip of one column") << 0 << true << true << 1;
        QTest::newRow("chip of no column") << 0 << true << true << 0;
        QTest::newRow("chip of negative width") << 0 << true << true << -20;
    }
    void acquisitionsThatDeliverNothing()
    {
        QFETCH(int, initStatus);
        QFETCH(bool, withResult);
        QFETCH(bool, withData);
        QFETCH(int, width);
        FakeCcdServer fake;
        fake.initStatus = initStatus;
        fake.withResult = withResult;
        fake.withDataObject = withData;
        fake.chipWidth = width;
        SynerJY sensor;
        QVERIFY(sensor.init());
        deliverEvents();
        sensor.startMeasure();
        deliverEvents();
        // In every row the reading gives nullColor and leaves the spectrum reset.
        QVERIFY(sensor.GetColor() == nullColor);
        QCOMPARE(sensor.spectrum, zeroSpectrum());
        sensor.close();
    }

    void aLaterUpdateWithoutDataKeepsTheArrayUntilTheNextAcquisition()
    {
        FakeCcdServer fake;
        // The array holds three values, so the remaining columns read 0.
        fake.values = {5, 6, 7};
        SynerJY sensor;
        QVERIFY(sensor.init());
        deliverEvents();
        sensor.startMeasure();
        deliverEvents();
        // With no data object, a repeated Update cannot deliver a new array; the earlier one stays
        // and dataReady remains true.
        fake.withDataObject = false;
        fake.device->fire("Update", {100, FakeAutomationObject::reference(fake.acquisition)});
        QVERIFY(sensor.dataReady());
        QCOMPARE(sensor.pixelCounts().mid(0, 4), (QVector<int>{5, 6, 7, 0}));
        // A new acquisition drops it, though its own delivers none.
        sensor.startMeasure();
        deliverEvents();
        // Starting the next acquisition discards the kept array, even though that acquisition
        // delivers none of its own.
        QVERIFY(!sensor.dataReady());
        QVERIFY(sensor.GetColor() == nullColor);
        QCOMPARE(sensor.spectrum, zeroSpectrum());
    }

    // The first reading's array of 111s arrives either before or during the next acquisition. In
    // both rows the next reading must take only its own array of 222s.
    void aLateArrayIsNeverTakenByTheNextReading_data()
    {
        QTest::addColumn<bool>("beforeTheNextStart");
        QTest::newRow("it came before the next acquisition started") << true;
        QTest::newRow("it comes while the next acquisition runs") << false;
    }
    void aLateArrayIsNeverTakenByTheNextReading()
    {
        QFETCH(bool, beforeTheNextStart);
        FakeCcdServer fake;
        SynerJY sensor;
        QVERIFY(sensor.init());
        deliverEvents();
        // A virtual clock lets the test measure how long startMeasure waits without waiting in
        // real time.
        VirtualClock clock(5);
        // The first reading gives up before its array of 111s comes.
        fake.values = QVector<QVariant>(1024, 111).toList();
        sensor.startMeasure();
        QVERIFY(sensor.GetColor() == nullColor);
        if (beforeTheNextStart)
            deliverEvents();

        // The next reading's own array, of 222s, comes late too: the reading has none.
        fake.values = QVector<QVariant>(1024, 222).toList();
        // holdUpdates keeps the fake from sending the second acquisition's Update until
        // releaseUpdates is called.
        fake.holdUpdates = true;
        const qint64 before = clock.elapsed();
        QCOMPARE(sensor.startMeasure(), 1000);
        // startMeasure waits at most kLateArrayWaitMs, measured on the virtual clock.
        QVERIFY(clock.elapsed() - before <= SynerJY::kLateArrayWaitMs);
        deliverEvents();
        // While the second Update is held, the reading finds nothing, even if the 111s have
        // arrived.
        QVERIFY(sensor.GetColor() == nullColor);
        QCOMPARE(sensor.spectrum, zeroSpectrum());

        // Its own array, once come, is what it takes.
        fake.releaseUpdates();
        deliverEvents();
        const CColor c = sensor.GetColor();
        // All counts are 222, so every slot inside the columns' wavelengths interpolates to 222,
        // and every slot below column 1024's wavelength stays −1.
        QVERIFY(c[0] == 1.0 && c[1] == 1.0 && c[2] == 1.0);
        const double lastColumnNm = SynerJY::columnWavelength(1024);
        for (int nm = 380; nm <= 780; ++nm)
            QCOMPARE(sensor.spectrum.values.at(nm - 380), nm < lastColumnNm ? -1.0f : 222.0f);
        // Exactly two acquisitions were started; the late first array did not cause another.
        QCOMPARE(fake.journal->linesOf("ccd.DoAcquisition").size(), 2);
    }

    void aStoppedReadingStartsNoAcquisitionAndTakesNoArray()
    {
        FakeCcdServer fake;
        SynerJY sensor;
        QVERIFY(sensor.init());
        deliverEvents();
        // A reading gave up on its array; then the operator stops.
        sensor.startMeasure();
        QVERIFY(sensor.GetColor() == nullColor);
        // Once the stop check returns true, startMeasure returns 0 and starts no acquisition.
        sensor.setStopCheck([] { return true; });
        QCOMPARE(sensor.startMeasure(), 0);
        deliverEvents(); // the late array comes meanwhile
        QVERIFY(sensor.GetColor() == nullColor);
        QCOMPARE(sensor.spectrum, zeroSpectrum());
        // Only the first reading's DoAcquisition was sent.
        QCOMPARE(fake.journal->linesOf("ccd.DoAcquisition").size(), 1);
    }

    // The counts buffer always has 2048 slots. Values beyond 2048 are dropped, so 0..2999 keeps
    // 0..2047. 1e12 and −1e12 are clamped to the int limits, 2.6 is rounded to 3, and text and NaN
    // become 0. When there are fewer values, the remaining slots stay 0.
    void dataArraysAreBounded_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QVector<int>>("head");  // first counts
        QTest::addColumn<int>("last");           // count of the last of the 2048 slots
        // 3000 values numbered 0 to 2999, more than the 2048 slots.
        QVariantList many;
        for (int i = 0; i < 3000; ++i)
            many << i;
        QTest::newRow("more than 2048 values") << 2048 << many << QVector<int>{0, 1, 2} << 2047;
        QTest::newRow("a chip wider than 2048 columns") << 5000 << many << QVector<int>{0, 1, 2} << 2047;
        QTest::newRow("values that are no counts")
            << 2048 << QVariantList{1e12, -1e12, "seven", 2.6, std::nan("")}
            << QVector<int>{2147483647, -2147483647 - 1, 0, 3, 0} << 0;
        QTest::newRow("fewer values than columns") << 2048 << QVariantList{9} << QVector<int>{9, 0} << 0;
    }
    void dataArraysAreBounded()
    {
        QFETCH(int, width);
        QFETCH(QVariantList, values);
        QFETCH(QVector<int>, head);
        QFETCH(int, last);
        FakeCcdServer fake;
        fake.chipWidth = width;
        fake.values = values;
        SynerJY sensor;
        QVERIFY(sensor.init());
        deliverEvents();
        // A chip 5000 columns wide is still read as 2048 columns.
        QCOMPARE(sensor.columns(), 2048);
        // DefineArea receives the chip width exactly as the fake reports it, even when it is 5000.
        QVERIFY(fake.journal->lines().contains(
            QString("ccd.DefineArea(1, 1, 1, %1, 256, 1, 256)").arg(width)));
        sensor.startMeasure();
        deliverEvents();
        const QVector<int> counts = sensor.pixelCounts();
        QCOMPARE(counts.size(), 2048);
        QCOMPARE(counts.mid(0, head.size()), head);
        QCOMPARE(counts.last(), last);
        const CColor c = sensor.GetColor();
        // The second colour component is 1.0 in every row, including the one with clamped and zero
        // counts.
        QVERIFY(c[1] == 1.0);
        // A full chip covers 380..780 nm: no value of the spectrum is outside it.
        QVERIFY(std::none_of(sensor.spectrum.values.cbegin(), sensor.spectrum.values.cend(),
                             [](float f) { return f == -1.0f; }));
    }

    void endlessGainListIsCutOff()
    {
        FakeCcdServer fake;
        // GetNextGain always answers 1, so the gain list would never end on its own.
        fake.device->onCall("GetNextGain", [](QVariantList&) { return QVariant(1); });
        SynerJY sensor;
        QVERIFY(sensor.init());
        deliverEvents();
        // Enumeration stops after kMaxEnumerated names: one GetFirstGain and kMaxEnumerated − 1
        // GetNextGain calls. Init still completes, and the sensor becomes ready.
        QCOMPARE(fake.journal->linesOf("ccd.GetNextGain").size(), SynerJY::kMaxEnumerated - 1);
        QVERIFY(sensor.readyForAcquisition());
    }

    void exceptionIsLoggedOnly()
    {
        FakeCcdServer fake;
        SynerJY sensor;
        QVERIFY(sensor.init());
        LogCapture log;
        // The log is checked without delivering events, so the exception reaches it during raise
        // itself. Its four fields are joined with spaces after "Exception:".
        fake.device->raise(3, "JYCCD", "Shutter jammed", "none");
        QCOMPARE(log.messages(QtWarningMsg), QStringList{"Exception: 3 JYCCD Shutter jammed none"});
        // An exception only logs a warning; the sensor stays connected.
        QVERIFY(sensor.connected);
    }
};

QV_TEST_MAIN_WIDGETS(TestCcdSpectrometer)
#include "tst_ccdspectrometer.moc"
