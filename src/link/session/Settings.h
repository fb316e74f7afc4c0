// Program settings in "config.ini" (INI format). The file lies beside the
// executables when that folder is writable, else in the user's configuration
// folder ($XDG_CONFIG_HOME/DravalonManager/). See docs/settings.md.
#pragma once

#include "core/config/ConfigFile.h"
#include "core/config/FactoryDefaults.h"

#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

namespace dm {

class Settings {
public:
    // The default location described above.
    static QString defaultPath();

    explicit Settings(const QString& path = defaultPath());

    QString path() const { return settings_->fileName(); }
    QSettings& raw() { return *settings_; }

    // [Crypto] FileKey / FileIV. A missing or malformed value gives the
    // built-in one; the problem is added to warnings().
    FileCrypto fileCrypto();
    // [Crypto] LinkIV: the IV of the network link's scrambler. The panel's
    // firmware uses the same value; changing it breaks every network link.
    VmpcIv linkIv();
    // [Crypto] AnswerIV: the IV of the login answer's first encryption; the
    // relay server and the panels use the same value.
    VmpcIv answerIv();
    // What a new configuration holds: [Defaults] CommPassword, ServicePassword,
    // WpaKey and NtpHost (the factory values when missing; a value that does not
    // fit its field is reported in warnings() and the factory value used), and a
    // TCP/IP key drawn from the system's cryptographic generator.
    FactoryOptions factoryOptions(Lang lang);

    const QStringList& warnings() const { return warnings_; }

private:
    std::unique_ptr<QSettings> settings_;
    QStringList warnings_;
};

// Finds data/lang/strings.tsv (below $DRAVALON_DATA, then below the
// executable's folder's data/, then in the source tree), loads it and
// installs it for tr(). The first file found is the one used: when it is
// damaged its problems come back and the built-in texts stay in force.
struct LanguageTableLoad {
    QString path;         // the file found; empty when there was none
    QStringList problems; // "path:line: message"
    bool installed = false;
};
LanguageTableLoad loadLanguageTable();

// Parses 16 hex digits into 8 bytes, none of them zero.
bool parseVmpcIv(const QString& text, VmpcIv& iv);
// The first 16 characters of a text of at least 16 printable ASCII characters.
bool parseVmpcKey(const QString& text, VmpcKey& key);
QString vmpcIvText(const VmpcIv& iv);

} // namespace dm
