// The passwords and keys a configuration holds, on the command line: get,
// export, set, validate and schema show them only when asked, a redacted
// export leaves every one out, and a secret can be set from standard input.
#include "CliFixture.h"
#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

using namespace dm;
namespace fs = std::filesystem;

namespace {

struct SecretValue {
    const char* key;
    const char* value;  // as get --show-secrets prints it
    const char* marker; // what must not appear anywhere when hidden
};
// Distinct values, so a leak of any of them is found.
const SecretValue kSecrets[] = {
    {"comm.password", "Pw7x2Q", "Pw7x2Q"},
    {"comm.service_password", "Sv9k", "Sv9k"},
    {"comm.tcp_key", "TcpK3yTcpK3y0001", "TcpK3y"},
    {"options.sim_pin", "4821", "4821"},
    {"wifi.wpa_key", "WpaSecret-91", "WpaSecret"},
    {"smtp.password", "SmtpPass#77", "SmtpPass"},
    {"monitoring.apn_password", "ApnPw55", "ApnPw55"},
    // "MonKey0123456789" as the hex the block is shown in
    {"monitoring.key", "4d6f6e4b6579303132333435363738390000", "4d6f6e4b65793031"},
};

class ConfigSecretsCliTest : public test::CliFixture {
protected:
    std::string q(const char* name) const { return "'" + p(name) + "'"; }
    std::string read(const char* name) const
    {
        std::ifstream f(p(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
    // A configuration file holding every secret above (made with the library:
    // the command line is what is under test).
    void secretsFile(const char* name) const
    {
        Configuration c;
        newConfiguration(c);
        for (const SecretValue& s : kSecrets) {
            const auto f = fields::findField(s.key);
            ASSERT_TRUE(f.ref) << s.key;
            ASSERT_TRUE(f.ref->def->options & fields::Secret) << s.key;
            ASSERT_FALSE(fields::setValue(c.records(), *f.ref, std::string(s.value))) << s.key;
        }
        ASSERT_TRUE(saveConfigurationFile(c, p(name), FileCrypto::builtin()).ok());
    }
    static void expectNoSecret(const std::string& text, const char* where)
    {
        for (const SecretValue& s : kSecrets)
            EXPECT_EQ(text.find(s.marker), std::string::npos) << where << ": " << s.key;
    }
    static void expectEverySecret(const std::string& text, const char* where)
    {
        for (const SecretValue& s : kSecrets)
            EXPECT_NE(text.find(s.marker), std::string::npos) << where << ": " << s.key;
    }
};

std::set<std::string> secretKeysOf(const std::string& json)
{
    std::set<std::string> keys;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray::fromStdString(json))["secret_keys"].toArray())
        keys.insert(v.toString().toStdString());
    return keys;
}

} // namespace

TEST_F(ConfigSecretsCliTest, ExportKeepsSecretsInFilesAndLeavesThemOutOfStandardOutputAndRedactedDocuments)
{
    secretsFile("f.rpn");
    std::set<std::string> allKeys;
    for (const SecretValue& s : kSecrets)
        allKeys.insert(s.key);

    // A file keeps them, private.
    test::CliRun r = run("export " + q("f.rpn") + " -o " + q("full.json"));
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string full = read("full.json");
    expectEverySecret(full, "file");
    EXPECT_EQ(secretKeysOf(full), allKeys);
    EXPECT_EQ(fs::status(p("full.json")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // Standard output leaves them out unless asked, and says so.
    r = run("export " + q("f.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    expectNoSecret(r.out + r.err, "standard output");
    EXPECT_EQ(secretKeysOf(r.out), allKeys);
    EXPECT_TRUE(QJsonDocument::fromJson(QByteArray::fromStdString(r.out))["redacted"].toBool());
    EXPECT_NE(r.err.find("--show-secrets"), std::string::npos) << r.err;
    r = run("export " + q("f.rpn") + " --show-secrets");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, full);

    // --redact: into a file as well; the redacted file still imports.
    r = run("export " + q("f.rpn") + " --redact -o " + q("redacted.json"));
    ASSERT_EQ(r.exit, 0) << r.err;
    const std::string redacted = read("redacted.json");
    expectNoSecret(redacted, "redacted file");
    EXPECT_EQ(secretKeysOf(redacted), allKeys);
    EXPECT_EQ(run("export " + q("f.rpn") + " --redact --show-secrets").exit, 2);

    // Over a base with other secrets: the base's secrets stay, the rest comes from the document.
    ASSERT_EQ(run("new -o " + q("base.rpn")).exit, 0);
    ASSERT_EQ(run("set " + q("base.rpn") + " options.counter_reset_s=45 comm.password=111111 wifi.wpa_key=basekey1").exit, 0);
    r = run("import " + q("redacted.json") + " --base " + q("base.rpn") + " -o " + q("back.rpn"));
    ASSERT_EQ(r.exit, 0) << r.err;
    r = run("get " + q("back.rpn") + " comm.password wifi.wpa_key options.sim_pin options.counter_reset_s --show-secrets");
    ASSERT_EQ(r.exit, 0) << r.err;
    Configuration factory;
    newConfiguration(factory);
    const std::string factoryPin = fields::formatValue(*fields::findField("options.sim_pin").ref,
                                                       fields::getValue(factory.records(), *fields::findField("options.sim_pin").ref));
    EXPECT_EQ(r.out, "111111\nbasekey1\n" + factoryPin + "\n30\n");
    // The whole document over the same base gives the original file.
    ASSERT_EQ(run("import " + q("full.json") + " --base " + q("base.rpn") + " -o " + q("same.rpn")).exit, 0);
    EXPECT_EQ(read("same.rpn"), read("f.rpn"));
}

TEST_F(ConfigSecretsCliTest, GetMasksSecretsAndSetRefusesTheMask)
{
    secretsFile("f.rpn");
    test::CliRun r = run("get " + q("f.rpn") + " comm.password options.counter_reset_s");
    ASSERT_EQ(r.exit, 0) << r.err;
    EXPECT_EQ(r.out, "***\n30\n");
    EXPECT_NE(r.err.find("--show-secrets"), std::string::npos) << r.err;
    // Whole sections, as lines and as JSON.
    r = run("get " + q("f.rpn") + " comm options wifi smtp monitoring");
    ASSERT_EQ(r.exit, 0) << r.err;
    expectNoSecret(r.out + r.err, "lines");
    for (const SecretValue& s : kSecrets)
        EXPECT_NE(r.out.find(std::string(s.key) + "=***\n"), std::string::npos) << s.key;
    r = run("get " + q("f.rpn") + " comm options wifi smtp monitoring --json");
    ASSERT_EQ(r.exit, 0) << r.err;
    expectNoSecret(r.out + r.err, "json");
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    for (const SecretValue& s : kSecrets)
        EXPECT_EQ(o[QString::fromLatin1(s.key)].toString(), "***") << s.key;
    // Shown when asked; no note then.
    r = run("get " + q("f.rpn") + " comm options wifi smtp monitoring --show-secrets");
    ASSERT_EQ(r.exit, 0) << r.err;
    for (const SecretValue& s : kSecrets)
        EXPECT_NE(r.out.find(std::string(s.key) + "=" + s.value + "\n"), std::string::npos) << s.key;
    EXPECT_EQ(r.err, "");

    // The mask set back would replace the secret: refused, nothing written.
    const std::string before = read("f.rpn");
    r = run("set " + q("f.rpn") + " 'comm.password=***' 'inputs[1].name=Okno'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.err.find("comm.password: *** stands for a hidden password or key"), std::string::npos) << r.err;
    EXPECT_EQ(read("f.rpn"), before);
    // A text field that is no secret takes "***" as it stands.
    EXPECT_EQ(run("set " + q("f.rpn") + " 'inputs[1].name=***'").exit, 0);
}

TEST_F(ConfigSecretsCliTest, SetTakesAValueFromStandardInputAndNeverEchoesIt)
{
    secretsFile("f.rpn");
    const std::string before = read("f.rpn");
    struct Case {
        const char* what;
        std::string args;
        std::string input;
        int exit;
        const char* value;  // get --show-secrets after it, when it worked
        const char* error;  // in the errors, when it did not
    };
    const Case cases[] = {
        {"line end", "comm.password --value-stdin", "Nw4p9Z\n", 0, "Nw4p9Z", ""},
        {"CRLF", "wifi.wpa_key --value-stdin", "Kz8 mQ2 spaced\r\n", 0, "Kz8 mQ2 spaced", ""},
        {"no line end, with another field", "smtp.password --value-stdin 'inputs[1].name=Okno'", "Ab9#x", 0, "Ab9#x", ""},
        {"not in the code page", "wifi.wpa_key --value-stdin", "Zz9中文Qq\n", 1, nullptr, "wifi.wpa_key: the text \"***\" cannot"},
        {"too long", "comm.password --value-stdin", "Qw8Qw8Qw8\n", 1, nullptr, "comm.password: text of 9 bytes"},
        {"wrong PIN", "options.sim_pin --value-stdin", "98\n", 1, nullptr, "options.sim_pin: the PIN is exactly 4 digits"},
        {"huge input", "comm.password --value-stdin", std::string(100000, 'Q'), 1, nullptr, "too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::CliRun r = run("set " + q("f.rpn") + " " + c.args + " -o " + q("out.rpn"), {}, c.input);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        // Not on the terminal, whether it worked or not (values long enough
        // not to turn up by chance in the file's path).
        const std::string typed = c.input.substr(0, c.input.find_first_of("\r\n"));
        if (typed.size() >= 5)
            EXPECT_EQ((r.out + r.err).find(typed.substr(0, 8)), std::string::npos) << r.out << r.err;
        if (c.exit == 0) {
            const std::string key = c.args.substr(0, c.args.find(' '));
            EXPECT_EQ(run("get " + q("out.rpn") + " " + key + " --show-secrets").out, std::string(c.value) + "\n");
        } else {
            EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("Nothing was written."), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(p("out.rpn")));
        }
        fs::remove(p("out.rpn"));
    }
    // One KEY without "=" goes with --value-stdin, and only then.
    EXPECT_EQ(run("set " + q("f.rpn") + " comm.password", {}, "x\n").exit, 2);
    EXPECT_EQ(run("set " + q("f.rpn") + " 'comm.password=Nw4p9Z' --value-stdin", {}, "x\n").exit, 2);
    EXPECT_EQ(run("set " + q("f.rpn") + " comm.password wifi.wpa_key --value-stdin", {}, "x\n").exit, 2);
    EXPECT_EQ(read("f.rpn"), before);
}

TEST_F(ConfigSecretsCliTest, ValidateAndTheSchemaNameSecretsWithoutShowingThem)
{
    // A PIN of three digits: an error, named by its key only.
    Configuration c;
    newConfiguration(c);
    const auto pin = fields::findField("options.sim_pin").ref;
    ASSERT_FALSE(fields::setValue(c.records(), *pin, std::string("987")));
    ASSERT_TRUE(saveConfigurationFile(c, p("pin.rpn"), FileCrypto::builtin()).ok());
    for (const char* json : {"", " --json"}) {
        const test::CliRun r = run("validate " + q("pin.rpn") + json);
        EXPECT_EQ(r.exit, 1);
        EXPECT_NE(r.out.find("options.sim_pin"), std::string::npos) << r.out;
        EXPECT_EQ((r.out + r.err).find("987"), std::string::npos) << r.out << r.err;
    }

    const test::CliRun r = run("schema");
    ASSERT_EQ(r.exit, 0) << r.err;
    const QJsonObject schema = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    const QJsonObject defs = schema["$defs"].toObject();
    const QJsonObject sections = schema["properties"]["sections"]["properties"].toObject();
    // The schema of the field KEY (section.field, no repeated records on the way).
    const auto fieldSchema = [&](const std::string& key) {
        const auto dot = key.find('.');
        const QString ref = sections[QString::fromStdString(key.substr(0, dot))]["$ref"].toString();
        return defs[ref.section(QLatin1Char('/'), -1)]["properties"][QString::fromStdString(key.substr(dot + 1))].toObject();
    };
    for (const SecretValue& s : kSecrets) {
        const QJsonObject f = fieldSchema(s.key);
        ASSERT_FALSE(f.isEmpty()) << s.key;
        EXPECT_TRUE(f["writeOnly"].toBool()) << s.key;
        EXPECT_TRUE(f["x-secret"].toBool()) << s.key;
    }
    for (const char* plain : {"comm.remote_tcp_access", "wifi.ssid", "smtp.user", "monitoring.apn_user"}) {
        const QJsonObject f = fieldSchema(plain);
        ASSERT_FALSE(f.isEmpty()) << plain;
        EXPECT_FALSE(f.contains("writeOnly")) << plain;
        EXPECT_FALSE(f.contains("x-secret")) << plain;
    }
}
