#pragma once
// What the drivers of instruments on a serial port share: opening the port the operator chose
// with the instrument's line settings, or telling why not.

#include "platform/serialline.h"
#include "platform/waitnotice.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Opens `port` on the port last chosen (CSensor::lastPortName()) and applies `config`. When the
// port does not open, shows `title` ("Open Sensor Error!" unless the driver translates it) with
// `failText` (its %1 the port name) and answers false.
bool openInstrumentPort(platform::SerialLine& port, const platform::SerialConfig& config, const QString& failText,
                        const QString& title = QStringLiteral("Open Sensor Error!"));

// The number a reply field holds (blanks around it allowed). None, or not a finite one ("nan",
// "inf", beyond the range of a float): false, and *out is left as it was.
bool readFiniteFloat(const QByteArray& field, float* out);

// The first exchange of a connect whose reply can tell the instrument's own from an answer it
// still owed from before its port was opened (the answer to a reading stopped before a Detach).
// `exchange` sends its command, reads the reply and says whether the reply is of the form the
// instrument gives that command. While such an earlier answer may still come
// (SerialLine::earlierAnswersMayCome()), a reply is taken only when it is of that form and nothing
// follows it (an instrument answers in turn: its own reply comes right behind an earlier
// answer); otherwise what came is thrown away, the line is let fall quiet and the exchange is
// asked again. So the connect takes as long as the instrument is in fact busy, and an answer lost
// while the port was closed, or never given, costs it nothing. Once no earlier answer can come,
// the exchange is asked as it always is, and its result is the answer; on a port that owed
// answers when it was opened, a reply of another form, or one that more follows at once, is let
// go by and the exchange asked once more (an instrument may answer later than it owns to). The
// form is the reply's layout (its length, fields, terminator), never the characters of a field:
// a serial number may hold any byte its instrument can carry. False too on a stop, or when the line
// failed. `exchangeMs` is the longest one exchange takes (its own reply's wait): the operator is
// told what the connect waits for and for how long at most (FirstExchangeNotice).
bool firstExchangeAfterOpen(platform::SerialLine& port, const std::function<bool()>& exchange,
                            const std::function<bool()>& stopRequested, int exchangeMs);

// What the operator is told, once a connect has lasted a while, of its first exchanges on a port
// that may still get an answer the instrument owed from before its open (firstExchangeAfterOpen):
// while that answer may come, that the connect waits for the instrument to end the stopped
// reading, for as long as the answer may still come; from then on, that it waits for the
// instrument's reply, for as long as telling that reply from such an answer can still take. On a
// port that owed answers at its open whose time is over, only the latter. The exchanges inside tell
// nothing of their own meanwhile: the line names the one wait and keeps its figure. Nothing on a
// port that owed nothing. A driver that talks to the instrument before its first such exchange
// makes one before, so that the operator reads from the start why the instrument is slow.
// `exchangeMs` as for firstExchangeAfterOpen, for every exchange it covers.
class FirstExchangeNotice
{
public:
    FirstExchangeNotice(const platform::SerialLine& port, int exchangeMs);

private:
    std::optional<platform::InstrumentWaitNotice> m_notice;
};

// How long a reply must stand alone, and how long the line must stay quiet before it is asked
// again, while an earlier answer may still come: an instrument sends the answers it owes one
// right behind the other.
inline constexpr int kEarlierAnswerGapMs = 300;
// The longest one letting the line fall quiet takes (a line that chatters on is asked again all
// the same).
inline constexpr int kSettleBoundMs = 5000;

// While one lives on the GUI thread (a connect, a setting, the sensor calibration's reading), the
// operator is told, once it has lasted a while, that the program waits for the instrument's reply,
// and for how long at most: a driver's wait made of many short reads, each too short to tell of
// itself. A run's readings (another thread) tell nothing: a slow reading is part of measuring.
class ReplyWaitNotice
{
public:
    explicit ReplyWaitNotice(int boundMs);

private:
    std::optional<platform::InstrumentWaitNotice> m_notice;
};
