// The event log commands of dravalon against the virtual panel program over
// TCP on the loopback interface, and the decoding of raw record dumps.
#include "CliFixture.h"
#include "support/SimProcess.h"
#include "core/base/Csv.h"
#include "core/events/Events.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace dm;
namespace fs = std::filesystem;

namespace {

// Passed to both the panel program and the command line, so the login succeeds.
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kBoardId = "EVNT0123TEST4567";

// One virtual panel program on TCP, with the login; its first line tells
// where it listens.
class Panel : public test::SimProcess {
public:
    explicit Panel(const std::string& args)
        : SimProcess(SIM_EXE, std::string("--tcp 0 --baud 0 --key ") + kKey + " --board-id " + kBoardId + " " + args)
    {
    }
    // The global options that reach this panel.
    std::string at() const
    {
        // A first line "tcp <address>" gives the address to connect to; any other first line
        // yields "--tcp none" instead. The trailing space lets further options follow.
        return firstLine().rfind("tcp ", 0) == 0
                 ? "--tcp " + firstLine().substr(4) + " --key " + kKey + " --board-id " + kBoardId + " --time-scale 0.1 "
                 : "--tcp none ";
    }
};

class EventCliTest : public test::CliFixture {
protected:
    // Hides the base run so tests pass only arguments and standard input; the middle argument
    // stays empty.
    test::CliRun run(const std::string& args, const std::string& input = {}) const
    {
        return CliFixture::run(args, {}, input);
    }
    static QJsonArray jsonRows(const test::CliRun& r)
    {
        // Output that is not a JSON array gives an empty array, so a size check then fails instead
        // of crashing.
        return QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).array();
    }
    static std::string slurp(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

// A 64-byte record with a valid date.
std::array<uint8_t, kEventRecordSize> record(uint8_t code, uint8_t a = 0, uint8_t b = 0)
{
    // Bytes 1–6 are the date, shown as 2024.01.02 03:04:05 in the decoded output; byte 7 is the
    // event code, bytes 9 and 10 its two parameters; the rest are zero.
    std::array<uint8_t, kEventRecordSize> r{0, 24, 1, 2, 3, 4, 5, code, 0, a, b};
    return r;
}

} // namespace

TEST_F(EventCliTest, ReadsEveryRecordTheStoreHolds)
{
    // Counts from an empty store through 100 and 120 up to 1499 records.
    for (int count : {0, 100, 120, 1499}) {
        SCOPED_TRACE(count);
        Panel panel("--events " + std::to_string(count));
        const test::CliRun r = run(panel.at() + "events --json");
        ASSERT_EQ(r.exit, 0) << r.err;
        const QJsonArray rows = jsonRows(r);
        // Every code the panel program logs is a listed one, so each record is a row.
        ASSERT_EQ(rows.size(), count);
        if (count > 0) {
            // The oldest row carries the marker text in its date; the newest row's id equals the
            // count.
            EXPECT_EQ(rows.first().toObject()["date"].toString(), QStringLiteral("Beginning of events"));
            EXPECT_EQ(rows.last().toObject()["id"].toInt(), count);
        }
        if (count == 120) {
            // Only the 120 case has more than 100 records, so --last100 must drop the oldest 20.
            const QJsonArray last = jsonRows(run(panel.at() + "events --last100 --json"));
            ASSERT_EQ(last.size(), 100);
            // The last 100 are the newest: the first of them no longer carries the marker.
            EXPECT_NE(last.first().toObject()["date"].toString(), QStringLiteral("Beginning of events"));
            EXPECT_EQ(last.last().toObject()["name"], rows.last().toObject()["name"]);
        }
    }
}

TEST_F(EventCliTest, AShortBlockIsAFailedRead)
{
    // A short block fails the whole read: exit 1, the error message, and no partial rows.
    Panel panel("--events 120 --short-events");
    const test::CliRun r = run(panel.at() + "--lang en events");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("Error reading events!"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // Nor is a CSV file written.
    EXPECT_EQ(run(panel.at() + "events -o '" + p("log.csv") + "'").exit, 1);
    EXPECT_FALSE(fs::exists(p("log.csv")));
}

TEST_F(EventCliTest, ExportsTheRowsAsCsv)
{
    Panel panel("--events 120");
    const struct {
        const char* lang;
        CsvRow header;
    } langs[] = {
        {"pl", {"ID", "Data i czas", "Zdarzenie", "Źródło", "Dodatkowe informacje"}},
        {"en", {"ID", "Date and time", "Event", "Source", "Additional information"}},
    };
    for (const auto& l : langs) {
        SCOPED_TRACE(l.lang);
        const std::string lang = std::string("--lang ") + l.lang + " ";
        const test::CliRun r = run(panel.at() + lang + "events -o '" + p("log.csv") + "'");
        ASSERT_EQ(r.exit, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const std::string text = slurp(p("log.csv"));
        const auto csv = parseCsv(text);
        ASSERT_TRUE(csv.has_value());
        // 121 rows: the header plus one per record; lines end with CRLF.
        ASSERT_EQ(csv->size(), 121u);
        EXPECT_EQ(csv->front(), l.header);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

        // The file holds what the list shows.
        const QJsonArray rows = jsonRows(run(panel.at() + lang + "events --json"));
        ASSERT_EQ(rows.size(), 120);
        for (int i = 0; i < 120; ++i) {
            const QJsonObject o = rows[i].toObject();
            // CSV row i+1 must equal JSON row i field by field, as the header takes row 0.
            const CsvRow& c = (*csv)[static_cast<std::size_t>(i) + 1];
            ASSERT_EQ(c.size(), 5u);
            EXPECT_EQ(c[0], std::to_string(o["id"].toInt()));
            EXPECT_EQ(c[1], o["date"].toString().toStdString());
            EXPECT_EQ(c[2], o["name"].toString().toStdString());
            EXPECT_EQ(c[3], o["source"].toString().toStdString());
            EXPECT_EQ(c[4], o["details"].toString().toStdString());
        }
    }
    // A file that cannot be written is an error, not a success.
    const test::CliRun bad = run(panel.at() + "events -o '" + p("no/such/dir/log.csv") + "'");
    EXPECT_EQ(bad.exit, 1);
    EXPECT_NE(bad.err.find("File saving error"), std::string::npos) << bad.err;
}

TEST_F(EventCliTest, EraseAsksFirst)
{
    Panel panel("--events 30");
    // End of input, "n" and any answer other than "y" all decline with exit 1 after the prompt,
    // and the 30 records stay.
    for (const char* answer : {"", "n\n", "yes please\n"}) {
        SCOPED_TRACE(answer);
        const test::CliRun r = run(panel.at() + "erase-events", answer);
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.err.find("Erase the panel's event memory? [y/N]"), std::string::npos) << r.err;
    }
    EXPECT_EQ(jsonRows(run(panel.at() + "events --json")).size(), 30);

    EXPECT_EQ(run(panel.at() + "erase-events", "y\n").exit, 0);
    EXPECT_EQ(jsonRows(run(panel.at() + "events --json")).size(), 0);
    // --yes skips the prompt; --force is not an option, exit 2.
    EXPECT_EQ(run(panel.at() + "erase-events --yes").exit, 0);
    EXPECT_EQ(run(panel.at() + "erase-events --force").exit, 2);
}

TEST_F(EventCliTest, DecodesARawDump)
{
    std::vector<uint8_t> dump;
    // Records are concatenated in order; an id is the record's position counting from 1.
    auto add = [&](std::array<uint8_t, kEventRecordSize> r) { dump.insert(dump.end(), r.begin(), r.end()); };
    add(record(1, 4));
    // Code 57 gives no row but keeps its position, so the rows are numbered 1, 3 and 4.
    add(record(57));      // not listed: no row
    add(record(117, 18, 7));
    auto user = record(3, 3);
    // The 15 characters fill bytes 12 to 26 without a terminator; the following zero bytes end the
    // text.
    std::memcpy(user.data() + 12, "Kowalski, \"Jan\"", 15); // a name that needs CSV quoting
    add(user);
    auto write = [&](const char* name, std::span<const uint8_t> bytes) {
        std::ofstream(p(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                        static_cast<std::streamsize>(bytes.size()));
        return std::string("'") + p(name) + "'";
    };
    const std::string file = write("dump.bin", dump);

    test::CliRun r = run("--lang pl decode-events " + file);
    ASSERT_EQ(r.exit, 0) << r.err;
    // Tab-separated text with a header; the first row's last column is empty.
    EXPECT_EQ(r.out, "ID\tData i czas\tZdarzenie\tŹródło\tDodatkowe informacje\n"
                     "1\t2024.01.02 03:04:05\tAlarm z linii\tLinia numer: 5\t\n"
                     "3\t2024.01.02 03:04:05\tBłąd skryptu LP\tlinia:7\truntime\n"
                     "4\t2024.01.02 03:04:05\tZałączenie czuwania\tkodem użytkownika\tKowalski, \"Jan\" strefa:1 pełne\n");

    r = run("decode-events " + file + " --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonArray rows = jsonRows(r);
    ASSERT_EQ(rows.size(), 3);
    // Without --lang pl the source text is the English "line:7".
    EXPECT_EQ(rows[1].toObject()["source"].toString(), QStringLiteral("line:7"));

    ASSERT_EQ(run("decode-events " + file + " -o '" + p("dump.csv") + "'").exit, 0);
    const auto csv = parseCsv(slurp(p("dump.csv")));
    ASSERT_TRUE(csv.has_value());
    ASSERT_EQ(csv->size(), 4u);
    // CSV parsing restores the comma and the quotes inside the name.
    EXPECT_EQ((*csv)[3][4], "Kowalski, \"Jan\" zone:1 full");

    // Sizes that are not whole records, or more than the store holds, are refused.
    dump.push_back(0);
    r = run("decode-events " + write("odd.bin", dump));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("not a whole number of 64-byte event records"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // One record more than kMaxEvents, all zero, is refused by size alone.
    const std::vector<uint8_t> big((kMaxEvents + 1) * kEventRecordSize, 0);
    r = run("decode-events " + write("big.bin", big));
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("more than 1500"), std::string::npos) << r.err;
    // A missing dump is a failure, exit 1; no file argument is a wrong command line, exit 2.
    EXPECT_EQ(run("decode-events '" + p("missing.bin") + "'").exit, 1);
    EXPECT_EQ(run("decode-events").exit, 2);
}
