// The diagram editor's socket, driven by a client on the same event loop:
// the whole exchange, framing, the limits, the silence and who may connect.
#include "link/logic/DiagramEditorLink.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

using namespace dm;

namespace {

// One connection to the server, as the editor makes it.
struct Client {
    // Bytes read from the server but not yet handed out as replies; next() consumes it up to each
    // zero.
    QLocalSocket socket;
    QByteArray received;

    explicit Client(const QString& path) { socket.connectToServer(path); }
    // Waits up to two seconds; false means the server never accepted the connection.
    bool connected() { return socket.waitForConnected(2000); }
    void send(const QByteArray& bytes)
    {
        socket.write(bytes);
        // Pushes the bytes out at once, so a test can split one message over several writes with
        // waits in between.
        socket.flush();
    }
    // The next reply without its zero; none when the server closes first or
    // nothing comes.
    std::optional<QByteArray> next()
    {
        (void)QTest::qWaitFor([&] {
            received += socket.readAll();
            return received.contains('\0') || socket.state() == QLocalSocket::UnconnectedState;
        });
        // One more read, for bytes that came after the last check inside the wait.
        received += socket.readAll();
        const qsizetype zero = received.indexOf('\0');
        if (zero < 0)
            return std::nullopt;
        const QByteArray reply = received.left(zero);
        // Keeps whatever follows the zero, so two replies that came in one read are returned by
        // two calls, as WholeExchange needs for INPUTSLIST and OUTSLIST.
        received.remove(0, zero + 1);
        return reply;
    }
    bool closedByServer()
    {
        // True once the server has dropped the connection within qWaitFor's timeout. Reading along
        // the way leaves in received anything sent before the close, which the tests then expect
        // to be empty.
        return QTest::qWaitFor([&] {
            received += socket.readAll();
            return socket.state() == QLocalSocket::UnconnectedState;
        });
    }
};

// Records what the server reports.
struct Reports {
    QList<bool> connected;
    QStringList scripts;
    int saves = 0;
    int closes = 0;

    explicit Reports(DiagramEditorLink& link)
    {
        // Each change is appended in order, so a connect, a CLOSE and a new ID read as {true,
        // false, true}.
        QObject::connect(&link, &DiagramEditorLink::editorConnectedChanged, [this](bool on) { connected << on; });
        QObject::connect(&link, &DiagramEditorLink::scriptReceived, [this](const QString& s) { scripts << s; });
        QObject::connect(&link, &DiagramEditorLink::saveRequested, [this] { ++saves; });
        QObject::connect(&link, &DiagramEditorLink::editorClosed, [this] { ++closes; });
    }
};

mode_t modeOf(const QString& path)
{
    struct stat st {};
    // lstat, so a symbolic link reports its own type and mode and not those of its target. On
    // failure the mode is 0, which no S_IS* check accepts.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode;
}

class DiagramEditorLinkTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;

    // The folder is a path inside the test's own temporary directory that nothing here creates, so
    // listen() has to make it.
    DiagramEditorLink::Options options(int silenceMs = 4000)
    {
        DiagramEditorLink::Options o;
        o.directory = dir_.filePath(QStringLiteral("link"));
        o.silenceMs = silenceMs;
        return o;
    }
};

TEST_F(DiagramEditorLinkTest, WholeExchange)
{
    DiagramEditorLink link(options());
    // Read through the lambda on every request, so setting it to true later changes the next ID
    // reply.
    bool panel = false;
    link.setPanelConnected([&] { return panel; });
    link.setInputList([] {
        return std::vector<DiagramListEntry>{{1, QStringLiteral("Drzwi")}, {2, QStringLiteral("Okno")},
                                             {3, QStringLiteral("Garaż")}};
    });
    link.setOutputList([] { return std::vector<DiagramListEntry>{{1, QStringLiteral("Światło; hol")}}; });
    Reports reports(link);
    ASSERT_TRUE(link.listen()) << link.errorString().toStdString();

    Client c(link.serverPath());
    ASSERT_TRUE(c.connected());

    // Without a panel the editor still counts as connected; an empty message gets nothing.
    c.send(QByteArray("\0ID\0", 4));
    EXPECT_EQ(c.next(), QByteArray("NOCOMM"));
    EXPECT_TRUE(link.editorConnected());
    panel = true;
    c.send(QByteArray("ID\0", 3));
    // With the panel present the ID reply changes, yet the editor is reported connected only once
    // for the two IDs.
    EXPECT_EQ(c.next(), QByteArray("Dravalon"));
    EXPECT_EQ(reports.connected, QList<bool>{true});

    // Two messages in one write; the labels in Windows-1250, a ';' in one
    // would split its entry.
    c.send(QByteArray("INPUTSLIST\0OUTSLIST\0", 20));
    EXPECT_EQ(c.next(), QByteArray("I1 Drzwi;I2 Okno;I3 Gara\xbf;"));
    // The ';' in the label comes back as ',', so the reply still splits into exactly one entry.
    EXPECT_EQ(c.next(), QByteArray("O1 \x8c" "wiat\xb3o, hol;"));

    // Carriage-return line ends and non-ASCII letters, sent as UTF-8; the reported script must
    // equal this string exactly.
    const QString script = QStringLiteral("main(){\r  seto(1,geti(2)); // żółć\r}");
    c.send(script.toUtf8() + '\0');
    EXPECT_EQ(c.next(), QByteArray("OK"));
    EXPECT_EQ(reports.scripts, QStringList{script});

    c.send(QByteArray("SAVE\0", 5));
    EXPECT_EQ(c.next(), QByteArray("OK"));
    EXPECT_EQ(reports.saves, 1);

    // CLOSE has no reply: the next one is the ID's.
    c.send(QByteArray("CLOSE\0", 6));
    // CLOSE gets no reply, so the test waits on the signal and not on next().
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.closes == 1; }));
    EXPECT_FALSE(link.editorConnected());
    c.send(QByteArray("ID\0", 3));
    EXPECT_EQ(c.next(), QByteArray("Dravalon"));
    // The ID after CLOSE connects the editor again, while the save and script counts stay where
    // they were.
    EXPECT_EQ(reports.connected, (QList<bool>{true, false, true}));
    EXPECT_EQ(reports.saves, 1);
    EXPECT_EQ(reports.scripts.size(), 1);
}

TEST_F(DiagramEditorLinkTest, SocketAndItsFolderAreTheUsersOnly)
{
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    // The default place is built from this variable: the folder and socket are expected inside the
    // temporary directory.
    qputenv("XDG_RUNTIME_DIR", dir_.path().toLocal8Bit());
    const QString folder = dir_.filePath(QStringLiteral("dravalon"));
    const QString path = folder + QStringLiteral("/schemapipe");

    // A socket left behind by a crash: nobody listens on it.
    ASSERT_EQ(::mkdir(QFile::encodeName(folder).constData(), 0700), 0);
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(a.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
        // The zero-initialised address ends the name that memcpy leaves unterminated. Closing
        // without unlinking leaves a socket file that nobody listens on.
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        ::close(fd);
    }

    DiagramEditorLink link; // the default place
    const bool listening = link.listen();
    // The variable is restored before any ASSERT, because a failing ASSERT returns at once and
    // would leave it changed for later tests.
    if (oldRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
    ASSERT_TRUE(listening) << link.errorString().toStdString();
    // The same path as the stale socket, so the old file was replaced.
    EXPECT_EQ(link.serverPath(), path);
    EXPECT_TRUE(S_ISDIR(modeOf(folder)));
    EXPECT_EQ(modeOf(folder) & 0777, 0700u);
    EXPECT_TRUE(S_ISSOCK(modeOf(path)));
    EXPECT_EQ(modeOf(path) & 0777, 0600u);

    // A second server does not take the socket of one that runs.
    DiagramEditorLink second(DiagramEditorLink::Options{folder, 4000, -1});
    // The second listen fails and leaves the running server's socket in place; the client below
    // proves it still answers.
    EXPECT_FALSE(second.listen());
    EXPECT_FALSE(second.errorString().isEmpty());
    Client c(path);
    ASSERT_TRUE(c.connected());
    c.send(QByteArray("ID\0", 3));
    EXPECT_EQ(c.next(), QByteArray("NOCOMM"));
}

TEST_F(DiagramEditorLinkTest, FoldersOthersCouldUseAreRefused)
{
    const QString target = dir_.filePath(QStringLiteral("private"));
    ASSERT_EQ(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
    struct Case {
        const char* name;
        std::function<bool(const QByteArray&)> make;
    };
    const std::vector<Case> cases = {
        {"open to others", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0 && ::chmod(p.constData(), 0755) == 0; }},
        {"open to the group", [](const QByteArray& p) { return ::mkdir(p.constData(), 0700) == 0 && ::chmod(p.constData(), 0770) == 0; }},
        {"a link to a private folder",
         [&](const QByteArray& p) { return ::symlink(QFile::encodeName(target).constData(), p.constData()) == 0; }},
        {"a file", [](const QByteArray& p) { QFile f(QFile::decodeName(p)); return f.open(QIODevice::WriteOnly); }},
        {"another user's", [](const QByteArray& p) {
             // Only root can give a folder to another owner. Otherwise the && stops before mkdir
             // and the case reports failure.
             return ::geteuid() == 0 && ::mkdir(p.constData(), 0700) == 0 && ::chown(p.constData(), 65534, 65534) == 0;
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const QString folder = dir_.filePath(QStringLiteral("case%1").arg(i));
        // Failing to set a case up is allowed only for the other user's folder, and only when not
        // running as root.
        if (!cases[i].make(QFile::encodeName(folder))) {
            // Only root can give a folder away.
            ASSERT_TRUE(::geteuid() != 0 && std::string(cases[i].name) == "another user's") << "could not set up";
            continue;
        }
        DiagramEditorLink link(DiagramEditorLink::Options{folder, 4000, -1});
        EXPECT_FALSE(link.listen());
        // The error must name the folder, so a user can tell which path was refused.
        EXPECT_TRUE(link.errorString().contains(folder)) << link.errorString().toStdString();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/schemapipe")));
        EXPECT_FALSE(QFile::exists(target + QStringLiteral("/schemapipe")));
    }
}

TEST_F(DiagramEditorLinkTest, MessagesSplitOverWritesAreJoinedPerClient)
{
    DiagramEditorLink link(options());
    link.setInputList([] { return std::vector<DiagramListEntry>{{1, QStringLiteral("Drzwi")}}; });
    link.setOutputList([] { return std::vector<DiagramListEntry>{{1, QStringLiteral("Brama")}}; });
    Reports reports(link);
    ASSERT_TRUE(link.listen());
    Client a(link.serverPath());
    Client b(link.serverPath());
    ASSERT_TRUE(a.connected());
    ASSERT_TRUE(b.connected());

    // A's message comes in two pieces with B's whole one between them.
    a.send("INPU");
    // Lets the server read A's first piece before B's message arrives, so both connections have
    // data in flight at once.
    QTest::qWait(20);
    b.send(QByteArray("OUTSLIST\0", 9));
    // B is answered in full while A's half message waits, so each connection keeps its own buffer.
    EXPECT_EQ(b.next(), QByteArray("O1 Brama;"));
    a.send(QByteArray("TSLIST\0", 7));
    EXPECT_EQ(a.next(), QByteArray("I1 Drzwi;"));

    // Cut inside a letter's UTF-8 bytes.
    const QByteArray script = QStringLiteral("print(\"Zażółć\")").toUtf8();
    // One past the start of that two-byte sequence, so the first write ends in the middle of a
    // letter.
    const qsizetype cut = script.indexOf("\xc5\xbc") + 1;
    a.send(script.left(cut));
    QTest::qWait(20);
    a.send(script.mid(cut) + '\0');
    EXPECT_EQ(a.next(), QByteArray("OK"));
    // The text is decoded only after the pieces are joined, so the split letter comes out whole.
    EXPECT_EQ(reports.scripts, QStringList{QStringLiteral("print(\"Zażółć\")")});
}

TEST_F(DiagramEditorLinkTest, OversizedOrMalformedMessageDropsOnlyItsConnection)
{
    DiagramEditorLink link(options());
    Reports reports(link);
    ASSERT_TRUE(link.listen());

    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // Exactly the largest message allowed, without its terminating zero; adding "x" makes it one
    // byte too long.
    const QByteArray longest(DiagramEditorLink::kMaxMessage, 'x');
    const std::vector<Case> cases = {
        {"20 KB without its zero", QByteArray(20 * 1024, 'x')},
        {"20 KB with its zero", QByteArray(20 * 1024, 'x') + '\0'},
        {"one byte over", longest + "x" + '\0'},
        {"not UTF-8", QByteArray("seto(1,1); \xff\xfe\0", 14)},
        {"a lone continuation byte", QByteArray("\x80\0", 2)},
    };
    Client other(link.serverPath());
    ASSERT_TRUE(other.connected());
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Client c(link.serverPath());
        ASSERT_TRUE(c.connected());
        c.send(k.bytes);
        // The offending connection is closed with nothing sent back, whether the limit was passed
        // before or after a zero arrived.
        EXPECT_TRUE(c.closedByServer());
        EXPECT_TRUE(c.received.isEmpty());
        // The other connection is served as before.
        other.send(QByteArray("ID\0", 3));
        // After each dropped client, the one opened earlier still gets its ID reply.
        EXPECT_EQ(other.next(), QByteArray("NOCOMM"));
    }
    EXPECT_TRUE(reports.scripts.isEmpty());

    // The largest message allowed is taken.
    Client c(link.serverPath());
    ASSERT_TRUE(c.connected());
    // kMaxMessage bytes followed by the zero are accepted. Each 'x' is one byte and one character,
    // so the script's length equals the limit.
    c.send(longest + '\0');
    EXPECT_EQ(c.next(), QByteArray("OK"));
    ASSERT_EQ(reports.scripts.size(), 1);
    EXPECT_EQ(reports.scripts.first().size(), DiagramEditorLink::kMaxMessage);
}

TEST_F(DiagramEditorLinkTest, PeerOfAnotherUserIsClosedUnheard)
{
    DiagramEditorLink::Options o = options();
    // One above the test's own user, so the peer's credentials can never match and every client
    // here counts as a stranger.
    o.peerUid = static_cast<long long>(::geteuid()) + 1;
    DiagramEditorLink link(o);
    Reports reports(link);
    ASSERT_TRUE(link.listen());
    Client c(link.serverPath());
    ASSERT_TRUE(c.connected());
    c.send(QByteArray("SAVE\0", 5));
    EXPECT_TRUE(c.closedByServer());
    EXPECT_TRUE(c.received.isEmpty());
    // The SAVE was never acted on: the connection is dropped before any message is handled.
    EXPECT_EQ(reports.saves, 0);
}

TEST_F(DiagramEditorLinkTest, SilenceAfterIdEndsTheEditorsConnection)
{
    // A 60 ms silence limit, so the timeout fires within qWaitFor's default wait.
    DiagramEditorLink link(options(60));
    Reports reports(link);
    ASSERT_TRUE(link.listen());
    Client c(link.serverPath());
    ASSERT_TRUE(c.connected());
    c.send(QByteArray("ID\0", 3));
    EXPECT_EQ(c.next(), QByteArray("NOCOMM"));
    EXPECT_TRUE(link.editorConnected());
    // With no message for 60 ms after the ID, the editor stops counting as connected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link.editorConnected(); }));
    EXPECT_EQ(reports.connected, (QList<bool>{true, false}));
    // Silence is not a close: editorClosed is not emitted and the socket stays open.
    EXPECT_EQ(reports.closes, 0);
    // The connection stays; the next ID connects the editor again.
    c.send(QByteArray("ID\0", 3));
    EXPECT_EQ(c.next(), QByteArray("NOCOMM"));
    EXPECT_EQ(reports.connected, (QList<bool>{true, false, true}));
}

TEST(DiagramListReply, HoldsWholeEntriesWithin999Bytes)
{
    // 32 inputs named with Polish letters: two bytes each in UTF-8, one in
    // the reply, so the limit must count the reply's bytes.
    std::vector<DiagramListEntry> entries;
    for (int n = 1; n <= 32; ++n)
        entries.push_back({n, QStringLiteral("Czujka ruchu żółta %1 ąęśćńź").arg(n)});
    const QByteArray reply = diagramListReply('I', entries);
    ASSERT_LE(reply.size(), DiagramEditorLink::kMaxListReply);
    ASSERT_TRUE(reply.endsWith(';'));
    const QList<QByteArray> parts = reply.chopped(1).split(';');
    const auto count = parts.size();
    ASSERT_GT(count, 1);
    // Between 2 and 31 entries came through: the reply was cut, yet it holds more than one entry.
    ASSERT_LT(count, 32);
    for (qsizetype i = 0; i < count; ++i)
        EXPECT_EQ(parts[i], diagramListReply('I', {entries[std::size_t(i)]}).chopped(1));
    // The next entry would not have fitted.
    const QByteArray next = diagramListReply('I', {entries[std::size_t(count)]});
    // The first entry left out would have pushed the reply over the limit, so the cut happens only
    // where it must.
    EXPECT_GT(reply.size() + next.size(), DiagramEditorLink::kMaxListReply);
    // An empty list gives empty bytes, not a lone ';'.
    EXPECT_EQ(diagramListReply('O', {}), QByteArray());
}

} // namespace
