/*
 * Turns the connect dialog's input into the TCP task's options. A board ID shorter than 16 Latin-1
 * bytes returns errorKey IDS_749 with default options. Otherwise the key is written into the COMM
 * record and its bytes are copied into the link key. Relay mode takes host and port from the
 * settings; any other mode, USB included, uses the host and port passed in.
 */
#include "link/net/Connect.h"

#include "core/config/Layout.h"
#include "core/text/TextCodec.h"

#include <cstring>

namespace dm {

NetworkConnect prepareNetworkConnect(ConnectMode mode, Configuration& config, const QString& boardIdText,
                                     const QString& keyText, const QString& host, Settings& settings, quint16 port)
{
    NetworkConnect c;
    const QByteArray id = boardIdText.toLatin1();
    if (id.size() < 16) {
        c.errorKey = "IDS_749";
        return c;
    }

    // The key goes into the configuration first; the link key is then taken
    // from there, as it always is.
    auto comm = config.records()[Sec::COMM].subspan(layout::comm::TcpKey, layout::comm::TcpKeyField);
    writeCp1250Field(comm, keyText.toStdString(), Terminator::Required);
    std::memcpy(c.options.linkKey.data(), comm.data(), c.options.linkKey.size());

    TaskOptions& o = c.options;
    o.medium = TaskOptions::Medium::Tcp;
    o.login = true;
    // A longer ID is accepted and cut to its first 16 characters.
    o.boardId = id.left(16);
    o.linkIv = settings.linkIv();
    o.answerIv = settings.answerIv();
    // These defaults apply when the setting is absent.
    o.servicePassword = settings.raw().value(QStringLiteral("Defaults/ServicePassword"), QStringLiteral("907K")).toString();
    if (mode == ConnectMode::Relay) {
        o.directLink = false;
        o.host = settings.raw().value(QStringLiteral("Relay/Host"), QStringLiteral("bridge.dravalon.example")).toString();
        o.port = static_cast<quint16>(settings.raw().value(QStringLiteral("Relay/Port"), login::RelayPort).toUInt());
    } else {
        o.directLink = true;
        o.host = host;
        o.port = port;
    }
    return c;
}

} // namespace dm
