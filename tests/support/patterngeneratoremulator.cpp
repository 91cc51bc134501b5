/*
 * Listens on a local TCP port and plays a pattern generator for one client at a time. Received
 * bytes collect in a buffer that is parsed as three-byte tags: "INI" is counted and may be
 * answered with the level, "EXT" is counted, and "REQ" waits for its full 13 bytes, is decoded and
 * may be answered with its sequence. Unknown bytes are dropped one at a time. Every answer passes
 * through reply(), which, according to the public fields, queues it as late, holds it back, or
 * sends it in two parts. releaseHeld(), answerLate() and sendRaw() send those bytes later.
 */
#include "patterngeneratoremulator.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>

namespace {
constexpr int kTag = 3;
// A request is the tag, then big-endian r, g and b of two bytes each at offsets 3, 5 and 7, then a
// four-byte sequence at offset 9.
constexpr int kRequestLength = 13;
} // namespace

PatternGeneratorEmulator::PatternGeneratorEmulator(QObject* parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &PatternGeneratorEmulator::onNewConnection);
}

PatternGeneratorEmulator::~PatternGeneratorEmulator()
{
    if (m_client) {
        // Disconnecting first keeps the socket's signals from reaching the emulator while it is
        // destroyed.
        m_client->disconnect(this);
        m_client->abort();
    }
}

bool PatternGeneratorEmulator::listen()
{
    // Port 0 lets the system choose the port.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

bool PatternGeneratorEmulator::hasClient() const
{
    return m_client && m_client->state() == QAbstractSocket::ConnectedState;
}

void PatternGeneratorEmulator::onNewConnection()
{
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // A new connection replaces the client. The buffer is cleared so that a partial message
        // from the old client does not join the new stream.
        if (m_client) {
            m_client->disconnect(this);
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = socket;
        m_client->setParent(this);
        m_buffer.clear();
        ++m_connections;
        connect(m_client, &QTcpSocket::readyRead, this, &PatternGeneratorEmulator::onReadyRead);
    }
}

void PatternGeneratorEmulator::onReadyRead()
{
    // m_received keeps every byte, while m_buffer holds only bytes not yet parsed.
    const QByteArray bytes = m_client->readAll();
    m_received += bytes;
    m_buffer += bytes;
    for (;;) {
        if (m_buffer.size() < kTag)
            return;
        const QByteArray tag = m_buffer.left(kTag);
        if (tag == "INI") {
            m_buffer.remove(0, kTag);
            ++m_inits;
            if (answerInit) {
                char level[2];
                qToBigEndian(maxLevel, level);
                reply(QByteArray("INI") + QByteArray(level, 2));
            }
        } else if (tag == "EXT") {
            m_buffer.remove(0, kTag);
            ++m_exits;
        } else if (tag == "REQ") {
            // The tag stays in the buffer until the rest of the request arrives.
            if (m_buffer.size() < kRequestLength)
                return;
            Request request;
            request.bytes = m_buffer.left(kRequestLength);
            const char* p = request.bytes.constData();
            request.r = qFromBigEndian<quint16>(p + 3);
            request.g = qFromBigEndian<quint16>(p + 5);
            request.b = qFromBigEndian<quint16>(p + 7);
            request.sequence = qFromBigEndian<quint32>(p + 9);
            m_buffer.remove(0, kRequestLength);
            m_requests.append(request);
            if (answerRequests) {
                char seq[4];
                // The echoed sequence is shifted by sequenceOffset and wraps in 32 bits.
                qToBigEndian(quint32(request.sequence + quint32(sequenceOffset)), seq);
                reply(QByteArray("RSP") + QByteArray(seq, 4));
            }
        } else {
            m_buffer.remove(0, 1); // not a tag: resynchronise
        }
    }
}

void PatternGeneratorEmulator::reply(const QByteArray& bytes)
{
    if (!m_client)
        return;
    // The checks run in a fixed order: late replies first, then held ones, then the split. A late
    // reply is queued even while replies are held.
    if (lateReplies > 0) {
        --lateReplies;
        m_late.append(bytes);
        return;
    }
    if (holdReplies) {
        m_held += bytes;
        return;
    }
    // With splitAt 2, a seven-byte "RSP" reply sends "RS" now and holds 5 bytes. A splitAt at or
    // beyond the reply's size sends it whole.
    if (splitAt > 0 && splitAt < bytes.size()) {
        m_client->write(bytes.left(splitAt));
        m_client->flush();
        m_held += bytes.mid(splitAt);
        return;
    }
    m_client->write(bytes);
    m_client->flush();
}

void PatternGeneratorEmulator::releaseHeld()
{
    if (!m_client || m_held.isEmpty())
        return;
    m_client->write(m_held);
    m_client->flush();
    m_held.clear();
}

bool PatternGeneratorEmulator::answerLate()
{
    if (m_late.isEmpty() || !m_client)
        return false;
    // Sends the oldest late reply first. sendRaw() skips the late, hold and split rules.
    sendRaw(m_late.takeFirst());
    return true;
}

void PatternGeneratorEmulator::sendRaw(const QByteArray& bytes)
{
    if (!m_client)
        return;
    m_client->write(bytes);
    m_client->flush();
}

void PatternGeneratorEmulator::closeClient()
{
    if (!m_client)
        return;
    QTcpSocket* client = m_client;
    // Clearing the pointer first makes hasClient() false and drops any further replies.
    m_client = nullptr;
    client->disconnect(this);
    client->disconnectFromHost();
    client->deleteLater();
}

// The meta-object code goes into this unit, so a test that uses the emulator links only it.
#include "moc_patterngeneratoremulator.cpp"
