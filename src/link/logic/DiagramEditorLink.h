// The local socket the diagram editor talks to ("schemapipe"): it asks who is
// there, fetches the names of the panel's inputs and outputs, sends the script
// it drew, asks for the configuration to be written and says when it closes.
//
// Messages are zero-terminated UTF-8 texts of at most 14023 bytes; replies are
// zero-terminated Windows-1250 texts. A SAVE writes the configuration to the
// panel, so only the user running this program may reach the socket: it lies
// in a folder only that user can enter, is itself 0600, and every peer's user
// id is checked before anything it sends is read.
//
// The server runs on the thread it lives in, driven by QLocalServer's and
// QLocalSocket's signals; the providers are called and the signals emitted on
// that thread.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;

namespace dm {

// One entry of the input or output list: "I3 Garaż;".
struct DiagramListEntry {
    int number = 0;
    QString label;
};

// The reply to INPUTSLIST (prefix 'I') or OUTSLIST ('O'): "I1 Drzwi;I2 Okno;"
// in Windows-1250, only whole entries and at most 999 bytes. A ';' in a label
// would split its entry in the editor, so it is sent as ','.
QByteArray diagramListReply(char prefix, const std::vector<DiagramListEntry>& entries);

class DiagramEditorLink : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMessage = 14023;   // bytes of a message, its zero not counted
    static constexpr int kMaxListReply = 999;   // bytes of a list reply, its zero not counted
    static constexpr int kMaxClients = 4;       // connections at once; more are closed at once

    struct Options {
        // The folder of the socket; empty: defaultDirectory().
        QString directory;
        // Without an "ID" for this long the editor counts as gone.
        int silenceMs = 4000;
        // The user id a peer must have; -1: this process's.
        long long peerUid = -1;
    };

    explicit DiagramEditorLink(QObject* parent = nullptr);
    explicit DiagramEditorLink(Options options, QObject* parent = nullptr);
    ~DiagramEditorLink() override;

    // $XDG_RUNTIME_DIR/dravalon, else /tmp/dravalon-<uid>.
    static QString defaultDirectory();
    // Creates the folder (0700) when it is missing; refuses one that is not a
    // real folder, belongs to another user or lets others in. Empty: usable.
    static QString prepareDirectory(const QString& path);

    // Opens the socket (a stale one left by a crash is removed; one that
    // another program still serves is not). False: see errorString().
    bool listen();
    void close();
    bool isListening() const;
    QString errorString() const { return error_; }
    // The socket's full path.
    QString serverPath() const { return path_; }

    bool editorConnected() const { return editorConnected_; }

    void setPanelConnected(std::function<bool()> provider) { panelConnected_ = std::move(provider); }
    void setInputList(std::function<std::vector<DiagramListEntry>()> provider) { inputList_ = std::move(provider); }
    void setOutputList(std::function<std::vector<DiagramListEntry>()> provider) { outputList_ = std::move(provider); }

signals:
    void editorConnectedChanged(bool connected);
    // The editor sent a script (the text as it came, UTF-8 decoded).
    void scriptReceived(const QString& script);
    void saveRequested();
    void editorClosed();

private:
    struct Connection;
    using ConnectionPtr = std::shared_ptr<Connection>;

    void onNewConnection();
    void onReadyRead(ConnectionPtr c);
    void handle(const ConnectionPtr& c, const QByteArray& message);
    void reply(const ConnectionPtr& c, const QByteArray& text);
    // Closes the connection; with a reason, says why in the log.
    void finish(const ConnectionPtr& c, const char* why = nullptr, qint64 size = -1);
    void setEditorConnected(bool on);

    Options options_;
    QLocalServer* server_ = nullptr;
    QHash<QLocalSocket*, ConnectionPtr> connections_;
    QTimer silence_;
    QString path_;
    QString error_;
    bool editorConnected_ = false;
    std::function<bool()> panelConnected_;
    std::function<std::vector<DiagramListEntry>()> inputList_;
    std::function<std::vector<DiagramListEntry>()> outputList_;
};

} // namespace dm
