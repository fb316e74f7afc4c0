/*
 * Finds the panel over USB and, when enabled, on the LAN. Serial ports are listed, kept only when
 * they carry the panel's vendor and product ids, and sorted by name with numbers compared as
 * numbers. UsbDiscovery holds the chosen port and the shared portReady flag, and tick reports each
 * change of that flag. BoardIdQuestion asks for the board ID at most once and needs it entered
 * twice alike. LAN discovery reads its targets from the settings, tries one UDP round and then a
 * TCP probe per target, and turns an answer into text that can be shown.
 */
#include "link/net/Discovery.h"

#include "core/text/TextCodec.h"
#include "link/session/Settings.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QSerialPortInfo>
#include <QTcpSocket>
#include <QUdpSocket>

#include <algorithm>

namespace dm {

// ------------------------------------------------------------------ USB

QList<PortEntry> listSerialPorts()
{
    QList<PortEntry> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        PortEntry e;
        e.name = info.portName();
        e.systemLocation = info.systemLocation();
        e.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        e.vendor = info.vendorIdentifier();
        e.product = info.productIdentifier();
        out << e;
    }
    return out;
}

bool isPanelPort(const PortEntry& p)
{
    // A port whose ids the system does not report never counts as the panel's.
    return p.hasIds && p.vendor == PanelUsbVendor && p.product == PanelUsbProduct;
}

namespace {

// ttyACM2 before ttyACM10: the trailing number compares as a number.
bool portNameLess(const QString& a, const QString& b)
{
    // Splits off the trailing digits: "ttyACM10" gives ("ttyACM", "10"), and "COM" gives ("COM",
    // "").
    auto split = [](const QString& s) {
        qsizetype i = s.size();
        while (i > 0 && s.at(i - 1).isDigit())
            --i;
        return std::pair{s.left(i), s.mid(i)};
    };
    const auto [pa, na] = split(a);
    const auto [pb, nb] = split(b);
    // Different prefixes compare as plain strings, so every "ttyACM" port comes before every
    // "ttyUSB" port.
    if (pa != pb)
        return pa < pb;
    // Equal prefixes: the shorter digit run (leading zeros aside) is smaller.
    QString da = na, db = nb;
    // Strips leading zeros but keeps one digit: "007" becomes "7", and "0" stays "0".
    while (da.size() > 1 && da.startsWith(QLatin1Char('0')))
        da.remove(0, 1);
    while (db.size() > 1 && db.startsWith(QLatin1Char('0')))
        db.remove(0, 1);
    // With "2" and "10", the shorter run is smaller, so ttyACM2 sorts before ttyACM10.
    if (da.size() != db.size())
        return da.size() < db.size();
    if (da != db)
        return da < db;
    // Equal numbers written differently ("ttyACM01" and "ttyACM1") fall back to comparing the
    // whole names.
    return a < b;
}

} // namespace

QList<PortEntry> panelPorts(const QList<PortEntry>& all)
{
    QList<PortEntry> out;
    for (const PortEntry& p : all)
        if (isPanelPort(p))
            out << p;
    std::stable_sort(out.begin(), out.end(),
                     [](const PortEntry& a, const PortEntry& b) { return portNameLess(a.name, b.name); });
    return out;
}

// An empty lister falls back to listSerialPorts.
UsbDiscovery::UsbDiscovery(std::atomic<bool>& portReady, Lister lister)
    : portReady_(portReady)
    , lister_(lister ? std::move(lister) : Lister(listSerialPorts))
{
}

QString UsbDiscovery::discover(bool fillList)
{
    // Clears the name and location when nothing is found, so portName() is empty exactly when
    // portReady is false.
    const QList<PortEntry> found = panelPorts(lister_());
    if (fillList)
        list_ = found;
    if (found.isEmpty()) {
        portReady_ = false;
        portName_.clear();
        portLocation_.clear();
        return {};
    }
    portName_ = found.first().name;
    portLocation_ = found.first().systemLocation;
    portReady_ = true;
    return portName_;
}

// Searches only the stored list; portReady is left as it is.
bool UsbDiscovery::choose(const QString& name)
{
    for (const PortEntry& p : list_) {
        if (p.name == name) {
            portName_ = p.name;
            portLocation_ = p.systemLocation;
            return true;
        }
    }
    return false;
}

UsbChange UsbDiscovery::tick(bool connected, bool usbRetry)
{
    // While connected or with the retry flag off there is no look, and lastReady stays unchanged,
    // so a change in that time shows at the next look.
    if (connected || !usbRetry)
        return UsbChange::None;
    discover(fillList_);
    const bool ready = portReady_;
    // Example: the panel seen on the first look gives Appeared and stops list filling; later ticks
    // give None; unplugging gives Gone; plugging in again gives Appeared with the list unchanged.
    if (ready == lastReady_)
        return UsbChange::None;
    lastReady_ = ready;
    if (ready) {
        fillList_ = false; // the list keeps what the first sighting found
        return UsbChange::Appeared;
    }
    return UsbChange::Gone;
}

// ------------------------------------------------------------- board ID

bool BoardIdQuestion::shouldAsk(bool boardIdValid)
{
    if (boardIdValid || asked_)
        return false;
    // Set on the first invalid report, whatever the dialog's result later is.
    asked_ = true;
    return true;
}

namespace {

bool acceptableBoardId(const QString& id)
{
    // Exactly 16 characters, all ASCII letters or digits; a 'ż' fails because code units are
    // checked, not letters.
    if (id.size() != BoardIdLength)
        return false;
    return std::all_of(id.begin(), id.end(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    });
}

} // namespace

BoardIdOutcome BoardIdQuestion::run(const Ask& ask)
{
    const std::optional<QString> first = ask(BoardIdStep::First);
    // A cancelled or invalid first answer ends the dialog, and the second step is never shown.
    if (!first || !acceptableBoardId(*first))
        return {BoardIdOutcome::Cancelled, {}, BoardIdCancelled};
    const std::optional<QString> second = ask(BoardIdStep::Again);
    // The second answer needs only the length and equality checks, as being equal to a valid first
    // answer proves the rest.
    if (second && second->size() == BoardIdLength && *second == *first)
        return {BoardIdOutcome::Stored, *first, nullptr};
    // A cancelled second dialog is no confirmation either.
    return {BoardIdOutcome::Mismatch, {}, BoardIdMismatch};
}

// ------------------------------------------------------------------ LAN

LanDiscoveryOptions LanDiscoveryOptions::fromSettings(Settings& settings, QStringList* problems)
{
    LanDiscoveryOptions o;
    QSettings& s = settings.raw();
    // LAN discovery stays off when the key is absent.
    o.enabled = s.value(QStringLiteral("Discovery/Lan"), false).toBool();
    // "Targets=a, b" comes back as a list; a single address as a string.
    const QVariant v = s.value(QStringLiteral("Discovery/Targets"));
    QStringList names = v.typeId() == QMetaType::QStringList ? v.toStringList()
                                                              : v.toString().split(QLatin1Char(','));
    for (QString name : names) {
        name = name.trimmed();
        if (name.isEmpty())
            continue;
        QHostAddress a;
        // Host names and IPv6 addresses are rejected and reported.
        if (a.setAddress(name) && a.protocol() == QAbstractSocket::IPv4Protocol)
            o.targets << a;
        else if (problems)
            *problems << QStringLiteral("[Discovery] Targets: not an IPv4 address: ") + name;
    }
    return o;
}

QString discoveryAnswerText(const QByteArray& bytes)
{
    QByteArray b = bytes;
    // Strips every trailing zero, line feed or carriage return byte, in any mix; bytes ending
    // "\r\n\0" lose all three.
    while (!b.isEmpty() && (b.endsWith('\0') || b.endsWith('\n') || b.endsWith('\r')))
        b.chop(1);
    const std::string utf8 =
        cp1250Decode(std::span(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<std::size_t>(b.size())));
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (QChar& c : text)
        if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = QLatin1Char(' ');
    return text;
}

std::optional<LanFind> udpDiscover(const LanDiscoveryOptions& o, const std::atomic<bool>* stop, QString* error)
{
    // With no targets, no socket is bound.
    if (o.targets.isEmpty())
        return std::nullopt;
    QUdpSocket socket;
    // Bound before anything is sent, so an answer that comes at once is kept.
    if (!socket.bind(QHostAddress::AnyIPv4, o.bindPort, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("cannot bind UDP port %1: ").arg(o.bindPort) + socket.errorString();
        return std::nullopt;
    }
    // Ten bytes: the nine characters plus the literal's terminating zero.
    static const QByteArray hello("Dravalon\n", 10); // with the terminating zero byte
    int sent = 0;
    for (const QHostAddress& target : o.targets) {
        // A send counts only when the whole datagram is written; error keeps the last failure.
        if (socket.writeDatagram(hello, target, o.udpPort) == hello.size())
            ++sent;
        else if (error)
            *error = QStringLiteral("cannot send to %1: ").arg(target.toString()) + socket.errorString();
    }
    if (sent == 0)
        return std::nullopt;

    const QDeadlineTimer deadline(o.answerWindowMs);
    while (!(stop && *stop)) {
        while (socket.hasPendingDatagrams()) {
            // Reads at most 1500 bytes of each datagram.
            const QNetworkDatagram d = socket.receiveDatagram(1500);
            if (d.data().startsWith("IP:"))
                return LanFind{d.senderAddress(), discoveryAnswerText(d.data())};
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            break;
        // Short slices so `stop` is seen; the wait itself sleeps on the socket.
        socket.waitForReadyRead(static_cast<int>(std::min<qint64>(left, 100)));
    }
    return std::nullopt;
}

std::optional<LanFind> probePanel(const QHostAddress& address, quint16 port, int connectTimeoutMs, int readTimeoutMs)
{
    constexpr qsizetype MaxLine = 64;
    QTcpSocket socket;
    socket.connectToHost(address, port);
    if (!socket.waitForConnected(connectTimeoutMs)) {
        socket.abort();
        return std::nullopt;
    }
    // Discards anything the peer sent before the greeting.
    socket.readAll(); // whatever was waiting is not an answer to us
    socket.write("Dravalon\r\n");
    const QDeadlineTimer deadline(readTimeoutMs);
    while (!socket.canReadLine()) {
        const qint64 left = deadline.remainingTime();
        // More than 66 bytes without a line end cannot be an answer of at most 64 bytes plus CR
        // LF, so the probe gives up.
        if (socket.bytesAvailable() > MaxLine + 2 || left <= 0
            || !socket.waitForReadyRead(static_cast<int>(left))) {
            socket.abort();
            return std::nullopt;
        }
    }
    QByteArray line = socket.readLine(MaxLine + 3);
    socket.disconnectFromHost();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    // The length is checked after the line ends are removed.
    if (line.size() > MaxLine || !line.startsWith("IP:"))
        return std::nullopt;
    // The answer is tied to the probed address, as a TCP answer has no other sender.
    return LanFind{address, discoveryAnswerText(line)};
}

std::optional<LanFind> lanDiscover(const LanDiscoveryOptions& o, const std::atomic<bool>* stop, QString* error)
{
    // The error text is set only by the UDP step.
    if (!o.enabled)
        return std::nullopt;
    if (auto found = udpDiscover(o, stop, error))
        return found;
    for (const QHostAddress& target : o.targets) {
        // The stop flag is checked between probes, not during one.
        if (stop && *stop)
            break;
        if (auto found = probePanel(target, o.probePort, o.connectTimeoutMs, o.readTimeoutMs))
            return found;
    }
    return std::nullopt;
}

} // namespace dm
