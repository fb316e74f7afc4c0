/*
 * Reads the program's INI settings and turns them into checked values: the file and link
 * encryption keys and IVs, the factory defaults for passwords, the WPA key and the NTP host, and
 * the language table. Each getter starts from a built-in value and takes a setting only when it
 * passes its check. A setting that fails adds a line to warnings_ and leaves the built-in value in
 * place. defaultPath picks where the INI file lives, and loadLanguageTable installs the first
 * language file found.
 */
#include "link/session/Settings.h"

#include "core/text/Localisation.h"
#include "core/protocol/Login.h"
#include "core/protocol/Xmodem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace dm {

// The INI file sits beside the executable when that directory exists and is writable. Otherwise it
// goes under XDG_CONFIG_HOME, or under ~/.config when that variable is empty. Without a
// QCoreApplication instance the executable's directory is skipped.
QString Settings::defaultPath()
{
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!exeDir.isEmpty()) {
        const QFileInfo dir(exeDir);
        if (dir.isDir() && dir.isWritable())
            return QDir(exeDir).filePath(QStringLiteral("config.ini"));
    }
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty())
        base = QDir::home().filePath(QStringLiteral(".config"));
    return QDir(base).filePath(QStringLiteral("DravalonManager/config.ini"));
}

Settings::Settings(const QString& path)
    : settings_(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

LanguageTableLoad loadLanguageTable()
{
    const QString exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    LanguageTableLoad r;
    // Candidates are tried in the order languageFileCandidates gives them. Only the first regular
    // file is used: the break below ends the loop even when that file yields no table, so its
    // problems are reported and later candidates are never tried.
    for (const auto& candidate :
         languageFileCandidates(qgetenv("DRAVALON_DATA").toStdString(), QFile::encodeName(exeDir).toStdString())) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(candidate, ec))
            continue;
        r.path = QFile::decodeName(candidate.c_str());
        const LanguageFileResult loaded = loadLanguageFile(candidate);
        for (const auto& p : loaded.problems) {
            // Concatenated, not .arg(): a path or message may hold "%1".
            const QString where = p.line > 0 ? r.path + QLatin1Char(':') + QString::number(p.line) : r.path;
            r.problems << where + QStringLiteral(": ") + QString::fromStdString(p.message);
        }
        if (loaded.table) {
            installLanguageTable(loaded.table);
            r.installed = true;
        }
        break;
    }
    return r;
}

// Only the first 16 characters become key bytes, so longer text is accepted and the rest is
// ignored. Each character must lie in 0x21..0x7E, so a blank fails.
bool parseVmpcKey(const QString& text, VmpcKey& key)
{
    if (text.size() < 16)
        return false;
    for (int i = 0; i < 16; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
        key[static_cast<std::size_t>(i)] = static_cast<uint8_t>(c.unicode());
    }
    return true;
}

bool parseVmpcIv(const QString& text, VmpcIv& iv)
{
    const QByteArray raw = QByteArray::fromHex(text.toLatin1());
    // A round-trip check: the text must be 16 characters, decode to 8 bytes and re-encode to the
    // same hex regardless of case. Characters that fromHex skips, such as a blank, make the
    // decoded length or the re-encoded hex differ, so the text fails.
    if (text.size() != 16 || raw.size() != 8 || raw.toHex().compare(text.toLatin1().toLower()) != 0)
        return false;
    for (int i = 0; i < 8; ++i) {
        // A zero byte fails only after the earlier bytes were already written to iv, so callers
        // must restore their value on failure.
        if (raw[i] == 0)
            return false;
        iv[static_cast<std::size_t>(i)] = static_cast<uint8_t>(raw[i]);
    }
    return true;
}

QString vmpcIvText(const VmpcIv& iv)
{
    // Gives 16 lower-case hex digits, the form parseVmpcIv accepts back.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(iv.data()), 8).toHex());
}

FileCrypto Settings::fileCrypto()
{
    FileCrypto c = FileCrypto::builtin();
    const QString key = settings_->value(QStringLiteral("Crypto/FileKey")).toString();
    // An empty or missing setting keeps the built-in key. The key and the IV are checked
    // separately, so a bad key does not discard a good IV.
    if (!key.isEmpty() && !parseVmpcKey(key, c.key)) {
        // parseVmpcKey may have written some bytes before failing, so the whole built-in key is
        // restored.
        c.key = FileCrypto::builtin().key;
        warnings_ << QStringLiteral("[Crypto] FileKey needs at least 16 printable ASCII characters; using the built-in key");
    }
    const QString iv = settings_->value(QStringLiteral("Crypto/FileIV")).toString();
    if (!iv.isEmpty() && !parseVmpcIv(iv, c.iv)) {
        // The same restore for the IV, which a zero byte can leave partly overwritten.
        c.iv = FileCrypto::builtin().iv;
        warnings_ << QStringLiteral("[Crypto] FileIV must be 16 hex digits with no zero byte; using the built-in IV");
    }
    return c;
}

} // namespace dm

namespace dm {

VmpcIv Settings::linkIv()
{
    VmpcIv iv = builtinLinkIv();
    const QString text = settings_->value(QStringLiteral("Crypto/LinkIV")).toString();
    if (!text.isEmpty() && !parseVmpcIv(text, iv)) {
        iv = builtinLinkIv();
        warnings_ << QStringLiteral("[Crypto] LinkIV must be 16 hex digits with no zero byte; using the built-in IV");
    }
    return iv;
}

} // namespace dm

namespace dm {

VmpcIv Settings::answerIv()
{
    VmpcIv iv = builtinAnswerIv();
    const QString text = settings_->value(QStringLiteral("Crypto/AnswerIV")).toString();
    if (!text.isEmpty() && !parseVmpcIv(text, iv)) {
        iv = builtinAnswerIv();
        warnings_ << QStringLiteral("[Crypto] AnswerIV must be 16 hex digits with no zero byte; using the built-in IV");
    }
    return iv;
}

} // namespace dm


namespace dm {

namespace {

// Printable ASCII without blanks, 1..maxLength characters: what the panel's
// fields and editors take for passwords, keys and host names.
bool fitsField(const QString& v, qsizetype minLength, qsizetype maxLength)
{
    if (v.size() < minLength || v.size() > maxLength)
        return false;
    for (const QChar c : v)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

FactoryOptions Settings::factoryOptions(Lang lang)
{
    FactoryOptions o;
    o.lang = lang;
    struct Item {
        const char* key;
        std::string* target;
        qsizetype minLength, maxLength;
        const char* rule;
    };
    const Item items[] = {
        {"Defaults/CommPassword", &o.commPassword, 1, 6, "1 to 6"},
        {"Defaults/ServicePassword", &o.servicePassword, 1, 4, "1 to 4"},
        // WPA takes at least 8 characters; the panel's field at most 32.
        {"Defaults/WpaKey", &o.wpaKey, 8, 32, "8 to 32"},
        {"Defaults/NtpHost", &o.ntpHost, 1, 62, "1 to 62"},
    };
    // Only keys present in the file are checked. A missing key leaves FactoryOptions' own default.
    for (const Item& it : items) {
        const QString key = QString::fromLatin1(it.key);
        if (!settings_->contains(key))
            continue;
        const QString v = settings_->value(key).toString();
        if (fitsField(v, it.minLength, it.maxLength)) {
            *it.target = v.toStdString();
        } else {
            QString name = key;
            // "Defaults/WpaKey" becomes "[Defaults] WpaKey", the section-and-key form of the INI
            // file.
            name.replace(QLatin1Char('/'), QLatin1String("] ")).prepend(QLatin1Char('['));
            warnings_ << name + QStringLiteral(" must be ") + QLatin1String(it.rule)
                             + QStringLiteral(" printable ASCII characters without blanks; using the factory value");
        }
    }
    // Each output byte is the low 8 bits of a separate 32-bit value from the system generator.
    o.randomBytes = [](std::span<uint8_t> out) {
        for (auto& b : out)
            b = static_cast<uint8_t>(QRandomGenerator::system()->generate());
    };
    return o;
}

} // namespace dm
