/*
 * Provides scriptable fake automation servers for tests, logging every call and property access as
 * a text line in a journal that is shared by all objects of one server. A FakeAutomationObject
 * logs each invoke, read and write before it acts, then runs the handler registered with onCall or
 * uses its property table. The three instrument fakes build their object trees in their
 * constructors and wire handlers that reach back into the fake's public fields. A
 * ScopedAutomationClass member keeps the class registered for exactly the fake's lifetime. Each
 * object and the journal have their own mutex, so calls may come from other threads.
 */
#include "automationfakes.h"

#include <QMetaObject>
#include <QMutexLocker>

void AutomationJournal::add(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    m_lines << line;
}

QStringList AutomationJournal::lines() const
{
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList AutomationJournal::linesOf(const QString& prefix) const
{
    QMutexLocker lock(&m_mutex);
    QStringList out;
    for (const QString& l : m_lines)
        if (l.startsWith(prefix))
            out << l;
    return out;
}

void AutomationJournal::clear()
{
    QMutexLocker lock(&m_mutex);
    m_lines.clear();
}

QString AutomationJournal::format(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("<none>");
    switch (value.userType()) {
    case QMetaType::QString:
        // Strings are quoted so that the journal tells a string "3" apart from the number 3.
        return '"' + value.toString() + '"';
    case QMetaType::Double: {
        QString s = QString::number(value.toDouble(), 'g', 12);
        // 'g' drops a trailing ".0", so 3.0 would print as "3"; appending it shows the double
        // type. 2.5 and 1e+20 stay as they are, and "nan" and "inf" are caught by the 'n' test.
        if (!s.contains('.') && !s.contains('e') && !s.contains("n"))
            s += QStringLiteral(".0");
        return s;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Object references are shown as a fixed marker instead of being converted, because a
        // converted reference prints nothing stable for the journal.
        if (value.canConvert<platform::AutomationReference>())
            return QStringLiteral("<object>");
        return value.toString();
    }
}

FakeAutomationObject::FakeAutomationObject(const QString& label, std::shared_ptr<AutomationJournal> journal)
    : label(label)
    , m_journal(std::move(journal))
{
}

void FakeAutomationObject::onCall(const QString& name, Method method)
{
    QMutexLocker lock(&m_mutex);
    m_methods.insert(name, std::move(method));
}

void FakeAutomationObject::setValue(const QString& property, const QVariant& value)
{
    QMutexLocker lock(&m_mutex);
    m_values.insert(property, value);
}

QVariant FakeAutomationObject::value(const QString& property) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(property);
}

void FakeAutomationObject::refuseWrites(const QString& property)
{
    QMutexLocker lock(&m_mutex);
    m_refused << property;
}

void FakeAutomationObject::raise(int code, const QString& source, const QString& description,
                                 const QString& help)
{
    emit exception(code, source, description, help);
}

void FakeAutomationObject::fire(const QString& name, const QVariantList& args)
{
    emit serverEvent(name, args);
}

void FakeAutomationObject::post(const QString& name, const QVariantList& args)
{
    // The lambda runs from the event loop of this object's thread after the caller has returned,
    // so a driver sees the event arrive after its call and not during it.
    QMetaObject::invokeMethod(this, [this, name, args] { emit serverEvent(name, args); },
                              Qt::QueuedConnection);
}

QVariant FakeAutomationObject::reference(const std::shared_ptr<FakeAutomationObject>& object)
{
    return QVariant::fromValue(platform::AutomationReference{object});
}

// The arguments are formatted before the handler runs, so the journal shows what the caller passed
// and not the out-values the handler writes back into `args`.
QVariant FakeAutomationObject::invoke(const QString& name, QVariantList& args)
{
    QStringList shown;
    for (const QVariant& a : args)
        shown << AutomationJournal::format(a);
    m_journal->add(QStringLiteral("%1.%2(%3)").arg(label, name, shown.join(", ")));
    // The handler is copied out under the lock and called after the lock is released. QMutex is
    // not recursive, so a handler that calls setValue or value on its own object would otherwise
    // deadlock.
    Method method;
    {
        QMutexLocker lock(&m_mutex);
        method = m_methods.value(name);
    }
    return method ? method(args) : QVariant();
}

QVariant FakeAutomationObject::readProperty(const QString& name)
{
    // The read is logged even when the property is unknown and reads as invalid.
    m_journal->add(QStringLiteral("%1.%2?").arg(label, name));
    QMutexLocker lock(&m_mutex);
    return m_values.value(name);
}

bool FakeAutomationObject::writeProperty(const QString& name, const QVariant& value)
{
    // The write is logged before the refusal check, so refused writes still appear in the journal.
    m_journal->add(QStringLiteral("%1.%2=%3").arg(label, name, AutomationJournal::format(value)));
    QMutexLocker lock(&m_mutex);
    // A refused write keeps the old value and reports failure to the caller.
    if (m_refused.contains(name))
        return false;
    m_values.insert(name, value);
    return true;
}

ScopedAutomationClass::ScopedAutomationClass(const QStringList& ids, platform::AutomationFactory factory)
    : m_ids(ids)
{
    // Registration lasts for the lifetime of this guard; the destructor undoes it with the same
    // ids.
    platform::registerAutomationClass(ids, std::move(factory));
}

ScopedAutomationClass::~ScopedAutomationClass()
{
    platform::unregisterAutomationClass(m_ids);
}

// --- CA-210 ------------------------------------------------------------------------------------

FakeCa200Server::FakeCa200Server()
    : journal(std::make_shared<AutomationJournal>())
    , server(std::make_shared<FakeAutomationObject>("server", journal))
    , singleCa(std::make_shared<FakeAutomationObject>("singleCa", journal))
    , probe(std::make_shared<FakeAutomationObject>("probe", journal))
    , memory(std::make_shared<FakeAutomationObject>("memory", journal))
    , m_class({QStringLiteral("CA200Srvr.Ca200")}, [this] {
        // Each creation through the factory is counted, but it always hands out the same `server`
        // object.
        QMutexLocker lock(&m_mutex);
        ++m_creations;
        return server;
    })
{
    server->onCall("AutoConnect", [this](QVariantList&) {
        // The exception is raised synchronously, inside the AutoConnect call, before the call
        // returns.
        if (connectException)
            server->raise(connectException, "CA200Srvr", "Probe not connected", "");
        return QVariant();
    });
    server->onCall("SingleCa", [this](QVariantList&) { return FakeAutomationObject::reference(singleCa); });
    singleCa->onCall("SingleProbe", [this](QVariantList&) { return FakeAutomationObject::reference(probe); });
    singleCa->onCall("Memory", [this](QVariantList&) { return FakeAutomationObject::reference(memory); });
    singleCa->onCall("Measure", [this](QVariantList&) {
        measure();
        return QVariant();
    });
    probe->setValue("SerialNO", "12345678");
    // After this preload, the counter is reset so that measures() and failingMeasures count only
    // the driver's Measure() calls. The first real Measure() is then n = 1 again and reads
    // readings[0].
    measure(); // the probe holds the first reading before any Measure()
    // This lock is taken only after measure(), because measure() locks m_mutex itself.
    QMutexLocker lock(&m_mutex);
    m_measures = 0;
}

void FakeCa200Server::measure()
{
    int n = 0;
    CColor c;
    {
        QMutexLocker lock(&m_mutex);
        n = ++m_measures;
        // Clamping makes the last reading repeat. With 3 readings, n = 1 uses index 0, while n = 5
        // uses qMin(5, 3) - 1 = 2. An empty list yields zeros.
        c = readings.isEmpty() ? CColor(0.0, 0.0, 0.0) : readings.at(qMin(n, readings.size()) - 1);
    }
    probe->setValue("X", c[0]);
    probe->setValue("Y", c[1]);
    probe->setValue("Z", c[2]);
    // The exception comes after X, Y and Z are set, so a failed measure still leaves its reading
    // on the probe. The code carries the call number; the third call gives 5003.
    if (failingMeasures.contains(n))
        singleCa->raise(5000 + n, "CA200Srvr", "Measurement failed", "");
}

int FakeCa200Server::measures() const
{
    QMutexLocker lock(&m_mutex);
    return m_measures;
}

int FakeCa200Server::creations() const
{
    QMutexLocker lock(&m_mutex);
    return m_creations;
}

// --- Chroma 5 ----------------------------------------------------------------------------------

FakeChroma5Server::FakeChroma5Server()
    : journal(std::make_shared<AutomationJournal>())
    , probe(std::make_shared<FakeAutomationObject>("c5", journal))
    , m_class({QStringLiteral("{16826AEB-F9E9-423A-B403-CDFB867CE458}")}, [this] { return probe; })
{
    probe->onCall("OpenProbe", [this](QVariantList& args) {
        // The first argument is an out-parameter that receives the version text. The returned
        // status is the test-set `openStatus`.
        if (!args.isEmpty())
            args[0] = QStringLiteral("C5 2.1");
        return QVariant(openStatus);
    });
    probe->onCall("CloseProbe", [](QVariantList&) { return QVariant(0); });
    probe->onCall("GetMeasurement", [this](QVariantList& args) {
        Reading r{0, 0, 0, 1};
        {
            QMutexLocker lock(&m_mutex);
            if (!readings.isEmpty())
                r = readings.at(qMin(m_next++, readings.size() - 1));
        }
        // The out-values are written only when all four out-parameters are passed; the fourth is a
        // fixed 6504.
        if (args.size() == 4) {
            args[0] = r.x;
            args[1] = r.y;
            args[2] = r.Y;
            args[3] = 6504;
        }
        return QVariant(r.status);
    });
}

// --- CCD ---------------------------------------------------------------------------------------

FakeCcdServer::FakeCcdServer()
    : journal(std::make_shared<AutomationJournal>())
    , device(std::make_shared<FakeAutomationObject>("ccd", journal))
    , acquisition(std::make_shared<FakeAutomationObject>("acquisition", journal))
    , result(std::make_shared<FakeAutomationObject>("result", journal))
    , data(std::make_shared<FakeAutomationObject>("data", journal))
    , m_class({QStringLiteral("JYCCD.JYMCD")}, [this] { return device; })
{
    // The detector list stays installed until the destructor clears it with nullopt.
    platform::setInstalledDetectors(QVector<platform::DetectorEntry>{{"CCD1", "Synapse CCD", true}});
    // By default the data array is 0 .. 1023, one value per column of the default 1024-wide chip.
    for (int i = 0; i < 1024; ++i)
        values << i;
    device->setValue("FirmwareVersion", "2.04");
    device->setValue("Description", "Back-illuminated CCD");
    device->setValue("Name", "CCD detector");
    device->setValue("SerialNumber", "SYN-0012345678");
    device->setValue("ReadyForAcquisition", true);
    device->onCall("Initialize", [this](QVariantList&) {
        // The status arrives as a queued event after Initialize returns, not as the call's result.
        device->post("Initialize", {initStatus});
        return QVariant();
    });
    device->onCall("GetChipSize", [this](QVariantList& args) {
        if (args.size() == 2) {
            args[0] = chipWidth;
            args[1] = chipHeight;
        }
        return QVariant();
    });
    // The gain cursor is shared by the two handlers; GetFirstGain resets it. With {"Low","High"}:
    // first gives Low and returns 0, next gives High and returns 1, and the following next returns
    // -1.
    auto gain = std::make_shared<int>(0);
    device->onCall("GetFirstGain", [this, gain](QVariantList& args) {
        *gain = 0;
        if (gains.isEmpty())
            return QVariant(-1);
        args[0] = gains.first();
        return QVariant(0);
    });
    device->onCall("GetNextGain", [this, gain](QVariantList& args) {
        if (++*gain >= gains.size())
            return QVariant(-1);
        args[0] = gains.at(*gain);
        return QVariant(*gain);
    });
    device->onCall("GetFirstADC", [](QVariantList& args) {
        args[0] = QStringLiteral("Fast");
        return QVariant(0);
    });
    // Only one ADC, "Fast", is ever listed.
    device->onCall("GetNextADC", [](QVariantList&) { return QVariant(-1); });
    device->onCall("IsOperatingModeSupported", [](QVariantList&) { return QVariant(true); });
    device->onCall("DoAcquisition", [this](QVariantList&) {
        // The array is copied here, so a later change to `values` does not reach this
        // acquisition's data.
        const QVariantList array = values;
        const QVariantList update{updateStatus,
                                  FakeAutomationObject::reference(makeAcquisition([array] { return array; }))};
        QMutexLocker lock(&m_mutex);
        // The held/posted choice and the append happen under the same lock as releaseUpdates, so
        // an update is either queued in m_held or posted, never both.
        if (holdUpdates)
            m_held.append(update);
        else
            device->post("Update", update);
        return QVariant();
    });
    acquisition->onCall("GetResult", [this](QVariantList&) {
        return withResult ? FakeAutomationObject::reference(result) : QVariant();
    });
    result->onCall("GetFirstDataObject", [this](QVariantList&) {
        return withDataObject ? FakeAutomationObject::reference(data) : QVariant();
    });
    data->onCall("GetDataAsArray", [this](QVariantList& args) {
        if (!args.isEmpty())
            args[0] = values;
        return QVariant();
    });
}

std::shared_ptr<FakeAutomationObject> FakeCcdServer::makeAcquisition(std::function<QVariantList()> array)
{
    // Fresh objects carry the same labels as the shared ones, so the journal lines look identical.
    // The lambdas hold the result and data objects alive for as long as `acquired` lives.
    auto acquired = std::make_shared<FakeAutomationObject>("acquisition", journal);
    auto itsResult = std::make_shared<FakeAutomationObject>("result", journal);
    auto itsData = std::make_shared<FakeAutomationObject>("data", journal);
    acquired->onCall("GetResult", [this, itsResult](QVariantList&) {
        // withResult and withDataObject are read when the call happens, not when the acquisition
        // is made.
        return withResult ? FakeAutomationObject::reference(itsResult) : QVariant();
    });
    itsResult->onCall("GetFirstDataObject", [this, itsData](QVariantList&) {
        return withDataObject ? FakeAutomationObject::reference(itsData) : QVariant();
    });
    itsData->onCall("GetDataAsArray", [array](QVariantList& args) {
        if (!args.isEmpty())
            args[0] = array();
        return QVariant();
    });
    return acquired;
}

void FakeCcdServer::releaseUpdates()
{
    QMutexLocker lock(&m_mutex);
    for (const QVariantList& update : m_held)
        device->post("Update", update);
    // Clearing afterwards makes each held update post only once.
    m_held.clear();
}

FakeCcdServer::~FakeCcdServer()
{
    // Clearing the list restores the platform detector state that the constructor replaced.
    platform::setInstalledDetectors(std::nullopt);
}
