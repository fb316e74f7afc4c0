// The network side of the login exchange: one attempt over a TCP socket,
// directly to a panel (port 8982) or through the relay server (8080, with
// the client-kind and version prefix), and the registration of board IDs in
// the relay's device database (8082).
#pragma once

#include "core/text/Texts.h"
#include "core/protocol/Login.h"
#include "link/session/LinkTimings.h"

#include <QByteArray>
#include <QString>

#include <atomic>

class QTcpSocket;

namespace dm {

struct LoginOptions {
    QString host;
    quint16 port = login::PanelPort;
    bool relay = false;          // send the client-kind and version prefix
    QByteArray boardId;          // 16 characters
    VmpcIv answerIv = builtinAnswerIv();
    int connectTimeoutMs = LinkTimings{}.loginTimeoutMs;
    int readTimeoutMs = LinkTimings{}.loginTimeoutMs;
    int writeTimeoutMs = LinkTimings{}.socketWriteMs;
    int stopCheckMs = LinkTimings{}.stopCheckMs;         // how often a wait looks at `stop`
    int registerPauseMs = LinkTimings{}.registerPauseMs;
    const std::atomic<bool>* stop = nullptr;
};

// One attempt on `socket`: left connected after "OK", closed after anything
// else. `challenge` receives the peer's challenge; `errorDetail` the system's
// text of a network error (NetworkError).
LoginResult loginOnce(QTcpSocket& socket, const LoginOptions& options, uint64_t* challenge = nullptr,
                      QString* errorDetail = nullptr);

// The result of a connection that did not come about (refused, time-out,
// unknown host, another network error), from the socket's error.
LoginResult connectFailureOf(const QTcpSocket& socket);

// What went wrong in a failed attempt, in words: the address, the time-out,
// the system's reason. Empty for the answers of the peer (their word or
// message stands as it is).
QString loginProblemText(LoginResult r, const LoginOptions& options, const QString& errorDetail, Lang lang);

// "host:port", with brackets round an IPv6 address.
QString hostPortText(const QString& host, quint16 port);

// Registers one board ID in the relay's device database; the reply line
// ("OK", "ALREADY_REGISTERED", … or "ERROR" when the exchange failed).
QString registerBoardId(const LoginOptions& registry, const QByteArray& boardId);

} // namespace dm
