// The network side of the login exchange: one attempt over a TCP socket,
// directly to a panel (port 8982) or through the relay server (8080, with
// the client-kind and version prefix), and the registration of board IDs in
// the relay's device database (8082).
#pragma once

#include "core/Operatorthread.h"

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
    int connectTimeoutMs = 4000;
    int readTimeoutMs = 4000;
    const std::atomic<bool>* stop = nullptr;
};

// One attempt on `socket` (left connected after "OK"). `challenge` receives
// the peer's challenge.
LoginResult loginOnce(QTcpSocket& socket, const LoginOptions& options, uint64_t* challenge = nullptr);

// Registers one board ID in the relay's device database; the reply line
// ("OK", "ALREADY_REGISTERED", … or "ERROR" when the exchange failed).
QString registerBoardId(const LoginOptions& registry, const QByteArray& boardId);

} // namespace dm
