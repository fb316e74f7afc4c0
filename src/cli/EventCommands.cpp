// Commands of the panel's event log: read it, erase it, decode a raw dump.
#include "Cli.h"
#include "OnlineSession.h"

#include "core/base/AtomicFile.h"
#include "core/events/Events.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>
#include <memory>
#include <string>

namespace dm::cli {
namespace {

// Panel texts (user names, free texts) may hold control characters; a
// terminal must not get them raw. C0, DEL and the C1 range become blanks.
std::string printable(const std::string& s)
{
    // Reads the panel's event log over an online session, erases it after a confirmation, or
    // decodes a raw dump file. The decoded rows go to emitRows, which writes CSV when takeOutput
    // found -o, and otherwise JSON or tab-separated text whose panel texts pass through printable.
    // In both reading paths the raw bytes go into an EventStore. The record count comes from the
    // panel's answer or from the file size.
    std::string out;
    out.reserve(s.size());
    // Works byte by byte on UTF-8. A C1 character is the two bytes 0xC2 followed by 0x80–0x9F and
    // becomes a single blank, while other multi-byte characters pass unchanged. For example,
    // "a\x1Bb" gives "a b".
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x20 || c == 0x7F) {
            out += ' ';
        } else if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) >= 0x80
                   && static_cast<unsigned char>(s[i + 1]) <= 0x9F) {
            out += ' ';
            ++i;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

QString q(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

struct OutputOptions {
    QString csvPath; // -o FILE.csv
};

// Prints the rows (tab-separated text or JSON) or writes them as CSV.
int emitRows(const Context& ctx, const OutputOptions& o, const std::vector<EventRow>& rows)
{
    // CSV goes to the file, with only a count on standard error. The JSON and CSV forms take the
    // texts without printable.
    if (!o.csvPath.isEmpty()) {
        const std::string path = o.csvPath.toStdString();
        const std::string err = writeEventsCsv(path, rows, ctx.lang);
        if (!err.empty()) {
            printError(path + ": " + text(ctx, "IDS_277") + " (" + err + ")");
            return ExitFailed;
        }
        std::cerr << path << ": " << rows.size() << " events saved\n";
        return ExitOk;
    }
    if (ctx.json) {
        QJsonArray a;
        for (const EventRow& r : rows) {
            QJsonObject e;
            e[QStringLiteral("id")] = r.id;
            e[QStringLiteral("date")] = q(r.event.date);
            e[QStringLiteral("name")] = q(r.event.name);
            e[QStringLiteral("source")] = q(r.event.source);
            e[QStringLiteral("details")] = q(r.event.details);
            a.append(e);
        }
        std::cout << QJsonDocument(a).toJson(QJsonDocument::Indented).toStdString();
        return ExitOk;
    }
    const auto headers = eventColumnHeaders(ctx.lang);
    std::cout << headers[0] << '\t' << headers[1] << '\t' << headers[2] << '\t' << headers[3] << '\t' << headers[4]
              << '\n';
    for (const EventRow& r : rows)
        std::cout << r.id << '\t' << printable(r.event.date) << '\t' << printable(r.event.name) << '\t'
                  << printable(r.event.source) << '\t' << printable(r.event.details) << '\n';
    return ExitOk;
}

// Takes "-o FILE" from the arguments; false when it is malformed.
bool takeOutput(QStringList& args, OutputOptions& o)
{
    // Only the first "-o" is taken. A second one, or a missing or empty file name after it, makes
    // the result false. For example, "-o a.csv --last100" leaves "--last100" in args.
    const qsizetype at = args.indexOf(QStringLiteral("-o"));
    if (at < 0)
        return true;
    if (at + 1 >= args.size() || args[at + 1].isEmpty())
        return false;
    o.csvPath = args[at + 1];
    args.remove(at, 2);
    return !args.contains(QStringLiteral("-o"));
}

} // namespace

int cmdEvents(const Context& ctx)
{
    QStringList args = ctx.args;
    OutputOptions o;
    bool ok = takeOutput(args, o);
    // Any words left after -o and --last100 are a usage error.
    const bool last100 = args.removeAll(QStringLiteral("--last100")) > 0;
    if (!ok || !args.isEmpty()) {
        printError("usage: dravalon events [--last100] [-o FILE.csv] [--json]");
        return ExitUsage;
    }
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    // The read may take up to 180000 ms. It fails when no answer came, when the answer is
    // negative, or when no events were captured.
    const auto res = s->run(makeReadEvents(!last100), 180000);
    const auto& read = s->lastEvents();
    if (!res || *res < 0 || !read) {
        printError(res ? text(ctx, "IDS_561") : std::string("no answer from the panel"));
        return ExitFailed;
    }
    auto store = std::make_unique<EventStore>();
    store->assign(std::span(reinterpret_cast<const uint8_t*>(read->records.constData()),
                            static_cast<std::size_t>(read->records.size())),
                  read->count);
    return emitRows(ctx, o, store->rows(ctx.lang));
}

int cmdEraseEvents(const Context& ctx)
{
    QStringList args = ctx.args;
    const bool yes = args.removeAll(QStringLiteral("--yes")) > 0;
    if (!args.isEmpty()) {
        printError("usage: dravalon erase-events [--yes]");
        return ExitUsage;
    }
    if (!yes) {
        std::cerr << "Erase the panel's event memory? [y/N] " << std::flush;
        std::string answer;
        if (!std::getline(std::cin, answer))
            std::cerr << '\n';
        // Only y, Y, yes and YES erase. At end of input the answer stays empty, so nothing is
        // erased.
        if (answer != "y" && answer != "Y" && answer != "yes" && answer != "YES") {
            std::cerr << "nothing erased\n";
            return ExitFailed;
        }
    }
    auto s = OnlineSession::open(ctx);
    if (!s)
        return ExitFailed;
    const auto res = s->run(makeRequest(rq::ClearEvents), 30000);
    // Success needs exactly rw::Ok; any other answer is printed as a number.
    if (!res || *res != rw::Ok) {
        printError(text(ctx, "IDS_601") + (res ? " (panel answered " + std::to_string(*res) + ")" : " (no answer)"));
        return ExitFailed;
    }
    return ExitOk;
}

int cmdDecodeEvents(const Context& ctx)
{
    QStringList args = ctx.args;
    OutputOptions o;
    const bool ok = takeOutput(args, o);
    if (!ok || args.size() != 1 || args[0].startsWith(QLatin1String("--"))) {
        printError("usage: dravalon decode-events FILE [-o FILE.csv] [--json]");
        return ExitUsage;
    }
    const std::string path = args[0].toStdString();
    std::string err;
    bool tooLong = false;
    // Reading stops at kEventStoreSize bytes and sets tooLong for a longer file.
    const std::vector<uint8_t> bytes = readFileBounded(path, kEventStoreSize, err, &tooLong);
    if (!err.empty()) {
        printError(path + ": " + err);
        return ExitFailed;
    }
    if (tooLong) {
        printError(path + ": more than " + std::to_string(kMaxEvents) + " event records ("
                   + std::to_string(kEventStoreSize) + " bytes); not decoded");
        return ExitFailed;
    }
    // The size must be a whole number of records. An empty file passes and gives no rows, so text
    // output is the header line alone.
    if (bytes.size() % kEventRecordSize != 0) {
        printError(path + ": " + std::to_string(bytes.size()) + " bytes is not a whole number of "
                   + std::to_string(kEventRecordSize) + "-byte event records; not decoded");
        return ExitFailed;
    }
    auto store = std::make_unique<EventStore>();
    store->assign(bytes, static_cast<int32_t>(bytes.size() / kEventRecordSize));
    return emitRows(ctx, o, store->rows(ctx.lang));
}

} // namespace dm::cli
