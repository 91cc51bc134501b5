// Sensor profiles: the ".alg" bytes, the engine saving and loading them, and every damaged file
// refused with the driver, its type and its serial left as they were.

#include "countingsensor.h"
#include "measure/measure.h"
#include "measure/measurethread.h"
#include "measure/sensorprofile.h"
#include "messagerecorder.h"
#include "testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The matrix of the golden profile: a few exact doubles.
Matrix goldenMatrix()
{
    // The nine values are exact in binary, so the == comparisons after a round trip through a file
    // need no tolerance.
    const double v[9] = {1.0, 0.5, 0.0, 0.0, -2.0, 0.0, 0.0, 0.0, 1.0};
    return Matrix(v, 3, 3);
}

// Type 4 (K-10), serial "AB", goldenMatrix(): 96 + 4 bytes.
const char kGoldenHex[] =
    "12345678" "01000002" "00000004"
    "00000004" "00410042"
    "00000003" "00000003"
    "3ff0000000000000" "3fe0000000000000" "0000000000000000"
    "0000000000000000" "c000000000000000" "0000000000000000"
    "0000000000000000" "0000000000000000" "3ff0000000000000";

QByteArray golden()
{
    // The adjacent literals in kGoldenHex join into one string, and fromHex turns each pair of
    // digits into one byte, giving the 100 bytes that savedBytesAreTheLayout expects.
    return QByteArray::fromHex(kGoldenHex);
}

// Takes `bytes` by value and overwrites b.size() bytes from offset `at`, so the length stays the
// same as long as the patch fits. For example, withBytes(golden(), 8, "00000007") changes only the
// four type bytes at offset 8, and a load then reports type 7.
QByteArray withBytes(QByteArray bytes, int at, const char* hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    bytes.replace(at, b.size(), b);
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing file compares equal to
    // QByteArray().
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // WriteOnly truncates an existing file. The result is true only when the open succeeded and
    // every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

// Each test function gets a fresh MeasureThread from init() and loses it in cleanup(). Message
// boxes the engine raises are collected in m_boxes, so tests can count them and read their title
// and text.
class TestSensorProfile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedBytesAreTheLayout();
    void nullSerialIsNinetySixBytesAndLoadsIntoAnEmptySerial_data();
    void nullSerialIsNinetySixBytesAndLoadsIntoAnEmptySerial();
    void loadInstallsTheMatrixOfTheSameSerial();
    void serialMismatchKeepsTheDriverButTakesTypeAndSerial();
    void damagedProfilesAreRefusedWithNothingChanged_data();
    void damagedProfilesAreRefusedWithNothingChanged();
    void savingTwiceReplacesTheFile();
    void unwritableTargetsAreReported_data();
    void unwritableTargetsAreReported();
    void withoutADriverNothingIsReadOrWritten();

private:
    // Valid only between init() and cleanup(), while m_thread holds a thread.
    Measure* engine() const { return m_thread->measure(); }
    // Opens a counting K-10 whose serial number is `serial`, with goldenMatrix() as correction.
    void openK10(const QString& serial);

    // One directory serves every test and data row. Each row rewrites its file, and WriteOnly
    // truncation keeps earlier contents from leaking into it.
    QTemporaryDir m_dir;
    MessageRecorder m_boxes;
    // Handed by pointer to every CountingSensor that openK10 creates, so it must outlive the
    // driver. It is reset in init().
    SensorCounters m_counters;
    std::unique_ptr<MeasureThread> m_thread;
};

void TestSensorProfile::init()
{
    // Settings are cleared before the thread is built, so the engine starts from the same state in
    // every row.
    testenv::clearSettings();
    m_boxes.clear();
    m_counters = SensorCounters();
    m_thread = std::make_unique<MeasureThread>();
}

void TestSensorProfile::cleanup()
{
    // Destroys the thread and its driver before the next init() builds a new one.
    m_thread.reset();
}

void TestSensorProfile::openK10(const QString& serial)
{
    // The creator captures `serial` by value, so the serial outlives the caller's argument. It
    // captures `this` for the counters.
    engine()->sensorFactory().setCreator(SensorModel::K10, SensorLink::Default,
                                         [this, serial](SigAdapter*) {
                                             return new CountingSensor(&m_counters, SensorModel::K10,
                                                                       true, serial);
                                         });
    // A failing QVERIFY returns only from this helper. The calling test is already marked failed,
    // but it keeps running.
    QVERIFY(engine()->openSensor(SensorModel::K10));
    // Set after opening, so the correction is the golden matrix whatever the sensor started with.
    engine()->sensor()->correction = goldenMatrix();
}

void TestSensorProfile::savedBytesAreTheLayout()
{
    openK10("AB");
    const QString path = m_dir.filePath("golden.alg");
    QString error;
    QVERIFY2(engine()->saveProfile(path, &error), qPrintable(error));
    // Comparing the hex strings makes a failure show the differing bytes, not just "not equal".
    QCOMPARE(readFile(path).toHex(), golden().toHex());
    // The four bytes above the 96 of a profile without a serial are the serial "AB".
    QCOMPARE(readFile(path).size(), 96 + 4);
    // A successful save raises no message box.
    QCOMPARE(m_boxes.count(), 0);
}

void TestSensorProfile::nullSerialIsNinetySixBytesAndLoadsIntoAnEmptySerial_data()
{
    QTest::addColumn<bool>("emptyNotNull");
    // Null and empty QStrings are distinct in Qt, so both kinds of driver serial are tried.
    QTest::newRow("driver serial null") << false;
    QTest::newRow("driver serial empty") << true;
}

void TestSensorProfile::nullSerialIsNinetySixBytesAndLoadsIntoAnEmptySerial()
{
    QFETCH(bool, emptyNotNull);
    SensorProfile::Contents c;
    c.sensorType = 10;
    c.correction = goldenMatrix();
    // No serial is set in `c`, so the encoder writes no serial bytes. It also writes all ones into
    // the size field at offset 12, not zero.
    const QByteArray bytes = SensorProfile::encode(c);
    QCOMPARE(bytes.size(), 96);
    QCOMPARE(bytes.mid(12, 4).toHex(), QByteArray("ffffffff"));

    openK10(emptyNotNull ? QStringLiteral("") : QString());
    // Reset to identity so that the check after the load proves the matrix came from the file.
    engine()->sensor()->correction = Matrix::identity(3);
    const QString path = m_dir.filePath("null.alg");
    QVERIFY(writeFile(path, bytes));
    QVERIFY(engine()->loadProfile(path));
    QVERIFY(engine()->sensor()->correction == goldenMatrix());
    QCOMPARE(engine()->sensorType(), 10);
    QCOMPARE(m_boxes.count(), 0);
}

void TestSensorProfile::loadInstallsTheMatrixOfTheSameSerial()
{
    // A profile of another instrument type with the same serial number is taken.
    openK10("AB");
    engine()->sensor()->correction = Matrix::identity(3);
    const QString path = m_dir.filePath("other-type.alg");
    // The file differs from the golden one only in its type field, which is 7 instead of 4.
    QVERIFY(writeFile(path, withBytes(golden(), 8, "00000007")));

    QVERIFY(engine()->loadProfile(path));
    QVERIFY(engine()->sensor()->correction == goldenMatrix());
    QCOMPARE(engine()->sensorType(), 7);
    QCOMPARE(engine()->profileSerial(), QString("AB"));
    QCOMPARE(m_boxes.count(), 0);
}

void TestSensorProfile::serialMismatchKeepsTheDriverButTakesTypeAndSerial()
{
    // The driver reports "XY" while the file carries "AB", so the serials differ.
    openK10("XY");
    engine()->sensor()->correction = Matrix::identity(3);
    const QString path = m_dir.filePath("ab.alg");
    QVERIFY(writeFile(path, withBytes(golden(), 8, "00000002")));

    // The load fails and keeps the driver's matrix. Even so, the type and serial checks below show
    // the engine has taken both from the file.
    QVERIFY(!engine()->loadProfile(path));
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.last().title, QString("Open profile"));
    QCOMPARE(m_boxes.last().text, QString("Sensor and Profile mismatch"));
    QVERIFY(engine()->sensor()->correction == Matrix::identity(3));
    QCOMPARE(engine()->sensorType(), 2);
    QCOMPARE(engine()->profileSerial(), QString("AB"));

    // A profile saved next records the file's type.
    const QString next = m_dir.filePath("next.alg");
    QVERIFY(engine()->saveProfile(next));
    // Offset 8 holds the sensor type, now 2 as read from the refused file.
    QCOMPARE(readFile(next).mid(8, 4).toHex(), QByteArray("00000002"));
}

void TestSensorProfile::damagedProfilesAreRefusedWithNothingChanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QByteArray g = golden();
    const QString bad = "File bad";
    QTest::newRow("empty file") << QByteArray() << bad;
    // The magic bytes reversed.
    QTest::newRow("other byte order: refused at the magic") << withBytes(g, 0, "78563412") << bad;
    QTest::newRow("other version") << withBytes(g, 4, "01000001") << "File version mismatch";
    QTest::newRow("ends after the version") << g.left(8) << bad;
    QTest::newRow("ends inside the sensor type") << g.left(10) << bad;
    QTest::newRow("ends inside the serial") << g.left(18) << bad;
    QTest::newRow("odd serial size") << withBytes(g, 12, "00000003") << bad;
    // A serial size near the largest signed 32-bit value, far beyond the 100 bytes present.
    QTest::newRow("serial size beyond the file") << withBytes(g, 12, "7ffffffe") << bad;
    QTest::newRow("ends before the matrix") << g.left(20) << bad;
    QTest::newRow("ends inside the matrix") << g.left(g.size() - 8) << bad;
    // Cut so that the length fits a 2 x 2 matrix exactly: 20 header bytes, 8 count bytes and four
    // doubles. The file is therefore refused for its shape, not its length.
    QTest::newRow("2 x 2 matrix") << withBytes(g, 20, "0000000200000002").left(20 + 8 + 32) << bad;
    // Twenty-four zero bytes are appended, so the length fits three rows of four doubles.
    QTest::newRow("3 x 4 matrix") << withBytes(g, 20, "0000000300000004") + QByteArray(24, '\0')
                                  << bad;
    QTest::newRow("huge matrix counts") << withBytes(g, 20, "7fffffff7fffffff") << bad;
    // The fifth element, at offset 28 + 8 * 4.
    QTest::newRow("NaN element") << withBytes(g, 28 + 8 * 4, "7ff8000000000000") << bad;
    QTest::newRow("infinite element") << withBytes(g, 28, "7ff0000000000000") << bad;
    // A matrix no calibration makes: every reading after it would be zero or fall onto a plane.
    QTest::newRow("all-zero matrix") << withBytes(g, 28, QByteArray(72 * 2, '0').constData()) << bad;
    // Offset 28 + 48 is the third row, whose 24 bytes are zeroed.
    QTest::newRow("a row of zeros") << withBytes(g, 28 + 48, QByteArray(24 * 2, '0').constData())
                                    << bad;
    QTest::newRow("two equal rows")
        << withBytes(g, 28 + 24, "3ff0000000000000" "3fe0000000000000" "0000000000000000") << bad;
    QTest::newRow("bytes after the matrix") << g + QByteArray(1, '\0') << bad;
    // The golden profile followed by 4096 zero bytes.
    QTest::newRow("far larger than a profile") << g + QByteArray(4096, '\0') << bad;
}

void TestSensorProfile::damagedProfilesAreRefusedWithNothingChanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    openK10("AB");
    const Matrix before = engine()->sensor()->correction;
    // A distinctive serial makes it visible whether a refused load touched it.
    engine()->setProfileSerial("kept");
    const int typeBefore = engine()->sensorType();
    const QString path = m_dir.filePath("damaged.alg");
    QVERIFY(writeFile(path, bytes));

    QVERIFY(!engine()->loadProfile(path));
    QCOMPARE(m_boxes.count(), 1);
    QCOMPARE(m_boxes.last().title, QString("Open profile"));
    QCOMPARE(m_boxes.last().text, text);
    QVERIFY(engine()->sensor()->correction == before);
    // Catches a refused load that installed a matrix of another shape which still compared equal.
    QCOMPARE(engine()->sensor()->correction.rows(), 3);
    QCOMPARE(engine()->sensorType(), typeBefore);
    QCOMPARE(engine()->profileSerial(), QString("kept"));

    // The decoder names where the damage is.
    SensorProfile::Contents out;
    QString error;
    // Calls the decoder directly on the same bytes, so the error text comes from decode, not from
    // the message box.
    QVERIFY(SensorProfile::decode(bytes, &out, &error) != SensorProfile::Status::Ok);
    QVERIFY2(error.startsWith("at byte "), qPrintable(error));
}

void TestSensorProfile::savingTwiceReplacesTheFile()
{
    openK10("AB");
    const QString path = m_dir.filePath("twice.alg");
    // Pre-filled with 500 bytes, so any save that did not replace the whole file would leave a
    // size other than 100.
    QVERIFY(writeFile(path, QByteArray(500, 'x')));
    QVERIFY(engine()->saveProfile(path));
    engine()->sensor()->correction = Matrix::identity(3);
    QVERIFY(engine()->saveProfile(path));

    SensorProfile::Contents read;
    QCOMPARE(SensorProfile::load(path, &read), SensorProfile::Status::Ok);
    QVERIFY(read.correction == Matrix::identity(3));
    QCOMPARE(readFile(path).size(), 100);
    // No file named after the target with ".tmp" appended is left after the two saves.
    QVERIFY(!QFile::exists(path + ".tmp"));
}

void TestSensorProfile::unwritableTargetsAreReported_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("read-only file") << "read-only";
    QTest::newRow("folder that does not exist") << "no folder";
    QTest::newRow("target is a folder") << "folder";
}

void TestSensorProfile::unwritableTargetsAreReported()
{
    QFETCH(QString, kind);
    openK10("AB");
    QString path;
    const QByteArray before("earlier content");
    if (kind == "read-only") {
        path = m_dir.filePath("locked.alg");
        QVERIFY(writeFile(path, before));
        // Drops the write permission, so the save must fail while the old content remains readable
        // for comparison.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadUser));
    } else if (kind == "no folder") {
        path = m_dir.filePath("missing/profile.alg");
    } else {
        path = m_dir.filePath("a-folder.alg");
        QVERIFY(QDir(m_dir.path()).mkdir("a-folder.alg"));
    }

    QString error;
    QVERIFY(!engine()->saveProfile(path, &error));
    // Every failure message names the target path.
    QVERIFY2(error.contains(path), qPrintable(error));
    if (kind == "read-only") {
        QVERIFY(error.contains("read-only"));
        QCOMPARE(readFile(path), before);
        // Restores write permission before the temporary directory removes the file.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
}

void TestSensorProfile::withoutADriverNothingIsReadOrWritten()
{
    // With no driver attached, neither saving nor loading has a sensor to work with.
    engine()->detachSensor();
    const QString path = m_dir.filePath("none.alg");
    QVERIFY(!engine()->saveProfile(path));
    QVERIFY(!QFile::exists(path));
    QVERIFY(writeFile(path, golden()));
    QVERIFY(!engine()->loadProfile(path));
    // The type still reads 10 afterwards, not the 4 written in the golden file.
    QCOMPARE(engine()->sensorType(), 10);
}

QV_TEST_MAIN_WIDGETS(TestSensorProfile)
#include "tst_sensorprofile.moc"
