// CSV writing and reading, and the event grid's export file.
#include "core/base/Csv.h"
#include "core/events/Events.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace dm;
namespace fs = std::filesystem;

TEST(Csv, QuotesOnlyWhatNeedsIt)
{
    std::string out;
    // Only cells holding a comma, a quote or a line break are quoted; quotes inside are doubled,
    // empty cells and non-ASCII text stay bare, and each row ends in CRLF.
    appendCsvRow(out, {"plain", "a,b", "say \"hi\"", "two\r\nlines", "lf\nonly", "", "Źródło"});
    EXPECT_EQ(out, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"lf\nonly\",,Źródło\r\n");
}

TEST(Csv, CellsRoundTripThroughTheReader)
{
    const std::vector<CsvRow> rows = {
        {"ID", "Data i czas", "Zdarzenie", "Źródło", "Dodatkowe informacje"},
        {"1", "a,b", "\"quoted\"", "line\nbreak", "cr\r\nlf"},
        {"", "", "", "", ""},
        {",", "\"", "\r", "\n", "\"\""},
    };
    std::string text;
    for (const auto& r : rows)
        appendCsvRow(text, r);
    // Parsing the joined rows must give back every cell exactly, including quotes, lone CR or LF
    // and empty cells.
    const auto back = parseCsv(text);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, rows);

    // LF line ends and a missing final line end read the same.
    EXPECT_EQ(parseCsv("a,b\nc,d"), (std::vector<CsvRow>{{"a", "b"}, {"c", "d"}}));
    // A trailing comma before the line end gives a last, empty cell.
    EXPECT_EQ(parseCsv("a,\r\n"), (std::vector<CsvRow>{{"a", ""}}));
}

TEST(Csv, ReaderRefusesMalformedText)
{
    // In order: an unclosed quote, a quote inside an unquoted cell, text after a closing quote,
    // and a space after one.
    for (const char* bad : {"\"open", "a\"b,c", "\"a\"b,c", "x,\"y\" ,z"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseCsv(bad).has_value());
    }
}

namespace {

class EventCsvFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One folder per process; the tests of this fixture run one after another and TearDown
        // removes it each time.
        dir_ = fs::temp_directory_path() / ("dm-csv-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string slurp(const fs::path& p)
    {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }

    fs::path dir_;
};

std::vector<EventRow> sampleRows()
{
    // A user name with every character that needs quoting.
    return {{1, {"2023.04.07 09:05:00", "Załączenie czuwania", "kodem użytkownika", "Kowalski, \"Jan\"\nstrefa:1 pełne"}},
            {3, {"Niustawiony czas", "Temperatura", "czujnik 1 ", "21.3°C"}}};
}

} // namespace

TEST_F(EventCsvFile, WritesHeaderAndRowsAtomically)
{
    const fs::path path = dir_ / "zdarzenia.csv";
    // A longer existing file checks that the output is replaced whole, not overwritten in place.
    std::ofstream(path) << std::string(10000, 'x'); // an older, longer file is replaced whole
    // writeEventsCsv returns an empty string on success and the reason on failure.
    ASSERT_EQ(writeEventsCsv(path, sampleRows(), Lang::Polish), "");

    const std::string text = slurp(path);
    // rfind at position 0 checks that the text starts with the header, with nothing such as a byte
    // order mark before it.
    EXPECT_EQ(text.rfind("ID,Data i czas,Zdarzenie,Źródło,Dodatkowe informacje\r\n", 0), 0u); // no BOM
    const auto rows = parseCsv(text);
    ASSERT_TRUE(rows.has_value());
    // One header row plus the two sample rows; the first cell of each is the event ID as a decimal
    // number.
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[1], (CsvRow{"1", "2023.04.07 09:05:00", "Załączenie czuwania", "kodem użytkownika",
                                  "Kowalski, \"Jan\"\nstrefa:1 pełne"}));
    EXPECT_EQ((*rows)[2][0], "3");
    // Exactly one entry remains in the folder: the CSV, with no temporary beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1); // no temporary left

    ASSERT_EQ(writeEventsCsv(path, {}, Lang::English), "");
    // With no rows only the header is written, here in the English wording.
    EXPECT_EQ(slurp(path), "ID,Date and time,Event,Source,Additional information\r\n");
}

TEST_F(EventCsvFile, AFailedWriteSaysWhyAndLeavesNothing)
{
    const fs::path path = dir_ / "missing" / "zdarzenia.csv";
    // A missing parent folder makes the write fail with a reason; neither the file nor the folder
    // is created.
    EXPECT_NE(writeEventsCsv(path, sampleRows(), Lang::Polish), "");
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(dir_ / "missing"));
}
