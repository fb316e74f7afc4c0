/*
 * Serves the diagram editor over a local socket. listen() first checks that the socket's folder is
 * kept to this user, refuses a socket path another program still answers on, removes a stale one
 * and then starts a QLocalServer. onNewConnection admits at most kMaxClients peers whose user id
 * matches and wraps each one in a shared Connection keyed by its socket. onReadyRead cuts the
 * incoming bytes at zero bytes and passes each message to handle, which answers through reply and
 * emits signals. finish tears down an admitted connection and can run from any of these steps, so
 * each step checks the closed flag; the silence timer turns editorConnected off when no "ID"
 * arrives in time.
 */
#include "link/logic/DiagramEditorLink.h"

#include "core/text/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcDiagramLink, "dravalon.link.diagram")

namespace dm {

namespace {

// On Unix this is the file name inside the socket folder; elsewhere it is the whole pipe name.
constexpr char kSocketName[] = "schemapipe";
// Replies a client leaves unread; beyond this it is not listening and goes.
constexpr qint64 kMaxUnread = 64 * 1024;

// Copies the encoder's bytes unchanged into a QByteArray.
QByteArray asBytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

#ifdef Q_OS_UNIX
QString systemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A socket file that some program still accepts connections on. A crash
// leaves the file behind with nobody listening: that one may go.
bool servedByAnother(const QString& path)
{
    // lstat does not follow a symbolic link. Anything that is not a socket counts as not served,
    // so listen goes on to remove and reuse the path.
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    sockaddr_un address{};
    // sun_path must hold the name and its terminating zero, which the zeroed address supplies. A
    // path that does not fit is reported as not served.
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    // Non-blocking, so a server with a full backlog makes connect return EAGAIN at once instead of
    // waiting. Any other failure, such as a refused connection to a leftover file, counts as
    // stale.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // A full backlog (EAGAIN) is a live server too.
    const bool live = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    ::close(fd);
    return live;
}
#endif

// The user id of the peer; -1 when the system does not say.
long long peerUid(qintptr fd)
{
#if defined(Q_OS_LINUX)
    // Linux reports the connected peer's credentials through SO_PEERCRED. A short answer is
    // treated like a failure.
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return -1;
    return cred.uid;
#elif defined(Q_OS_UNIX)
    // Other Unix systems give the peer's ids through getpeereid; only the user id is used.
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(static_cast<int>(fd), &uid, &gid) != 0)
        return -1;
    return uid;
#else
    // There is no peer id here; onNewConnection does not use it off Unix.
    Q_UNUSED(fd);
    return -1;
#endif
}

// The effective user id. It is the default peer id to accept, and on Unix it also names the temp
// folder and is the owner prepareDirectory expects.
long long ownUid()
{
#ifdef Q_OS_UNIX
    return static_cast<long long>(::geteuid());
#else
    return -1;
#endif
}

} // namespace

// Each entry is encoded on its own, so its byte length is known before it is appended. The first
// entry that would push the total past 999 bytes ends the list, and every later entry is dropped,
// even a shorter one.
QByteArray diagramListReply(char prefix, const std::vector<DiagramListEntry>& entries)
{
    QByteArray out;
    for (const DiagramListEntry& e : entries) {
        QString label = e.label;
        label.replace(QLatin1Char(';'), QLatin1Char(','));
        // Replies are ended by a zero byte, so a zero inside a label would end the reply early in
        // the editor.
        label.remove(QChar(0));
        const QString entry = QLatin1Char(prefix) + QString::number(e.number) + QLatin1Char(' ') + label + QLatin1Char(';');
        const QByteArray bytes = asBytes(cp1250Encode(entry.toStdString()));
        // Whole entries only: the editor would take a cut one for a name.
        if (out.size() + bytes.size() > DiagramEditorLink::kMaxListReply)
            break;
        out += bytes;
    }
    return out;
}

// Per-socket state. It is shared between the connections_ map and the slot lambdas, so a lambda
// still holds a valid object after finish has removed it from the map.
struct DiagramEditorLink::Connection {
    QPointer<QLocalSocket> socket;
    QByteArray pending; // the start of a message whose zero has not come yet
    bool busy = false;  // its messages are being handled (a nested event loop must not reorder them)
    // Set only by finish. From then on every read, reply and finish on this connection does
    // nothing.
    bool closed = false;
};

DiagramEditorLink::DiagramEditorLink(QObject* parent)
    : DiagramEditorLink(Options{}, parent)
{
}

// The timer is single-shot: each "ID" restarts it, and if it runs out, editorConnected is cleared.
DiagramEditorLink::DiagramEditorLink(Options options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
{
    silence_.setSingleShot(true);
    silence_.setInterval(options_.silenceMs);
    connect(&silence_, &QTimer::timeout, this, [this] { setEditorConnected(false); });
}

DiagramEditorLink::~DiagramEditorLink()
{
    // With the flag already false, the setEditorConnected call inside close finds no change and
    // emits nothing.
    editorConnected_ = false; // nobody to tell any more
    close();
}

// With XDG_RUNTIME_DIR set to "/run/user/1000" this gives "/run/user/1000/dravalon". Without it,
// the temp folder plus the user id gives, for example, "/tmp/dravalon-1000".
QString DiagramEditorLink::defaultDirectory()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/dravalon");
    return QDir::tempPath() + QStringLiteral("/dravalon-") + QString::number(ownUid());
}

// mkdir accepts an existing path (EEXIST). lstat then holds the existing path to the same rules,
// and a symbolic link fails the folder test because it is not followed. The result is the problem
// text, or empty when the folder is usable.
QString DiagramEditorLink::prepareDirectory(const QString& path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return QStringLiteral("cannot create %1: %2").arg(path, systemError(errno));
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0)
        return QStringLiteral("cannot look at %1: %2").arg(path, systemError(errno));
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder").arg(path);
    if (static_cast<long long>(st.st_uid) != ownUid())
        return QStringLiteral("%1 belongs to another user").arg(path);
    // Any group or other permission bit refuses the folder. A 0755 folder, for example, is
    // reported as "mode 755".
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("%1 may be entered by other users (mode %2)")
            .arg(path, QString::number(st.st_mode & 0777, 8));
    return {};
#else
    Q_UNUSED(path);
    return {};
#endif
}

bool DiagramEditorLink::listen()
{
    // Any earlier server and its connections are closed first, so a second call restarts the link.
    close();
    error_.clear();
#ifdef Q_OS_UNIX
    const QString dir = options_.directory.isEmpty() ? defaultDirectory() : options_.directory;
    if (const QString problem = prepareDirectory(dir); !problem.isEmpty()) {
        error_ = problem;
        qCWarning(lcDiagramLink) << "diagram editor link not started:" << error_;
        return false;
    }
    path_ = dir + QLatin1Char('/') + QLatin1String(kSocketName);
    // This must come before removeServer, which would delete a file that a live server still uses.
    if (servedByAnother(path_)) {
        error_ = QStringLiteral("%1 is served by another program").arg(path_);
        qCWarning(lcDiagramLink) << "diagram editor link not started:" << error_;
        return false;
    }
    // Removes the stale socket file a crash left, so the server can bind to the path again.
    QLocalServer::removeServer(path_);
#else
    path_ = QLatin1String(kSocketName);
#endif
    server_ = new QLocalServer(this);
    // The folder already keeps others out; the socket's own mode does too.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This bounds only the queue of not-yet-accepted sockets; onNewConnection checks the admitted
    // count itself.
    server_->setMaxPendingConnections(kMaxClients);
    connect(server_, &QLocalServer::newConnection, this, &DiagramEditorLink::onNewConnection);
    // On failure the server is deleted and set to null, so isListening stays false.
    if (!server_->listen(path_)) {
        error_ = server_->errorString();
        qCWarning(lcDiagramLink) << "diagram editor link not started:" << path_ << error_;
        delete server_;
        server_ = nullptr;
        return false;
    }
#ifdef Q_OS_UNIX
    // The access option leaves the owner's execute bit set; read and write is all a socket needs.
    if (::chmod(QFile::encodeName(path_).constData(), 0600) != 0)
        qCWarning(lcDiagramLink) << "diagram editor link: cannot set the mode of" << path_ << systemError(errno);
#endif
    qCInfo(lcDiagramLink) << "diagram editor link listening on" << path_;
    return true;
}

void DiagramEditorLink::close()
{
    silence_.stop();
    // Works on a copy, because finish erases entries from connections_.
    const auto open = connections_.values();
    for (const ConnectionPtr& c : open)
        finish(c);
    if (server_) {
        server_->close();
        delete server_;
        server_ = nullptr;
    }
    // Emits editorConnectedChanged(false) only if the editor counted as connected.
    setEditorConnected(false);
}

bool DiagramEditorLink::isListening() const { return server_ && server_->isListening(); }

void DiagramEditorLink::onNewConnection()
{
    // Drains every queued socket in one signal.
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket)
            break;
        const long long want = options_.peerUid >= 0 ? options_.peerUid : ownUid();
        const long long uid = peerUid(socket->socketDescriptor());
#ifdef Q_OS_UNIX
        // A peer whose user id cannot be read is refused, because it is -1 and so never equals the
        // id wanted.
        const bool allowed = uid >= 0 && uid == want;
#else
        const bool allowed = true; // the pipe's access option admits this user only
#endif
        // Another user's peer is reported as such even when the link is full; with four admitted,
        // a fifth peer of the right user is refused.
        const char* refusal = !allowed ? "peer of another user refused"
                              : connections_.size() >= kMaxClients ? "too many connections, this one refused"
                                                                    : nullptr;
        if (refusal) {
            qCWarning(lcDiagramLink).nospace() << "diagram editor link: " << refusal << " (uid " << uid << ")";
            // The socket is aborted before anything it sent is read.
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto c = std::make_shared<Connection>();
        c->socket = socket;
        connections_.insert(socket, c);
        connect(socket, &QLocalSocket::readyRead, this, [this, c] { onReadyRead(c); });
        connect(socket, &QLocalSocket::disconnected, this, [this, c] { finish(c); });
        // Bytes that arrived before the readyRead connection was made would raise no signal, so
        // they are read now.
        if (socket->bytesAvailable() > 0)
            onReadyRead(c);
    }
}

void DiagramEditorLink::onReadyRead(ConnectionPtr c)
{
    // busy stops a nested event loop, run from inside handle, from starting a second read. The
    // outer loop keeps reading until read returns 0, so it picks up those bytes itself.
    if (c->busy || c->closed)
        return;
    c->busy = true;
    // A slot of a signal emitted in handle may destroy this link. Afterwards only the local shared
    // pointer c may be touched.
    const QPointer<DiagramEditorLink> self(this);
    char chunk[4096];
    qint64 n = 0;
    // Read a piece at a time, so what is held stays within one message.
    while (!c->closed && c->socket && (n = c->socket->read(chunk, sizeof chunk)) > 0) {
        c->pending.append(chunk, static_cast<qsizetype>(n));
        qsizetype zero = 0;
        while (!c->closed && (zero = c->pending.indexOf('\0')) >= 0) {
            // The length is counted without the zero: a 14023-byte message passes, and 14024 bytes
            // end the connection.
            if (zero > kMaxMessage) {
                finish(c, "message too long", zero);
                break;
            }
            const QByteArray message = c->pending.left(zero);
            // Removes the message and its zero, leaving the start of any next message.
            c->pending.remove(0, zero + 1);
            handle(c, message);
            if (!self)
                return;
        }
        // Past 14023 bytes with no zero yet, the message can no longer be valid, so the connection
        // is ended without waiting for the rest.
        if (!c->closed && c->pending.size() > kMaxMessage)
            finish(c, "message too long", c->pending.size());
    }
    c->busy = false;
}

void DiagramEditorLink::handle(const ConnectionPtr& c, const QByteArray& message)
{
    // An empty message (two zeros in a row) gets no reply.
    if (message.isEmpty())
        return;
    // A stateless decoder reports a sequence cut at the end as an error instead of keeping it for
    // later.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(message);
    if (decoder.hasError()) {
        finish(c, "message not UTF-8", message.size());
        return;
    }
    const QPointer<DiagramEditorLink> self(this);
    if (text == QLatin1String("ID")) {
        // Without a provider the panel counts as not connected, and the reply is "NOCOMM".
        const bool panel = panelConnected_ && panelConnected_();
        silence_.start();
        // This may emit editorConnectedChanged, whose slot may destroy this link; the reply is
        // sent only if it still exists.
        setEditorConnected(true);
        if (self)
            reply(c, panel ? QByteArrayLiteral("Dravalon") : QByteArrayLiteral("NOCOMM"));
    } else if (text == QLatin1String("INPUTSLIST")) {
        // With no provider the list is empty, and the reply is a lone zero byte.
        reply(c, diagramListReply('I', inputList_ ? inputList_() : std::vector<DiagramListEntry>{}));
    } else if (text == QLatin1String("OUTSLIST")) {
        reply(c, diagramListReply('O', outputList_ ? outputList_() : std::vector<DiagramListEntry>{}));
    } else if (text == QLatin1String("SAVE")) {
        // "OK" is sent after the slots have returned, whatever they did.
        emit saveRequested();
        if (self)
            reply(c, QByteArrayLiteral("OK"));
    } else if (text == QLatin1String("CLOSE")) {
        // The editor is gone at once, not only after its silence.
        silence_.stop();
        // CLOSE gets no reply.
        setEditorConnected(false);
        if (self)
            emit editorClosed();
    } else {
        // Any text that is not a known command counts as a script.
        emit scriptReceived(text);
        if (self)
            reply(c, QByteArrayLiteral("OK"));
    }
}

void DiagramEditorLink::reply(const ConnectionPtr& c, const QByteArray& text)
{
    if (c->closed || !c->socket)
        return;
    // Every reply ends with a zero byte, as messages do.
    QByteArray out = text;
    out.append('\0');
    c->socket->write(out);
    // The check follows the write, so the reply that crosses the limit is still queued before the
    // connection ends.
    if (c->socket->bytesToWrite() > kMaxUnread)
        finish(c, "peer does not read its replies", c->socket->bytesToWrite());
}

void DiagramEditorLink::finish(const ConnectionPtr& c, const char* why, qint64 size)
{
    // Only the first call does anything; later calls, such as the disconnected signal that follows
    // an abort, return here.
    if (c->closed)
        return;
    c->closed = true;
    if (why) // the size only: what the editor sends may be a script
        qCWarning(lcDiagramLink).nospace() << "diagram editor link: " << why << " (" << size
                                           << " bytes); connection closed";
    c->pending.clear();
    // Searched by value: the QPointer in c may already be null, so the key cannot be rebuilt.
    for (auto it = connections_.begin(); it != connections_.end();)
        it = it.value() == c ? connections_.erase(it) : std::next(it);
    if (QLocalSocket* socket = c->socket) {
        // Detached from this link before the abort, so no slot of this link runs for a socket that
        // is being torn down.
        socket->disconnect(this);
        socket->abort();
        // deleteLater, because finish can run inside one of this socket's own signals.
        socket->deleteLater();
    }
}

void DiagramEditorLink::setEditorConnected(bool on)
{
    // Emits only on a change, so repeated "ID"s emit once.
    if (editorConnected_ == on)
        return;
    editorConnected_ = on;
    emit editorConnectedChanged(on);
}

} // namespace dm
