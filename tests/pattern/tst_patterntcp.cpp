// The pattern-generator client against a local emulator of the generator.
#include "logcapture.h"
#include "messagerecorder.h"
#include "pattern/patternprotocol.h"
#include "pattern/patterntcp.h"
#include "patterngeneratoremulator.h"
#include "platform/eventwait.h"
#include "testenv.h"

#include <QtTest>

#include <memory>

namespace {

// Four bytes, most significant first, as the sequence numbers travel in these tests; for example
// 41 gives 00 00 00 29.
QByteArray bigEndian32(quint32 v)
{
    QByteArray out(4, '\0');
    qToBigEndian(v, out.data());
    return out;
}

// A five-byte INI reply: the tag, then the level's high byte and low byte. For example, 1023 gives
// "INI" 03 FF and 300 gives "INI" 01 2C.
QByteArray initReply(quint16 level)
{
    QByteArray out("INI");
    out.append(char(level >> 8));
    out.append(char(level & 0xff));
    return out;
}

// A seven-byte RSP reply: the tag followed by the sequence number in big-endian order, for example
// "RSP" 00 00 00 29 for 41.
QByteArray response(quint32 sequence)
{
    return QByteArray("RSP") + bigEndian32(sequence);
}

} // namespace

// Each test starts from cleared settings and a fresh box recorder. Tests that need a live link
// call connectClient; the others build a local PatternTcp of their own. cleanup destroys the
// client, then the generator, then the recorder.
class TestPatternTcp : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageRecorder> boxes;
    // Null until connectClient runs, and reset after every test, so no test sees another test's
    // generator or client.
    std::unique_ptr<PatternGeneratorEmulator> generator;
    std::unique_ptr<PatternTcp> client;

    // A client connected to a fresh generator.
    void connectClient()
    {
        // Each call makes a new generator. Its port is read only after listen succeeds, and that
        // port is what goes into the settings below.
        generator = std::make_unique<PatternGeneratorEmulator>();
        QVERIFY(generator->listen());
        // The address and port are written and synced before the client is built. Settings cleared
        // in init hold nothing else, so the client can only reach this generator.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Brantova", "KW");
        s.setValue("measure/ipadd", "127.0.0.1");
        s.setValue("measure/tcpport", int(generator->port()));
        s.sync();
        client = std::make_unique<PatternTcp>();
        client->connectToServer();
        // Both sides are awaited. The client may report the link before the generator has accepted
        // it, and later checks on the generator need the accepted side.
        QTRY_VERIFY(client->isConnected());
        QTRY_VERIFY(generator->hasClient());
    }

private slots:
    // Settings are cleared so an address left by an earlier test cannot lead a client to a real
    // generator. The recorder is new, so box counts start at zero.
    void init()
    {
        testenv::clearSettings();
        boxes = std::make_unique<MessageRecorder>();
    }
    void cleanup()
    {
        client.reset();
        generator.reset();
        boxes.reset();
    }

    // Each level goes out as two big-endian bytes, so 300 gives 01 2C and 255 gives 00 FF. A level
    // of 65538 keeps only its low 16 bits and goes out as 00 02.
    void requestBytesAreExact_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<QByteArray>("levels");
        QTest::newRow("first request, red 300") << 300 << 0 << 255 << QByteArray::fromHex("012c000000ff");
        QTest::newRow("16-bit maximum") << 65535 << 1 << 4096 << QByteArray::fromHex("ffff00011000");
        QTest::newRow("only the low 16 bits of a level") << 65536 + 2 << 0 << 0
                                                         << QByteArray::fromHex("000200000000");
    }
    void requestBytesAreExact()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(QByteArray, levels);
        connectClient();
        // The counter is static and shared by every row. Only the first row can expect the
        // starting value 0, so this check depends on row order.
        if (QTest::currentDataTag() == QLatin1String("first request, red 300"))
            QCOMPARE(PatternTcp::sequenceNumber, 0u); // the program's first request carries 0
        QVERIFY(client->sendColor(r, g, b));
        // Sending does not advance the counter. It moves on by one only once the matching RSP
        // arrives, as checked after the state turns Acknowledged.
        const quint32 sequence = PatternTcp::sequenceNumber; // the number the request carries
        QCOMPARE(client->state(), int(ColorSent));
        QTRY_COMPARE(generator->requests().size(), 1);
        // The generator sees 13 bytes: "REQ", three 16-bit levels and the 32-bit sequence number.
        QCOMPARE(generator->requests().first().bytes, QByteArray("REQ") + levels + bigEndian32(sequence));
        QTRY_COMPARE(client->state(), int(Acknowledged));
        QCOMPARE(PatternTcp::sequenceNumber, sequence + 1);
    }

    // A successful connection raises exactly one box, with the title and text below, and stops the
    // retry loop.
    void connectingTellsTheUserAndStopsRetrying()
    {
        connectClient();
        QCOMPARE(boxes->count(), 1);
        QCOMPARE(boxes->last().title, QString("Measure"));
        QCOMPARE(boxes->last().text, QString("Monitor Color Pattern Tcp connected."));
        QVERIFY(boxes->last().informativeText.isEmpty());
        QVERIFY(!client->isReconnecting());
        QCOMPARE(client->host(), QString("127.0.0.1"));
        QCOMPARE(client->port(), int(generator->port()));
        QVERIFY(generator->received().isEmpty()); // connecting sends nothing
    }

    void initReplyAnnouncesTheMaximum()
    {
        connectClient();
        generator->maxLevel = 1023;
        QVERIFY(client->sendInit());
        QCOMPARE(client->state(), int(InitSent));
        QTRY_COMPARE(client->maxValue(), 1023);
        QCOMPARE(generator->received(), QByteArray("INI"));
        // A new INI starts the count again rather than adding to the last answer.
        generator->maxLevel = 255;
        // A new INI resets the maximum to 0 at once, checked without waiting, before the new reply
        // arrives.
        QVERIFY(client->sendInit());
        QCOMPARE(client->maxValue(), 0);
        QTRY_COMPARE(client->maxValue(), 255);
    }

    // Each split leaves at least one byte of the five-byte INI reply or the seven-byte RSP reply
    // held back. The cut falls either inside the tag or inside the value.
    void replySplitAcrossReadsIsTakenWhenComplete_data()
    {
        QTest::addColumn<bool>("init");
        QTest::addColumn<int>("firstPart");
        QTest::newRow("INI as 3 + 2 bytes") << true << 3;
        QTest::newRow("INI as 4 + 1 bytes") << true << 4;
        QTest::newRow("RSP as 3 + 4 bytes") << false << 3;
        QTest::newRow("RSP as 6 + 1 bytes") << false << 6;
    }
    void replySplitAcrossReadsIsTakenWhenComplete()
    {
        QFETCH(bool, init);
        QFETCH(int, firstPart);
        connectClient();
        generator->maxLevel = 4095;
        // The generator sends only the first firstPart bytes of its reply and holds the rest until
        // releaseHeld.
        generator->splitAt = firstPart;
        QVERIFY(init ? client->sendInit() : client->sendColor(1, 2, 3));
        const quint32 sequence = PatternTcp::sequenceNumber; // the number the request carries
        QTRY_VERIFY(!generator->pending().isEmpty());
        // Waiting lets the partial reply be read. Because the state and the maximum are unchanged
        // afterwards, a partial reply is shown to be taken as nothing.
        platform::waitProcessingEvents(50); // the first part arrives and is looked at
        QCOMPARE(client->state(), int(init ? InitSent : ColorSent));
        QCOMPARE(client->maxValue(), 0);
        generator->releaseHeld();
        if (init) {
            QTRY_COMPARE(client->maxValue(), 4095);
        } else {
            QTRY_COMPARE(client->state(), int(Acknowledged));
            QCOMPARE(PatternTcp::sequenceNumber, sequence + 1);
        }
    }

    // The reply's tag is logged once the whole reply is there, not for the first fragment.
    void replyTagIsLoggedWhenTheReplyIsWhole()
    {
        connectClient();
        generator->splitAt = 3;
        LogCapture log;
        QVERIFY(client->sendColor(1, 2, 3));
        QTRY_VERIFY(!generator->pending().isEmpty());
        platform::waitProcessingEvents(50);
        // Every read logs "readData". The lowercase "readdata" entry with the tag appears only
        // once a whole reply has been taken, so it must be absent while the rest is held.
        QVERIFY(log.messages().contains("readData"));
        QVERIFY2(!log.messages().join('|').contains("readdata"), qPrintable(log.messages().join('|')));
        generator->releaseHeld();
        QTRY_COMPARE(client->state(), int(Acknowledged));
        // Exactly one tag entry appears: the two fragments produce one logged RSP, not one per
        // read.
        QCOMPARE(log.messages().filter("readdata"), QStringList{"readdata RSP"});
    }

    void twoInitRepliesAddUp_data()
    {
        QTest::addColumn<bool>("together");
        QTest::newRow("in one read") << true;
        QTest::newRow("in two reads") << false;
    }
    // Replies within one INI exchange add up. Here 0x10 is 16 and 0x20 is 32, so the total is 48,
    // whether the two replies come in one read or two.
    void twoInitRepliesAddUp()
    {
        QFETCH(bool, together);
        connectClient();
        // The generator stays silent on INI, so only the raw bytes sent by the test answer the
        // client.
        generator->answerInit = false;
        QVERIFY(client->sendInit());
        QTRY_COMPARE(generator->initCount(), 1);
        const QByteArray first = QByteArray("INI") + QByteArray::fromHex("0010");
        const QByteArray second = QByteArray("INI") + QByteArray::fromHex("0020");
        if (together) {
            generator->sendRaw(first + second);
        } else {
            generator->sendRaw(first);
            QTRY_COMPARE(client->maxValue(), 16);
            generator->sendRaw(second);
        }
        QTRY_COMPARE(client->maxValue(), 48);
    }

    // Two consecutive replies cut at every byte: the outcome is the one of the whole stream.
    void twoRepliesReadTheSameHoweverTheStreamIsCut_data()
    {
        QTest::addColumn<bool>("init");
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("staleOffset"); // RSP rows: the first reply acknowledges seq + this
        // Cuts run from 1 to one byte short of both replies, so every split point of the pair is
        // tried, including splits inside either tag.
        for (int cut = 1; cut < 2 * patternprotocol::kInitReplyLength; ++cut)
            QTest::addRow("INI 100 + INI 200 cut after byte %d", cut) << true << cut << 0;
        for (int cut = 1; cut < 2 * patternprotocol::kResponseLength; ++cut) {
            // The first reply carries the previous number, which must be skipped; only the second,
            // matching reply acknowledges.
            QTest::addRow("stale RSP + matching RSP cut after byte %d", cut) << false << cut << -1;
            QTest::addRow("matching RSP repeated, cut after byte %d", cut) << false << cut << 0;
        }
    }
    // INI rows must total 100 + 200 = 300. RSP rows must acknowledge exactly once, leaving the
    // maximum at 0 and the counter one step on, even when the matching RSP comes twice.
    void twoRepliesReadTheSameHoweverTheStreamIsCut()
    {
        QFETCH(bool, init);
        QFETCH(int, cut);
        QFETCH(int, staleOffset);
        connectClient();
        generator->answerInit = false;
        generator->answerRequests = false;
        QVERIFY(init ? client->sendInit() : client->sendColor(1, 2, 3));
        const quint32 sequence = PatternTcp::sequenceNumber; // the number a request carries
        QByteArray stream;
        if (init) {
            QTRY_COMPARE(generator->initCount(), 1);
            stream = initReply(100) + initReply(200);
        } else {
            QTRY_COMPARE(generator->requests().size(), 1);
            stream = response(sequence + quint32(staleOffset)) + response(sequence);
        }
        generator->sendRaw(stream.left(cut));
        // Waiting makes sure the first piece is read on its own before the rest is sent.
        platform::waitProcessingEvents(20); // the first piece is read on its own
        generator->sendRaw(stream.mid(cut));
        if (init) {
            QTRY_COMPARE(client->maxValue(), 300);
        } else {
            QTRY_COMPARE(client->state(), int(Acknowledged));
        }
        // A second wait, followed by exact comparisons, shows the remaining bytes changed nothing
        // after the first outcome.
        platform::waitProcessingEvents(20);
        QCOMPARE(client->maxValue(), init ? 300 : 0);
        QCOMPARE(PatternTcp::sequenceNumber, init ? sequence : sequence + 1);
    }

    // Bytes an earlier exchange left behind never answer the next one.
    void leftoverBytesOfAnEarlierExchangeAreDropped_data()
    {
        QTest::addColumn<QByteArray>("leftover");
        QTest::addColumn<bool>("leftInInit"); // left by an INI exchange, else by a colour
        QTest::addColumn<bool>("nextIsInit");
        // Each leftover is shorter than a full reply: four of INI's five bytes, two stray bytes,
        // or four of RSP's seven.
        QTest::newRow("4-byte INI reply (start refused), then a new INI")
            << QByteArray("INI\x03", 4) << true << true;
        QTest::newRow("4-byte INI reply, then a colour") << QByteArray("INI\x03", 4) << true << false;
        QTest::newRow("2 stray bytes after the INI replies, then a colour")
            << QByteArray("IN") << true << false;
        QTest::newRow("half an acknowledgement, then a colour")
            << QByteArray("RSP\x00", 4) << false << false;
        QTest::newRow("half an acknowledgement, then a new INI")
            << QByteArray("RSP\x00", 4) << false << true;
    }
    void leftoverBytesOfAnEarlierExchangeAreDropped()
    {
        QFETCH(QByteArray, leftover);
        QFETCH(bool, leftInInit);
        QFETCH(bool, nextIsInit);
        connectClient();
        // With 255 as the generator's answer, the next INI must end at exactly 255. Anything more
        // would mean the leftover bytes were added in.
        generator->maxLevel = 255;
        if (leftInInit) {
            generator->answerInit = false;
            QVERIFY(client->sendInit());
            QTRY_COMPARE(generator->initCount(), 1);
        } else {
            QVERIFY(client->sendColor(7, 7, 7));
            QTRY_COMPARE(client->state(), int(Acknowledged));
        }
        generator->sendRaw(leftover);
        platform::waitProcessingEvents(30);
        if (leftInInit)
            QCOMPARE(client->maxValue(), 0); // an incomplete reply announces nothing

        // From here on the generator answers INI itself, so the next exchange gets a real reply
        // after the leftover bytes.
        generator->answerInit = true;
        if (nextIsInit) {
            QVERIFY(client->sendInit());
            QTRY_COMPARE(client->maxValue(), 255);
            // Rechecking after a pause shows no late fragment adds to the 255 once it is reached.
            platform::waitProcessingEvents(20);
            QCOMPARE(client->maxValue(), 255);
        } else {
            QVERIFY(client->sendColor(9, 9, 9));
            const quint32 sequence = PatternTcp::sequenceNumber; // the number the request carries
            QTRY_COMPARE(client->state(), int(Acknowledged));
            QCOMPARE(PatternTcp::sequenceNumber, sequence + 1);
        }
    }

    // The levels go out in 16 bits: the announced full scale never leaves 0..65535.
    void fullScaleIsCappedAt65535_data()
    {
        // Sums above 65535 are capped: two replies of 40000 make 80000, which ends at 65535. 32769
        // replies of 65535 make 2147516415, beyond the int range, and still end at 65535. 3 × 1000
        // stays 3000.
        QTest::addColumn<int>("replies");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("expected");
        QTest::newRow("65535 alone") << 1 << 65535 << 65535;
        QTest::newRow("65535 twice") << 2 << 65535 << 65535;
        QTest::newRow("40000 twice") << 2 << 40000 << 65535;
        QTest::newRow("32769 replies of 65535 (past the int range)") << 32769 << 65535 << 65535;
        QTest::newRow("3 x 1000 stays exact") << 3 << 1000 << 3000;
    }
    void fullScaleIsCappedAt65535()
    {
        QFETCH(int, replies);
        QFETCH(int, level);
        QFETCH(int, expected);
        connectClient();
        generator->answerInit = false;
        QVERIFY(client->sendInit());
        QTRY_COMPARE(generator->initCount(), 1);
        QByteArray stream;
        for (int i = 0; i < replies; ++i)
            stream += initReply(quint16(level));
        // All the replies go in one raw write, so the client may meet many of them in a single
        // read.
        generator->sendRaw(stream);
        QTRY_COMPARE(client->maxValue(), expected);
        // The value is checked again after a pause, so a later read cannot have moved it past the
        // cap.
        platform::waitProcessingEvents(30);
        QCOMPARE(client->maxValue(), expected);
    }

    void responseWithAnotherNumberIsIgnored_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("the previous number") << -1;
        QTest::newRow("a later number") << 5;
    }
    void responseWithAnotherNumberIsIgnored()
    {
        QFETCH(int, offset);
        connectClient();
        // The generator answers each request with its sequence number plus this offset.
        generator->sequenceOffset = offset;
        QVERIFY(client->sendColor(9, 9, 9));
        const quint32 sequence = PatternTcp::sequenceNumber; // the number the request carries
        QTRY_COMPARE(generator->requests().size(), 1);
        // After the wait, the state is still ColorSent and the counter has not moved, so an RSP
        // with another number is ignored.
        platform::waitProcessingEvents(50);
        QCOMPARE(client->state(), int(ColorSent));
        QCOMPARE(PatternTcp::sequenceNumber, sequence);
    }

    // A request whose wait ended unacknowledged may still be acknowledged late: the next request
    // carries the next number, so that acknowledgement is skipped and only the next one's own
    // counts. After that, numbers follow on without a gap.
    void requestAfterAnUnacknowledgedOneCarriesTheNextNumber_data()
    {
        QTest::addColumn<quint32>("first");
        QTest::newRow("from 41") << 41u;
        // Starting at 2^32 − 1, the second request carries 0 and the counter ends at 1, since
        // quint32 arithmetic wraps.
        QTest::newRow("wrapping past 2^32 - 1") << 0xffffffffu;
    }
    void requestAfterAnUnacknowledgedOneCarriesTheNextNumber()
    {
        QFETCH(quint32, first);
        connectClient();
        QVERIFY(client->sendColor(0, 0, 0)); // acknowledged at once: no earlier request is owed
        QTRY_COMPARE(client->state(), int(Acknowledged));
        // The static counter is set directly so the next request carries `first`.
        PatternTcp::sequenceNumber = first;
        LogCapture log;
        // The generator holds its answers to the next two requests until answerLate releases each
        // one in turn.
        generator->lateReplies = 2;
        QVERIFY(client->sendColor(1, 1, 1));
        // This request is sent while the previous one is unacknowledged, and it still carries
        // first + 1, as checked below.
        QVERIFY(client->sendColor(2, 2, 2));
        QTRY_COMPARE(generator->lateCount(), 2);
        QCOMPARE(generator->requests().at(1).sequence, first);
        QCOMPARE(generator->requests().at(2).sequence, quint32(first + 1));

        QVERIFY(generator->answerLate()); // the first request's acknowledgement
        // The late acknowledgement of `first` is read, as the log shows. The state stays ColorSent
        // because the client now waits for first + 1.
        QTRY_COMPARE(log.messages().filter("read RSP seq").size(), 1);
        QCOMPARE(client->state(), int(ColorSent));
        QVERIFY(generator->answerLate());
        QTRY_COMPARE(client->state(), int(Acknowledged));
        // Only the second request's acknowledgement advanced the counter, so it is first + 2 with
        // no gap.
        QCOMPARE(PatternTcp::sequenceNumber, quint32(first + 2));

        QVERIFY(client->sendColor(3, 3, 3));
        QTRY_COMPARE(client->state(), int(Acknowledged));
        QCOMPARE(generator->requests().at(3).sequence, quint32(first + 2));
    }

    // The exit message is delivered, and the state left by the last acknowledgement stays as it
    // was.
    void exitIsSentWithoutChangingState()
    {
        connectClient();
        QVERIFY(client->sendColor(1, 1, 1));
        QTRY_COMPARE(client->state(), int(Acknowledged));
        client->sendExit();
        QTRY_COMPARE(generator->exitCount(), 1);
        QCOMPARE(client->state(), int(Acknowledged));
    }

    // A client that was never connected refuses INI and colour and stays Idle. It reports it is
    // reconnecting and raises no box.
    void withoutGeneratorNothingIsSent()
    {
        PatternTcp lonely;
        QVERIFY(!lonely.isConnected());
        QVERIFY(!lonely.sendInit());
        QCOMPARE(lonely.state(), int(Idle));
        QVERIFY(!lonely.sendColor(1, 2, 3));
        QCOMPARE(lonely.state(), int(Idle));
        lonely.sendExit(); // lost, harmlessly
        QVERIFY(lonely.isReconnecting());
        QCOMPARE(boxes->count(), 0);
    }

    void refusedConnectionIsRetriedQuietly()
    {
        // A port with nobody listening, held by the test environment so no one else takes it.
        const quint16 port = testenv::refusingPort();
        // Only the port is set; the address comes from the cleared settings. The connection is
        // refused, and the client keeps retrying without showing a box.
        QSettings s(QSettings::IniFormat, QSettings::UserScope, "Brantova", "KW");
        s.setValue("measure/tcpport", int(port));
        s.sync();
        PatternTcp lonely;
        lonely.connectToServer();
        platform::waitProcessingEvents(100);
        QVERIFY(!lonely.isConnected());
        QVERIFY(lonely.isReconnecting());
        QCOMPARE(boxes->count(), 0);
    }

    // A client of a test that stores no address of its own (as every engine builds one) reaches
    // nothing: the machine's generator at the default 127.0.0.1:8989 would connect and ask a box.
    void aClientWithoutAnAddressOfItsOwnReachesNothing()
    {
        PatternTcp client;
        client.connectToServer();
        QCOMPARE(client.host(), QString("127.0.0.1"));
        QCOMPARE(client.port(), int(testenv::refusingPort()));
        // After the wait, no connection has been made and no box has appeared.
        platform::waitProcessingEvents(100);
        QVERIFY(!client.isConnected());
        QCOMPARE(boxes->count(), 0);
    }

    void generatorClosingMidRunReturnsToIdleAndRetries()
    {
        connectClient();
        generator->answerRequests = false;
        QVERIFY(client->sendColor(1, 2, 3));
        QTRY_COMPARE(generator->requests().size(), 1);
        QCOMPARE(client->state(), int(ColorSent));
        // The generator drops the link while a colour is unanswered. The client returns to Idle
        // and refuses sends until it reconnects.
        generator->closeClient();
        QTRY_VERIFY(!client->isConnected());
        QCOMPARE(client->state(), int(Idle));
        QVERIFY(client->isReconnecting());
        QVERIFY(!client->sendColor(1, 2, 3));
        // It comes back by itself once the generator accepts again.
        QTRY_VERIFY_WITH_TIMEOUT(client->isConnected(), 10000);
        // The client's side of the connection may be up before the generator has taken it.
        QTRY_COMPARE(generator->connectionCount(), 2);
    }
};

QV_TEST_MAIN_WIDGETS(TestPatternTcp)
#include "tst_patterntcp.moc"
