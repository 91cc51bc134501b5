/*
 * Loads a fake vendor shared library with dlopen for a test. While the object lives, the
 * library-directory environment variable points at that library's folder, and the destructor
 * restores the previous value or unsets it. call() casts exports found by dlsym to function
 * pointers, and a file or export that cannot be found aborts the process. A process-wide atomic
 * pointer to a VirtualClock is read through a plain function passed to the fake, so the fake can
 * stamp its calls. reset() and the destructor clear that pointer. The log and the call times come
 * through copy exports that are first called with a null buffer to learn the size.
 */
#include "fakevendorlibrary.h"

#include "platform/runtimelibrary.h"
#include "virtualclock.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <vector>

namespace {

// The clock the fakes read (setClock): a plain function is what a C library can call.
std::atomic<const VirtualClock*> g_clock{nullptr};

// Returns 0 while no clock is set, so times read as 0.
long long clockNow()
{
    const VirtualClock* clock = g_clock.load();
    return clock ? clock->elapsed() : 0;
}

void setLibraryDir(const QString& dir)
{
    qputenv(platform::kLibraryDirVariable, QFile::encodeName(dir));
}

void restoreLibraryDir(bool had, const QByteArray& previous)
{
    if (had)
        qputenv(platform::kLibraryDirVariable, previous);
    else
        qunsetenv(platform::kLibraryDirVariable);
}

} // namespace

QString FakeVendorLibrary::directory(Variant variant)
{
    // The complete fakes live in the base folder, and the other variants live in sub-folders of
    // it.
    const QString base = QString::fromUtf8(QV_VENDOR_LIB_DIR);
    switch (variant) {
    case Incomplete:
        return base + QStringLiteral("/incomplete");
    case Older:
        return base + QStringLiteral("/older");
    case Complete:
        break;
    }
    return base;
}

FakeVendorLibrary::FakeVendorLibrary(const QString& fileName, Variant variant)
{
    // The previous value is saved before anything changes, so that the destructor can put it back.
    m_hadPreviousDir = qEnvironmentVariableIsSet(platform::kLibraryDirVariable);
    m_previousDir = qgetenv(platform::kLibraryDirVariable);
    m_path = QDir(directory(variant)).filePath(fileName);
    // RTLD_NOW resolves every symbol while opening, so a fake with an unresolved reference fails
    // here. RTLD_LOCAL keeps its symbols out of the global namespace.
    m_handle = dlopen(QFile::encodeName(m_path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        std::fprintf(stderr, "fake library %s: %s\n", qPrintable(m_path), dlerror());
        std::abort();
    }
    // The variable changes only after the open has succeeded.
    setLibraryDir(directory(variant));
    // Clears state left in the fake by an earlier test, and clears the clock.
    reset();
}

FakeVendorLibrary::~FakeVendorLibrary()
{
    restoreLibraryDir(m_hadPreviousDir, m_previousDir);
    if (m_handle) {
        // The clock may not outlive the test case.
        call<void (*)(long long (*)())>("fake_set_clock")(nullptr);
        g_clock.store(nullptr);
        dlclose(m_handle);
    }
}

void* FakeVendorLibrary::symbol(const char* name) const
{
    void* s = dlsym(m_handle, name);
    if (!s) {
        std::fprintf(stderr, "fake library %s has no %s\n", qPrintable(m_path), name);
        std::abort();
    }
    return s;
}

void FakeVendorLibrary::reset() const
{
    call<void (*)()>("fake_reset")();
    g_clock.store(nullptr);
}

void FakeVendorLibrary::setClock(const VirtualClock& clock) const
{
    g_clock.store(&clock);
    call<void (*)(long long (*)())>("fake_set_clock")(&clockNow);
}

QList<FakeVendorLibrary::TimedCall> FakeVendorLibrary::timedLog() const
{
    const QStringList calls = log().split(';', Qt::SkipEmptyParts);
    auto copy = call<int (*)(long long*, int)>("fake_times");
    // A null buffer returns the count, and the second call fills the buffer. Log entries beyond
    // the returned times get time 0.
    std::vector<long long> times(size_t(copy(nullptr, 0)), 0);
    copy(times.data(), int(times.size()));
    QList<TimedCall> timed;
    for (int i = 0; i < calls.size(); ++i)
        timed.append({i < int(times.size()) ? qint64(times[size_t(i)]) : 0, calls.at(i)});
    return timed;
}

QString FakeVendorLibrary::log() const
{
    auto copy = call<int (*)(char*, int)>("fake_log");
    const int length = copy(nullptr, 0);
    // The buffer has room for a terminator, but the text is taken by length, so the export need
    // not write one.
    std::vector<char> text(size_t(length) + 1, '\0');
    copy(text.data(), length + 1);
    return QString::fromLatin1(text.data(), length);
}

QList<qint64> FakeVendorLibrary::timesOf(const QString& what) const
{
    QList<qint64> times;
    // Matches by substring, so "SetLED" matches "SetLED(1,255)".
    for (const TimedCall& c : timedLog())
        if (c.call.contains(what))
            times << c.ms;
    return times;
}

NoVendorLibraries::NoVendorLibraries()
{
    m_hadPreviousDir = qEnvironmentVariableIsSet(platform::kLibraryDirVariable);
    m_previousDir = qgetenv(platform::kLibraryDirVariable);
    // A folder that exists and is empty: the fakes' own folder holds no sub-folder of this name.
    m_dir = QDir(QString::fromUtf8(QV_VENDOR_LIB_DIR)).filePath(QStringLiteral("none"));
    // Creates the folder if it is missing, so that the variable names an existing directory.
    QDir().mkpath(m_dir);
    setLibraryDir(m_dir);
}

NoVendorLibraries::~NoVendorLibraries()
{
    restoreLibraryDir(m_hadPreviousDir, m_previousDir);
}

VendorLibraryCase::VendorLibraryCase(const QString& fileName, int which)
{
    // Any value other than 0, 1 or 2 selects the older build.
    if (which == 0)
        m_none = std::make_unique<NoVendorLibraries>();
    else
        m_fake = std::make_unique<FakeVendorLibrary>(
            fileName, which == 1   ? FakeVendorLibrary::Complete
                      : which == 2 ? FakeVendorLibrary::Incomplete
                                   : FakeVendorLibrary::Older);
}

VendorLibraryCase::~VendorLibraryCase() = default;
