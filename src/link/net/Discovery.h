// Finding the panel: its USB serial ports (vendor 04D8, product 000A), the
// one-time board-ID question, and the optional LAN discovery (a UDP
// "Dravalon\n" datagram, then a TCP probe on port 7000).
//
// LAN discovery is off unless [Discovery] Lan=true, and it only ever talks to
// the addresses [Discovery] Targets names: there is no built-in broadcast or
// subnet sweep, so a development machine never sprays its LAN.
#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

namespace dm {

class Settings;

// ------------------------------------------------------------------ USB

constexpr quint16 PanelUsbVendor = 0x04D8;
constexpr quint16 PanelUsbProduct = 0x000A;

struct PortEntry {
    QString name;           // "ttyACM0"
    QString systemLocation; // "/dev/ttyACM0"
    bool hasIds = false;    // vendor/product known
    quint16 vendor = 0;
    quint16 product = 0;
};

// The serial ports the system has now (QSerialPortInfo::availablePorts()).
QList<PortEntry> listSerialPorts();

bool isPanelPort(const PortEntry& p);

// The panel's ports among `all`, in name order with numbers compared as
// numbers (ttyACM2 before ttyACM10).
QList<PortEntry> panelPorts(const QList<PortEntry>& all);

// What one tick of the window's timer saw.
enum class UsbChange { None, Appeared, Gone };

// USB discovery. Owned by the window (main thread); `portReady` is the flag
// the communication task reads, owned by whoever runs that task.
class UsbDiscovery {
public:
    using Lister = std::function<QList<PortEntry>()>;

    explicit UsbDiscovery(std::atomic<bool>& portReady, Lister lister = listSerialPorts);

    // One look: the first panel port becomes the result and sets portReady;
    // none clears it and gives an empty name. With `fillList` the port list is
    // rebuilt with every panel port; without, the list stays as it was.
    QString discover(bool fillList);

    // The timer's step: looks only while not connected and the USB retry flag
    // is set, and reports when the flag changed since the previous tick. The
    // list is filled until the panel has been seen once.
    UsbChange tick(bool connected, bool usbRetry);

    // The user picked a port of the list: it becomes the result (false when
    // the list does not hold it).
    bool choose(const QString& name);
    QString portName() const { return portName_; }
    // The chosen port's device path ("/dev/ttyACM0"), for opening it.
    QString portLocation() const { return portLocation_; }
    // Found ports (port names); the window shows the list only when it
    // holds two or more.
    const QList<PortEntry>& portList() const { return list_; }
    bool listVisible() const { return list_.size() >= 2; }
    bool fillList() const { return fillList_; }

private:
    std::atomic<bool>& portReady_;
    Lister lister_;
    QString portName_;
    QString portLocation_;
    QList<PortEntry> list_;
    bool fillList_ = true;
    bool lastReady_ = false;
};

// ------------------------------------------------------------- board ID

// The dialog's texts.
inline constexpr const char* BoardIdTitle = "Niepoprawny numer ID centrali";
inline constexpr const char* BoardIdAskFirst = "Wprowadź poprawny ID centrali ( naklejka, lub z aplikacji mobilnej)";
inline constexpr const char* BoardIdAskAgain = "Wprowadź ID ponownie (weryfikacja)";
inline constexpr const char* BoardIdMismatch = "Błąd: wprowadzone ID są niezgodne !";
inline constexpr const char* BoardIdCancelled = "Rezygnacja lub błąd ID.";
constexpr int BoardIdLength = 16;

enum class BoardIdStep { First, Again };

struct BoardIdOutcome {
    enum Kind { Stored, Mismatch, Cancelled } kind = Cancelled;
    QString boardId;     // when Stored
    const char* message; // the pop-up's text when not Stored
};

// Asks for the panel's board ID at most once per program run, even when the
// user cancels and even when a later connection reports an invalid ID again.
class BoardIdQuestion {
public:
    // Returns empty for a cancelled dialog.
    using Ask = std::function<std::optional<QString>(BoardIdStep)>;

    // True the first time it is called with an invalid board ID; false ever
    // after (this also keeps the question from being re-entered).
    bool shouldAsk(bool boardIdValid);

    // The two-step dialog: a 16-character ID, entered twice alike. Letters and
    // digits only, as the link accepts no other board ID.
    static BoardIdOutcome run(const Ask& ask);

private:
    bool asked_ = false;
};

// ------------------------------------------------------------------ LAN

struct LanDiscoveryOptions {
    bool enabled = false;             // [Discovery] Lan
    QList<QHostAddress> targets;      // [Discovery] Targets; nothing by default
    quint16 udpPort = 30303;          // where the datagram goes
    quint16 bindPort = 30303;         // local port answers come to; 0 = any
    quint16 probePort = 7000;
    int answerWindowMs = 2000;
    int connectTimeoutMs = 50;
    int readTimeoutMs = 1000;

    // Reads [Discovery]; a target that is no address is left out and
    // reported in `problems`.
    static LanDiscoveryOptions fromSettings(Settings& settings, QStringList* problems = nullptr);
};

struct LanFind {
    QHostAddress address;
    QString answer; // the panel's answer as plain text (no markup, no control characters)
};

// Binds, then sends "Dravalon\n\0" to every target from that socket, and
// reads datagrams until the answer window ends. The first one starting with
// "IP:" wins; others (our own datagram looped back included) are skipped.
// `stop` ends the wait early.
std::optional<LanFind> udpDiscover(const LanDiscoveryOptions& o, const std::atomic<bool>* stop = nullptr,
                                   QString* error = nullptr);

// Connects, sends the line "Dravalon", reads one line: a panel answers with
// a line starting with "IP:" (lines over 64 bytes are not an answer).
std::optional<LanFind> probePanel(const QHostAddress& address, quint16 port, int connectTimeoutMs = 50,
                                  int readTimeoutMs = 1000);

// UDP first, then the TCP probe of each target in turn. Empty when LAN
// discovery is off or nothing answered.
std::optional<LanFind> lanDiscover(const LanDiscoveryOptions& o, const std::atomic<bool>* stop = nullptr,
                                   QString* error = nullptr);

// An answer's bytes as text safe to show: Windows-1250, control characters
// become blanks, trailing line ends and zero bytes dropped.
QString discoveryAnswerText(const QByteArray& bytes);

} // namespace dm
