/*
 * Tests the LOGTXT text handling: storing and reading a script in a fixed 2048-byte section,
 * turning line ends into CR, decoding script files in UTF-8 or Windows-1250, and round trips
 * between editor UTF-8 and the panel's code page. It also covers the remaining-character figure,
 * the method chosen on load, and marking the outputs a script drives. Expected scripts are
 * Windows-1250 bytes with CR line ends, built with cp(). Section surrounds LOGTXT with guard
 * bytes, and the record test compares whole records before and after.
 */
#include "core/logic/ScriptText.h"

#include "core/config/Fields.h"
#include "core/text/TextCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dm::logic {
namespace {

std::vector<uint8_t> bytesOf(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The Windows-1250 bytes of a UTF-8 text.
std::string cp(std::string_view utf8)
{
    const std::vector<uint8_t> b = cp1250Encode(utf8);
    return std::string(b.begin(), b.end());
}

// Builds n CR LF pairs, used to test how line ends are counted against the limit.
std::string crlf(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += "\r\n";
    return s;
}

// LOGTXT inside a larger buffer, so a write past its end would show.
struct Section {
    // The first 2048 bytes are the section. The 64 bytes after it stay 0xA5 unless something
    // writes past its end.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(2048 + 64, 0xA5);
    std::span<uint8_t> logtxt() { return std::span(buffer).first(2048); }
};

TEST(ScriptText, StoringFillsTheSectionOrRefusesWithoutWriting)
{
    struct Case {
        std::string script;
        bool stored;
    };
    // An embedded zero would cut the text short when it is read back, so such a script must be
    // refused.
    const std::string withZero = std::string("main(){\r") + '\0' + "};\r";
    // A script may be at most 2047 bytes, which leaves room for the terminating zero, so 2048
    // bytes is refused.
    const Case cases[] = {
        {"", true},
        {"main(){\r};\r", true},
        {std::string(2047, 'x'), true},
        {std::string(2048, 'x'), false},
        {std::string(3000, 'y'), false},
        {withZero, false},
    };
    for (const Case& c : cases) {
        Section s;
        // The section is filled with 'q' first, so a stored script visibly clears the rest of the
        // section.
        std::fill_n(s.buffer.begin(), 2048, uint8_t{'q'});
        const std::vector<uint8_t> before = s.buffer;
        EXPECT_EQ(storeScript(s.logtxt(), c.script), c.stored) << c.script.size();
        if (!c.stored) {
            // A refused script must leave every byte as it was, including the 'q' filler and the
            // guards.
            EXPECT_EQ(s.buffer, before) << "a refused script changed bytes, length " << c.script.size();
            continue;
        }
        EXPECT_EQ(scriptOf(s.logtxt()), c.script);
        // The rest of the section is cleared; what follows it is untouched.
        for (std::size_t i = c.script.size(); i < 2048; ++i)
            ASSERT_EQ(s.buffer[i], 0) << i;
        for (std::size_t i = 2048; i < s.buffer.size(); ++i)
            ASSERT_EQ(s.buffer[i], 0xA5) << i;
    }
}

TEST(ScriptText, ReadingStopsAtTheZeroAndWithinTheSection)
{
    Section s;
    const std::string_view text = "int a;\rmain(){\r};\r";
    std::copy(text.begin(), text.end(), s.buffer.begin());
    s.buffer[text.size()] = 0;
    EXPECT_EQ(scriptOf(s.logtxt()), text);
    // No terminator at all (a damaged file): never past the section, and
    // never more than a script can hold.
    std::fill(s.buffer.begin(), s.buffer.end(), uint8_t{'z'});
    // Even with 2048 non-zero bytes in the section, reading stops at 2047, the most a stored
    // script can hold.
    EXPECT_EQ(scriptOf(s.logtxt()), std::string(2047, 'z'));
    // A shorter span limits the read to its own size.
    EXPECT_EQ(scriptOf(std::span(s.buffer).first(10)), std::string(10, 'z'));
}

TEST(ScriptText, LineEndsBecomeCr)
{
    struct Case {
        std::string in, out;
    };
    // A CR LF pair becomes one CR, and a lone LF or a lone CR each become one CR. So LF CR counts
    // as two line ends, and CR CR LF gives two CRs.
    const Case cases[] = {
        {"a\rb", "a\rb"},
        {"a\nb", "a\rb"},
        {"a\r\nb", "a\rb"},
        {"a\n\nb\r\n", "a\r\rb\r"},
        {"a\r\r\nb", "a\r\rb"},
        {"a\n\rb", "a\r\rb"},
        {"\r\n", "\r"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normaliseLineEnds(c.in), c.out) << c.in;
}

TEST(ScriptText, FilesDecodeAsUtf8OrWindows1250)
{
    const std::string polish = "print(\"Zażółć gęślą jaźń\");";
    struct Case {
        const char* name;
        std::string file;
        ScriptFileProblem problem;
        std::string script;
    };
    const Case cases[] = {
        {"utf8, LF", "main(){\n" + polish + "\n};\n", ScriptFileProblem::None, cp("main(){\r" + polish + "\r};\r")},
        {"utf8 with BOM, CRLF", "\xEF\xBB\xBF" "a=1;\r\n" + polish, ScriptFileProblem::None, cp("a=1;\r" + polish)},
        {"windows-1250, CR", cp(polish + "\r"), ScriptFileProblem::None, cp(polish + "\r")},
        {"windows-1250, CRLF", cp(polish + "\r\n"), ScriptFileProblem::None, cp(polish + "\r")},
        {"ascii", "main(){\r\n};", ScriptFileProblem::None, "main(){\r};"},
        {"utf8 beyond the code page", "print(\"\xE2\x82\xAC \xF0\x9F\x98\x80\");", ScriptFileProblem::Unmappable, ""},
        {"a zero byte", std::string("main(){") + '\0' + "};", ScriptFileProblem::Binary, ""},
        {"control bytes", "\x01\x02\x03\x04", ScriptFileProblem::Binary, ""},
        {"too long", std::string(2048, 'a'), ScriptFileProblem::TooLong, ""},
        // Measured as the panel holds it: CR LF counts one character.
        {"2047 once CR LF is CR", std::string(1023, 'a') + crlf(1024), ScriptFileProblem::None,
         std::string(1023, 'a') + std::string(1024, '\r')},
        {"2048 once CR LF is CR", std::string(1024, 'a') + crlf(1024), ScriptFileProblem::TooLong, ""},
    };
    // When there is a problem, the script comes back empty.
    for (const Case& c : cases) {
        const ScriptFileText r = decodeScriptFile(bytesOf(c.file));
        EXPECT_EQ(r.problem, c.problem) << c.name;
        EXPECT_EQ(r.script, c.script) << c.name;
    }
}

TEST(ScriptText, SavedFilesAreWhatThePanelReadsAndLoadBackUnchanged)
{
    const std::string editor = "main(){\nprint(\"Zażółć gęślą jaźń ĆŚ\");\n};\n";
    ASSERT_TRUE(scriptCanHold(editor));
    const std::string script = scriptFromUtf8(editor);
    EXPECT_EQ(script, cp("main(){\rprint(\"Zażółć gęślą jaźń ĆŚ\");\r};\r"));
    const std::vector<uint8_t> file = encodeScriptFile(script);
    // The file bytes are the stored script itself, with no re-encoding or change to line ends.
    EXPECT_EQ(std::string(file.begin(), file.end()), script);
    EXPECT_EQ(decodeScriptFile(file).script, script);
    // Converting back to UTF-8 also turns the CRs into the editor's LFs.
    EXPECT_EQ(scriptToUtf8(script), editor);
    EXPECT_FALSE(scriptCanHold("print(\"\xE2\x82\xAC\xF0\x9F\x98\x80\");"));
}

TEST(ScriptText, RemainingFiguresAndTheMethodOnLoad)
{
    // Without the flag, the figure is 2047 minus the length, and it goes negative once the text is
    // too long. Passing true takes off one more character: 2046 gives 0.
    EXPECT_EQ(remainingChars(0, false), 2047);
    EXPECT_EQ(remainingChars(2047, false), 0);
    EXPECT_EQ(remainingChars(2048, false), -1);
    EXPECT_EQ(remainingChars(2046, true), 0);
    EXPECT_EQ(remainingChars(2047, true), -1);

    // From these cases, 1 is returned only when the first text holds a script and the second is
    // empty. Equal texts, or an empty first text, give 0.
    EXPECT_EQ(methodOnLoad("", ""), 0);
    EXPECT_EQ(methodOnLoad("main(){\r};\r", "main(){\r};\r"), 0);
    EXPECT_EQ(methodOnLoad("main(){\r};\r", ""), 1);
    EXPECT_EQ(methodOnLoad("", "main(){\r};\r"), 0); // no script to lose
}

// A script that drives no output takes the mark off every output and
// leaves the other sources alone.
TEST(ScriptText, MarkingOutputsKeepsTheirOtherSources)
{
    WorkingRecords r;
    for (int n = 1; n <= 24; ++n) {
        const std::string prefix = "outputs[" + std::to_string(n) + "].";
        // Every output starts marked, so clearing the mark is visible.
        ASSERT_FALSE(fields::setValue(r, *fields::findField(prefix + "logic_processor").ref, true));
    }
    const WorkingRecords before = r;
    markDrivenOutputs(r, "main(){\r};\r");
    for (int n = 1; n <= 24; ++n) {
        const std::string prefix = "outputs[" + std::to_string(n) + "].";
        EXPECT_EQ(fields::getValue(r, *fields::findField(prefix + "logic_processor").ref), fields::Value(false)) << n;
    }
    const auto changes = fields::diffRecords(before, r);
    // Exactly 24 changes, all of them logic_processor fields, show that no other output setting
    // was touched.
    EXPECT_EQ(changes.size(), 24u);
    for (const fields::FieldChange& c : changes)
        EXPECT_NE(c.field.key.find("logic_processor"), std::string::npos) << c.field.key;
}

} // namespace
} // namespace dm::logic
