#pragma once
// PatternTcp: the client of a networked pattern generator (protocol in patternprotocol.h). It
// keeps trying to connect every 3 seconds until it succeeds, and again after each disconnection;
// it asks for the largest level at the start of a sequence and sends each colour as a numbered
// request that the generator acknowledges. Lives on the GUI thread.

#include "pattern/patternprotocol.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QTcpSocket;
class QTimer;

// Progress of the current exchange.
enum PatternTcpState : int {
    Idle = 0,         // nothing outstanding (also after a disconnection)
    InitSent = 1,     // "INI" sent; an INI reply is expected
    ColorSent = 2,    // a colour request sent; its RSP is expected
    Acknowledged = 3, // the RSP for the last request arrived with the expected number
};

class PatternTcp : public QObject
{
    Q_OBJECT

public:
    PatternTcp();
    ~PatternTcp() override;

    // When connected: sends "INI", clears the announced maximum, state InitSent, true. Whatever
    // an earlier exchange left unread is dropped first. The caller waits out initReplyOwedMs()
    // before: a reply that comes meanwhile cannot be told from the reply to this INI.
    bool sendInit();
    // The wait for the last INI's reply was stopped before its bound `boundMs`: the exchange is
    // given up (state Idle, so a reply that comes now is dropped), but the generator may still
    // answer until `boundMs` after that INI went out.
    void initWaitStopped(int boundMs);
    // How much longer the reply to an INI whose wait was stopped may come (0: none is owed). On a
    // new connection nothing is owed: a reply never crosses to another connection.
    int initReplyOwedMs() const;
    // Sends "EXT" (lost when not connected); the state does not change.
    void sendExit();
    // Sends the colour with the current sequence number; ColorSent and true when all 13 bytes
    // were taken. Whatever an earlier exchange left unread is dropped first. When the request
    // before went out and was not acknowledged, this one carries the next number.
    bool sendColor(int r, int g, int b);

    bool isConnected() const { return m_connected; }
    int state() const { return m_state; }
    int maxValue() const { return m_maxValue; }
    QString host() const { return m_host; }
    int port() const { return m_port; }
    bool isReconnecting() const;

    // The number of the request last sent (or of the first, before any). Shared by the whole
    // program; only grows (wrapping at 2^32): by one when its request is acknowledged, and by one
    // before a request that follows an unacknowledged one. No two requests share a number, so a
    // late acknowledgement of a request whose wait failed or was stopped never passes for a
    // later request's.
    static quint32 sequenceNumber;

    // Interval of the connection attempts, ms.
    static constexpr int kReconnectIntervalMs = 3000;

    // While one lives (GUI thread), a wait for the generator's answer is under way, or something
    // longer that such waits belong to (the main window holds one across a run or a chain and
    // its boxes): the box that tells of a new connection is held until the last one has ended,
    // and shown then. Raised inside the wait, the box would hold the wait under it until someone
    // answered it, so an unattended run would wait for ever under a box that says all is well.
    class WaitScope
    {
    public:
        explicit WaitScope(PatternTcp& client);
        ~WaitScope();
        WaitScope(const WaitScope&) = delete;
        WaitScope& operator=(const WaitScope&) = delete;

    private:
        PatternTcp& m_client;
    };

public slots:
    // Reads measure/ipadd and measure/tcpport, aborts whatever the socket does and starts
    // connecting; does not wait.
    void connectToServer();
    void connected();
    void disconnected();
    void readData();

private:
    QTcpSocket* socket = nullptr;
    bool m_connected = false;
    int m_state = Idle;
    QString m_host;
    int m_port = 0;
    int m_maxValue = 0;
    QTimer* reconnectTimer = nullptr;
    // Bytes of the current exchange not yet cut into whole replies.
    patternprotocol::ReplyBuffer m_received;
    // A request carrying sequenceNumber went out and was not acknowledged (program-wide, as the
    // number is).
    static bool s_numberUnacknowledged;
    QElapsedTimer m_initSent;     // since the last INI went out
    int m_initOwedBoundMs = 0;    // > 0: that INI's wait was stopped; its reply may come until this

    // A new INI or REQ is about to go out: nothing received before it can answer it.
    void dropEarlierReplies();
    // The modal box "Monitor Color Pattern Tcp connected.".
    void showConnectedBox();

    int m_waits = 0;                // WaitScopes alive
    bool m_connectedBoxOwed = false; // a connection came during a wait; its box is still to come
};
