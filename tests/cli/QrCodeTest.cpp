// QR codes for the mobile application: every image the program draws is read
// back by a real decoder (zbarimg) to exactly the bytes it was meant to carry.
#include "CliFixture.h"

#include "app/qr/QrImage.h"
#include "core/mobile/QrCode.h"

#include <QImage>
#include <QPainter>

#include <cstdio>

namespace dm::test {
namespace {

// The bytes zbarimg reads from a PNG, as they stand (no guessing of the
// character set); nullopt when nothing was found.
std::optional<std::string> decodePng(const std::string& path)
{
    // zbarimg's --raw prints only the symbol's data, -q drops its summary lines and -Sbinary asks
    // for the bytes without character-set conversion; stderr goes to /dev/null so nothing but the
    // payload reaches the pipe.
    const std::string cmd = "zbarimg --raw -q -Sbinary '" + path + "' 2>/dev/null";
    FILE* f = ::popen(cmd.c_str(), "r");
    if (!f)
        return std::nullopt;
    std::string out;
    char buf[4096];
    std::size_t n;
    // fread returns 0 at end of output, and each chunk is appended by its exact length n, so zero
    // bytes and bytes above 0x7F survive unchanged.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    // pclose gives the command's exit status; any non-zero status turns into nullopt even when
    // some output was read, so a failed decode never equals an expected string.
    if (::pclose(f) != 0)
        return std::nullopt;
    return out;
}

// Copies the payload into a std::string so gtest can compare it with the byte literals and print
// both sides on failure.
std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

class QrCodeTest : public CliFixture {};

TEST_F(QrCodeTest, DrawnCodesDecodeToTheEncodedBytes)
{
    // The letters cycle a..z, so i = 27 gives 'b'. At 600 bytes the text is longer than the
    // 512-byte cut the last case expects.
    std::string long600;
    for (int i = 0; i < 600; ++i)
        long600 += static_cast<char>('a' + i % 26);
    struct Case {
        const char* name;
        std::string text;
        std::string expected; // the bytes the code must carry
    };
    const Case cases[] = {
        {"one letter", "x", "x"},
        {"all fields empty", ";;;;", ";;;;"},
        {"digits only", "12345678901234567890", "12345678901234567890"},
        {"store link", std::string(kDefaultGooglePlayUrl), std::string(kDefaultGooglePlayUrl)},
        // Polish letters travel as their single Windows-1250 bytes.
        {"Polish letters", "Zażółć gęślą jaźń ĄĆĘŁŃÓŚŹŻ",
         "Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1 \xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF"},
        {"outside the code page", "a€b✓c", "a\x80" "b?c"},
        {"cut to 512", long600, long600.substr(0, 512)},
    };
    // Each case checks the payload qrPayload builds and also what the drawn and saved PNG decodes
    // to, so encoding and drawing must agree on the same bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bytesOf(qrPayload(c.text)), c.expected);
        const QImage image = app::qrImage(c.text);
        ASSERT_FALSE(image.isNull());
        const std::string path = p("code.png");
        QString error;
        // saveQrPng fills error on failure, and the assertion message shows it.
        ASSERT_TRUE(app::saveQrPng(image, QString::fromStdString(path), &error)) << error.toStdString();
        EXPECT_EQ(decodePng(path), c.expected);
    }
}

TEST_F(QrCodeTest, SymbolIsCentredWithItsBorderClipped)
{
    const QrMatrix m = qrMatrix("centre");
    ASSERT_GT(m.size, 0);
    // Narrower than symbol and border: the border reaches beyond the image.
    for (const QSize size : {QSize(333, 281), QSize(5 * m.size + 7, 5 * m.size + 4)}) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        app::drawQrCode(painter, image.rect(), m);
        painter.end();
        // Integer division centres the symbol. For a 21-module symbol in the 333-pixel width, left
        // = (333 - 105) / 2 = 114.
        const int left = (size.width() - 5 * m.size) / 2;
        const int top = (size.height() - 5 * m.size) / 2;
        // The three finder patterns' outer corners are dark, their separators light.
        const int last = left + 5 * m.size - 1;
        const int bottom = top + 5 * m.size - 1;
        EXPECT_EQ(image.pixel(left, top), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(last, top), qRgb(0, 0, 0));
        EXPECT_EQ(image.pixel(left, bottom), qRgb(0, 0, 0));
        // 5 * 7 is one pixel past the 7-module finder pattern, inside its separator.
        EXPECT_EQ(image.pixel(left + 5 * 7, top), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(left - 1, top - 1), qRgb(255, 255, 255));
        // The image was filled red, so white at (0,0) shows the border was painted over the whole
        // rectangle, even where it is clipped.
        EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255)); // every pixel painted
        const std::string path = p("framed.png");
        ASSERT_TRUE(app::saveQrPng(image, QString::fromStdString(path), nullptr));
        EXPECT_EQ(decodePng(path), "centre");
    }
}

TEST_F(QrCodeTest, DigitsGiveASmallerSymbolThanLetters)
{
    // QR numeric mode packs three digits into ten bits, while lowercase letters need byte mode, so
    // the 60 digits fit a smaller version.
    const int digits = qrMatrix(std::string(60, '7')).size;
    const int letters = qrMatrix(std::string(60, 'q')).size;
    EXPECT_GT(digits, 0);
    EXPECT_LT(digits, letters);
    // A longer text needs a larger version; the same text the same symbol.
    EXPECT_LT(qrMatrix("short").size, qrMatrix(std::string(300, 'q')).size);
    // Two separate calls on the same text must give identical modules, so the encoding is
    // deterministic.
    EXPECT_EQ(qrMatrix("same").modules, qrMatrix("same").modules);
}

TEST_F(QrCodeTest, PairingTextKeepsEveryFieldInOrder)
{
    // Five fields joined by ';' with nothing escaped: an empty set of fields gives four
    // separators, and empty middle fields keep their places.
    EXPECT_EQ(pairingText({}), ";;;;");
    EXPECT_EQ(pairingText({"K", "+48600", "B", "10.0.0.2", "Dom"}), "K;+48600;B;10.0.0.2;Dom");
    EXPECT_EQ(pairingText({"K", "", "", "", "Dom"}), "K;;;;Dom");
    EXPECT_EQ(ipAddressText({192, 168, 0, 254}, "None"), "192.168.0.254");
    EXPECT_EQ(ipAddressText({0, 0, 0, 0}, "None"), "None");
}

TEST_F(QrCodeTest, CommandWritesTheObjectDataCode)
{
    auto q = [this](const char* n) { return "'" + p(n) + "'"; };
    ASSERT_EQ(run("new -o " + q("f.rpn")).exit, 0);
    ASSERT_EQ(run("set " + q("f.rpn") + " 'comm.tcp_key=TcpK3yTcpK3y0001' 'options.sim_number=+48600100200'"
                  " 'options.object_name=Sklep Łódź'").exit, 0) << run("get " + q("f.rpn") + " options").err;
    const CliRun r = run("qr " + q("f.rpn") + " -o " + q("code.png") + " --ip 192.168.1.20");
    ASSERT_EQ(r.exit, 0) << r.err;
    // Only a prefix of the key is searched, so no part of the key may be echoed on either stream.
    EXPECT_EQ(r.out.find("TcpK3y"), std::string::npos);
    EXPECT_EQ(r.err.find("TcpK3y"), std::string::npos);
    // The fields in order are key, SIM number, an empty third field, the --ip address and the
    // object name, whose non-ASCII letters arrive as single code-page bytes.
    EXPECT_EQ(decodePng(p("code.png")), "TcpK3yTcpK3y0001;+48600100200;;192.168.1.20;Sklep \xA3\xF3" "d\x9F");
}

TEST_F(QrCodeTest, CommandRefusesBadInputWithoutWriting)
{
    auto q = [this](const char* n) { return "'" + p(n) + "'"; };
    std::ofstream(p("bad.rpn")) << "not a configuration";
    ASSERT_EQ(run("new -o " + q("f.rpn")).exit, 0);
    // Exit 1 is given for an unreadable configuration or an output path that cannot be written.
    // Exit 2 is given for a missing -o or an invalid --ip, since 300 is over 255.
    EXPECT_EQ(run("qr " + q("bad.rpn") + " -o " + q("code.png")).exit, 1);
    EXPECT_EQ(run("qr " + q("f.rpn")).exit, 2);
    EXPECT_EQ(run("qr " + q("f.rpn") + " -o " + q("code.png") + " --ip 300.1.1.1").exit, 2);
    // None of the refused runs may leave the PNG behind; the last case writes into a directory
    // that does not exist.
    EXPECT_FALSE(std::filesystem::exists(p("code.png")));
    EXPECT_EQ(run("qr " + q("f.rpn") + " -o " + q("no-such-dir/code.png")).exit, 1);
}

} // namespace
} // namespace dm::test
