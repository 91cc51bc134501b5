#include "testenv.h"

#include "platform/messagepresenter.h"
#include "platform/serialline.h"
#include "platform/settings.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMessageBox>
#include <QPixmapCache>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <ftw.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testenv {

const char kDebugLineRules[] = "quelvarin*.debug=true\n"
                               "quelvarin.calibrate.debug=false\n"
                               "quelvarin.sensors.as5216.debug=false\n"
                               "quelvarin.free.spectrum.debug=false";

namespace {

// Binds a loopback port of `family` without listening; -1 when it cannot.
int bindLoopback(int family, quint16 port, quint16* bound)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&address);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    } else {
        const int only = 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        in6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *bound = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                     : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return fd;
}

} // namespace

quint16 refusingPort()
{
    // Bound once and never closed: the port stays this process's while it runs.
    static const quint16 port = [] {
        quint16 bound = 0;
        if (bindLoopback(AF_INET, 0, &bound) < 0) {
            std::fprintf(stderr, "testenv: cannot bind a loopback port: %s\n", std::strerror(errno));
            std::abort();
        }
        // The same port on ::1 as well where the machine has it, so "localhost" is refused there
        // too; a machine without IPv6 has nothing to reach.
        quint16 same = 0;
        bindLoopback(AF_INET6, bound, &same);
        return bound;
    }();
    return port;
}

namespace {

// The directory of the sandbox that lives now, empty when none does. Plain bytes: the exit
// handler that reads it may run when no object that knows the directory is left.
char liveSandboxDir[4096] = {};

int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    return ::remove(path);
}

// Removes the live sandbox's directory with everything in it, for a process that ends through
// exit() while the sandbox lives. Safe in an exit handler: no Qt, no allocation of its own.
void removeLiveSandbox()
{
    if (liveSandboxDir[0] != '\0')
        ::nftw(liveSandboxDir, removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    liveSandboxDir[0] = '\0';
}

} // namespace

SettingsSandbox::SettingsSandbox()
{
    // The sandbox lives on main's stack, and exit() destroys nothing there: QtTest ends a run
    // with exit() from inside qExec for -datatags (every shard's row listing), -functions and
    // -help. Its directory is then removed by an exit handler instead of being left behind.
    const QByteArray dir = QFile::encodeName(m_dir.path());
    if (m_dir.isValid() && size_t(dir.size()) < sizeof liveSandboxDir) {
        std::memcpy(liveSandboxDir, dir.constData(), size_t(dir.size()) + 1);
        static const bool removedAtExit = std::atexit(removeLiveSandbox) == 0;
        Q_UNUSED(removedAtExit);
    }

    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::SystemScope, m_dir.path() + "/system");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, m_dir.path() + "/system");

    // The program reads its store with the system scope behind the user's: what is written here
    // is what a key reads while the test's own store does not have it.
    QSettings system(QSettings::IniFormat, QSettings::SystemScope, platform::kSettingsOrganisation,
                     platform::kSettingsApplication);
    system.setValue(QStringLiteral("measure/ipadd"), QStringLiteral("127.0.0.1"));
    system.setValue(QStringLiteral("measure/tcpport"), int(refusingPort()));
    system.sync();

    const QString noDevice = m_dir.path() + QStringLiteral("/no-serial-device/");
    for (int n = 1; n <= platform::kMaxComNumber; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        qputenv(platform::serialOverrideVariable(n).toLatin1().constData(),
                QFile::encodeName(noDevice + name));
    }

    // Qt's printing asks the print server for the machine's printers; a path where no server
    // socket stands answers at once that there is none.
    qputenv("CUPS_SERVER", QFile::encodeName(m_dir.path() + QStringLiteral("/no-print-server")));
}

SettingsSandbox::~SettingsSandbox()
{
    // The directory goes with m_dir, the ordinary way.
    liveSandboxDir[0] = '\0';
}

void clearSettings()
{
    QSettings s(QSettings::IniFormat, QSettings::UserScope, platform::kSettingsOrganisation,
                platform::kSettingsApplication);
    s.clear();
    s.sync();
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_previous(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name.constData(), m_previous);
    else
        qunsetenv(m_name.constData());
}

namespace {

int failUnansweredBox(QMessageBox& box)
{
    QString what = QStringLiteral("message box \"%1\": \"%2\"").arg(box.windowTitle(), box.text());
    if (!box.informativeText().isEmpty())
        what += QStringLiteral(" (\"%1\")").arg(box.informativeText());
    failUnansweredWindow(what);
    // Answered as a box closed without a choice: no button, so no caller goes on as if agreed.
    return QMessageBox::NoButton;
}

ModalRoute messageBoxRoute()
{
    return {[] { platform::setMessagePresenter(&failUnansweredBox); },
            [] {
                auto previous = std::make_shared<platform::MessagePresenter>(
                    platform::setMessagePresenter({}));
                return std::function<void()>(
                    [previous] { platform::setMessagePresenter(std::move(*previous)); });
            }};
}

std::vector<ModalRoute>& modalRoutes()
{
    static std::vector<ModalRoute> routes{messageBoxRoute()};
    return routes;
}

int watchdogLimitMs = kModalWatchdogMs;

// Looks at the active modal widget a few times a second; one that stays longer than the limit
// fails the test and is closed.
class ModalWatchdog : public QObject
{
public:
    explicit ModalWatchdog(QObject* parent)
        : QObject(parent)
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatchdog::look);
        m_timer.start(100);
    }

private:
    void look()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != m_watched) {
            m_watched = modal;
            m_since.start();
            return;
        }
        if (!modal || m_since.elapsed() < watchdogLimitMs)
            return;
        QString what = QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(modal->metaObject()->className()),
                                                      modal->windowTitle());
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            what += QStringLiteral(": \"%1\"").arg(box->text());
        what += QStringLiteral(", open for %1 ms").arg(m_since.elapsed());
        m_watched = nullptr;
        failUnansweredWindow(what);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    QPointer<QWidget> m_watched;
    QElapsedTimer m_since;
};

} // namespace

bool addModalRoute(ModalRoute route)
{
    modalRoutes().push_back(std::move(route));
    return true;
}

void installModalDefaults()
{
    for (const ModalRoute& route : modalRoutes())
        route.failUnanswered();
}

void failUnansweredWindow(const QString& what)
{
    const QByteArray message = QStringLiteral("unanswered modal %1: no test answers it").arg(what).toLocal8Bit();
    if (QTest::currentTestFunction()) {
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        return;
    }
    // Outside a test function a failure would go unreported: end the run, saying why.
    qFatal("%s", message.constData());
}

RealModalRuns::RealModalRuns()
{
    for (const ModalRoute& route : modalRoutes())
        m_restore.push_back(route.runReal());
}

RealModalRuns::~RealModalRuns()
{
    for (auto it = m_restore.rbegin(); it != m_restore.rend(); ++it)
        (*it)();
}

void setModalWatchdogLimit(int ms)
{
    watchdogLimitMs = ms;
}

void prepareApplication()
{
    QLoggingCategory::setFilterRules(QString::fromLatin1(kDebugLineRules));
    // The largest pictures (the chromaticity backgrounds, the spectrum bar, the report title)
    // come to about 8 MB decoded, near Qt's default limit of 10 MB.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QPixmapCache::setCacheLimit(64 * 1024);
    installModalDefaults();
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        new ModalWatchdog(app);
}

namespace {

// QtTest's -datatags writes the rows with printf and ends the process with exit(0) from inside
// qExec, while the application, the sandbox and the test object still live on main's stack.
// What exit() does from there is no part of the listing: it runs the destructors of the static
// objects of the program, Qt and every library, under an application that is never destroyed,
// and only at its very end writes out the rows, which stdio holds as long as the output is a
// pipe. A fault anywhere in that teardown (a crash, a sanitizer's report), or the process ended
// from outside during it, loses every row of a listing that was done. So the listing ends in an
// exit handler registered just before QtTest runs, which exit() calls ahead of the destructors
// of everything made before: the rows written out, the sandbox removed, the process gone with
// the status exit() was given. The teardown that matters, after main has returned, is still run
// by every ordinary run of the executable; only the listing would run this one.
void endListingOnceWritten()
{
    ::on_exit(
        [](int status, void*) {
            const bool written = std::fflush(stdout) == 0;
            std::fflush(stderr);
            removeLiveSandbox();
            ::_exit(status == 0 && !written ? 1 : status);
        },
        nullptr);
}

// The rows of this run when it is one shard of the executable's rows (see runTests).
bool sharded = false;
QStringList shardRows;

// How long the listing may take, all its tries together. Listing calls only the _data
// functions and takes well under a second; a minute is far beyond it even on a loaded machine,
// and keeps a stuck listing from holding the run until ctest's own time-out.
constexpr int kListingBudgetMs = 60000;
// A listing that fails is tried again, up to this many times in all, a moment apart, only when
// what ended it lies outside the program and passes: it could not be started (the machine out of
// processes or memory), or a signal that only comes from outside ended it (SIGKILL from the
// kernel's out-of-memory killer or a person, SIGTERM, SIGHUP, SIGINT). Every other ending is the
// listing's own: an exit status, a crash, no rows, a time-out. Such a fault comes back, maybe not
// every time, and a try that happens to pass would only hide it: the shard fails at once.
constexpr int kListingTries = 3;
constexpr int kListingRetryPauseMs = 1000;

// One run of the executable as `program -datatags`: how it ended, its output, its error output.
struct ListingRun
{
    QString failure; // empty when it ran and ended with exit code 0
    bool fromOutside = false; // it failed for a cause outside the program (kListingTries)
    QByteArray out;
    QByteArray err;
};

// Signals that end a process from outside; the others (SIGSEGV, SIGABRT, SIGBUS, ...) are its own.
bool sentFromOutside(int signal)
{
    return signal == SIGKILL || signal == SIGTERM || signal == SIGHUP || signal == SIGINT;
}

// The file to start for the listing: the executable that runs. The file at argv[0] may have been
// replaced or removed since the run started (a build relinks it while its tests run): starting it
// would fail, or list the rows of another build. Then the running one is started through
// /proc/self/exe; otherwise argv[0], so that the listing sees the name the run has.
QString runningExecutable(const char* program)
{
    static const char self[] = "/proc/self/exe";
    struct stat running{};
    struct stat named{};
    if (::stat(self, &running) == 0
        && (::stat(program, &named) != 0 || named.st_dev != running.st_dev || named.st_ino != running.st_ino))
        return QString::fromLatin1(self);
    return QString::fromLocal8Bit(program);
}

ListingRun runLister(const char* program, int timeoutMs)
{
    QProcess lister;
    // Its error output is kept apart, to be shown with the failure it explains.
    lister.setProcessChannelMode(QProcess::SeparateChannels);
    // The listing runs no code under test, so its leak check at exit (a good part of its cost:
    // the suppressions are matched against symbolized stacks) is left out.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               asan.isEmpty() ? QStringLiteral("detect_leaks=0") : asan + QStringLiteral(":detect_leaks=0"));
    // What the listing makes in the temporary folder (its settings sandbox, the directories a test
    // object makes when it is built) lands in a directory of this run and goes with it, however
    // the listing ended: exit() destroys nothing on the listing's stack, and a killed listing
    // removes nothing at all.
    QTemporaryDir scratch;
    if (scratch.isValid())
        env.insert(QStringLiteral("TMPDIR"), scratch.path());
    lister.setProcessEnvironment(env);
    lister.start(runningExecutable(program), {QStringLiteral("-datatags")});
    ListingRun run;
    if (!lister.waitForFinished(qMax(timeoutMs, 0))) {
        if (lister.state() != QProcess::NotRunning) {
            run.failure = QStringLiteral("did not end within %1 ms").arg(timeoutMs);
            lister.kill();
            lister.waitForFinished(5000);
        } else {
            run.failure = QStringLiteral("did not start: %1").arg(lister.errorString());
            run.fromOutside = true;
        }
    } else if (lister.exitStatus() == QProcess::CrashExit) {
        // After a crash the exit code holds the signal that ended the child.
        const int signal = lister.exitCode();
        run.fromOutside = sentFromOutside(signal);
        run.failure = QStringLiteral("%1 (signal %2)")
                          .arg(run.fromOutside ? QStringLiteral("was killed") : QStringLiteral("crashed"))
                          .arg(signal);
    } else if (lister.exitCode() != 0) {
        run.failure = QStringLiteral("ended with exit code %1").arg(lister.exitCode());
    }
    run.out = lister.readAllStandardOutput();
    run.err = lister.readAllStandardError();
    return run;
}

// The rows in the output of `-datatags`: "function" or "function:tag", as listRows says.
QStringList rowsOf(const QObject* testObject, const QByteArray& output)
{
    const QString prefix = QString::fromLatin1(testObject->metaObject()->className()) + QLatin1Char(' ');
    QStringList functions;
    QHash<QString, QStringList> tagsOf;
    const QStringList lines = QString::fromLocal8Bit(output).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.startsWith(prefix))
            continue;
        const QString rest = line.mid(prefix.size());
        const int space = rest.indexOf(QLatin1Char(' '));
        const QString function = space < 0 ? rest : rest.left(space);
        if (!tagsOf.contains(function))
            functions << function;
        QStringList& tags = tagsOf[function];
        if (space >= 0 && !tags.contains(rest.mid(space + 1)))
            tags << rest.mid(space + 1);
    }
    QStringList rows;
    for (const QString& function : qAsConst(functions)) {
        const QStringList& tags = tagsOf[function];
        const bool addressable = std::none_of(tags.begin(), tags.end(), [](const QString& tag) {
            return tag.startsWith(QLatin1Char(':'));
        });
        if (tags.isEmpty() || !addressable) {
            rows << function;
            continue;
        }
        for (const QString& tag : tags)
            rows << function + QLatin1Char(':') + tag;
    }
    return rows;
}

// Rows of the test object as QtTest names them on its command line: "function" or
// "function:tag", in the order the executable runs them, each once. QtTest reads "::" in an
// argument as part of the name, so a function with a tag that starts with ':' stays one unit
// (its name alone runs all its rows). Empty when the listing fails; every failed try is
// reported on the error output with how the listing ended and what it wrote there.
QStringList listRows(const QObject* testObject, const char* program)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (int attempt = 1;; ++attempt) {
        ListingRun run = runLister(program, kListingBudgetMs - int(elapsed.elapsed()));
        const QStringList rows = run.failure.isEmpty() ? rowsOf(testObject, run.out) : QStringList();
        if (!rows.isEmpty())
            return rows;
        if (run.failure.isEmpty())
            run.failure = QStringLiteral("listed no rows");
        const bool again = run.fromOutside && attempt < kListingTries
                           && elapsed.elapsed() + kListingRetryPauseMs < kListingBudgetMs;
        std::fprintf(stderr, "%s -datatags, try %d: %s%s; its error output:\n%s%s", program, attempt,
                     qPrintable(run.failure),
                     again ? ", from outside the program: tried again" : "",
                     run.err.isEmpty() ? "(none)" : run.err.constData(),
                     run.err.endsWith('\n') ? "" : "\n");
        if (!again)
            return {};
        QThread::msleep(kListingRetryPauseMs);
    }
}

// The rows of `asked` that left no result in the plain-text log at `logPath`. Each row that
// runs ends in a result line, "PASS   : Class::function(tag)", "FAIL!  : ...(tag) why", "SKIP",
// "XFAIL", ...; a function asked for whole ran when any row of it did. Nothing is missing when
// initTestCase did not pass: then QtTest runs no row by design (skipped) or fails the run itself.
QStringList rowsNotRun(const QObject* testObject, const QString& logPath, const QStringList& asked)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return asked;
    const QString className = QString::fromLatin1(testObject->metaObject()->className());
    static const QStringList results = {"PASS", "FAIL!", "XFAIL", "XPASS", "SKIP", "BPASS",
                                        "BFAIL", "BXPASS", "BXFAIL", "BLACKLISTED"};
    QStringList ran; // "function(tag)" and what follows it on the line
    const QStringList lines = QString::fromLocal8Bit(file.readAll()).split(QLatin1Char('\n'));
    const QString prefix = className + QStringLiteral("::");
    for (const QString& line : lines) {
        // "RESULT : Class::function(tag)...", the result padded with blanks.
        const int colon = line.indexOf(QStringLiteral(" : "));
        if (colon < 0 || !results.contains(line.left(colon).trimmed()))
            continue;
        const QString rest = line.mid(colon + 3);
        if (rest.startsWith(prefix))
            ran << rest.mid(prefix.size());
    }
    if (!lines.contains(QStringLiteral("PASS   : ") + prefix + QStringLiteral("initTestCase()")))
        return {};
    QStringList missing;
    for (const QString& row : asked) {
        const int colon = row.indexOf(QLatin1Char(':'));
        const bool whole = colon < 0;
        const QString name = whole ? row + QLatin1Char('(')
                                   : row.left(colon) + QLatin1Char('(') + row.mid(colon + 1) + QLatin1Char(')');
        const bool found = std::any_of(ran.begin(), ran.end(), [&](const QString& entry) {
            if (whole)
                return entry.startsWith(name);
            return entry == name || entry.startsWith(name + QLatin1Char(' '));
        });
        if (!found)
            missing << row;
    }
    return missing;
}

} // namespace

int runTests(QObject* testObject, int argc, char** argv)
{
    if (std::any_of(argv + 1, argv + argc,
                    [](const char* argument) { return std::strcmp(argument, "-datatags") == 0; }))
        endListingOnceWritten();
    const QString shard = qEnvironmentVariable("QV_TEST_SHARD");
    if (shard.isEmpty() || argc != 1)
        return QTest::qExec(testObject, argc, argv);

    const QStringList parts = shard.split(QLatin1Char('/'));
    bool okIndex = false;
    bool okCount = false;
    const int index = parts.size() == 2 ? parts[0].toInt(&okIndex) : 0;
    const int count = parts.size() == 2 ? parts[1].toInt(&okCount) : 0;
    if (!okIndex || !okCount || count < 1 || index < 1 || index > count) {
        std::fprintf(stderr, "QV_TEST_SHARD \"%s\" is not of the form k/n with 1 <= k <= n\n",
                     qPrintable(shard));
        return 1;
    }
    const QStringList rows = listRows(testObject, argv[0]);
    if (rows.isEmpty()) {
        std::fprintf(stderr, "%s -datatags gave no rows (see above); cannot run shard %s\n", argv[0],
                     qPrintable(shard));
        return 1;
    }
    if (rows.size() < count) {
        // An empty shard would run every row (QtTest runs everything when no function is named).
        std::fprintf(stderr, "%s has %d rows, fewer than its %d shards\n", argv[0],
                     int(rows.size()), count);
        return 1;
    }
    for (int i = index - 1; i < rows.size(); i += count)
        shardRows << rows[i];
    sharded = true;
    // A second log, in a file, tells which rows ran; the usual one still goes to the output.
    QTemporaryDir logDir;
    if (!logDir.isValid()) {
        std::fprintf(stderr, "%s: no temporary directory for the log of shard %s\n", argv[0],
                     qPrintable(shard));
        return 1;
    }
    const QString log = logDir.filePath(QStringLiteral("rows.txt"));
    const QStringList arguments = QStringList{QString::fromLocal8Bit(argv[0]), QStringLiteral("-o"),
                                              log + QStringLiteral(",txt"), QStringLiteral("-o"),
                                              QStringLiteral("-,txt")}
                                  + shardRows;
    const int result = QTest::qExec(testObject, arguments);
    const QStringList missing = rowsNotRun(testObject, log, shardRows);
    if (missing.isEmpty())
        return result;
    std::fprintf(stderr, "%s: shard %s asked for rows that did not run: %s\n", argv[0],
                 qPrintable(shard), qPrintable(missing.join(QStringLiteral(", "))));
    return result != 0 ? result : 1;
}

bool rowRuns(const QString& function, const QString& tag)
{
    return !sharded || shardRows.contains(function)
           || shardRows.contains(function + QLatin1Char(':') + tag);
}

QString artifactDir()
{
    QString dir = qEnvironmentVariable("QV_TEST_ARTIFACTS");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("quelvarin-artifacts");
    QDir().mkpath(dir);
    return dir;
}

} // namespace testenv
