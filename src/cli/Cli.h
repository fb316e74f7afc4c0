// Shared pieces of the dravalon command-line tool.
#pragma once

#include "core/config/ConfigFile.h"
#include "core/text/Texts.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>
#include <string_view>

namespace dm {
class Configuration;
}

namespace dm::cli {

// Exit codes: 0 success, 1 the operation failed (invalid file, refused by the
// panel, ...), 2 the command line was wrong.
enum Exit { ExitOk = 0, ExitFailed = 1, ExitUsage = 2 };

struct Context {
    QString configPath;       // settings file; empty = default location
    Lang lang = Lang::English;
    QStringList args;         // the command's own arguments
    // How to reach a panel (online commands).
    QString port;             // serial device or pseudo-terminal
    QString tcp;              // HOST[:PORT]: directly to the panel, with the login exchange
    QString relay;            // HOST[:PORT]: through the relay server
    int smsWaitSeconds = 10;  // relay: how long the panel gets to dial in
    QString key;              // TCP/IP key (16 characters)
    QString keySource;        // where the key came from, for messages (never the key itself)
    QString boardId;
    QString password;         // communication password; empty: the configured default
    bool json = false;
    int waitSeconds = 20;     // how long to wait for the panel to answer
    int loginTimeoutSeconds = 4; // network: connecting and each answer of the login
    int loginAttempts = 20;   // network: login attempts
    double timeScale = 1.0;   // the link's fixed pauses times this (tests)
};

// Text of a message key in the chosen language, with the key as a last resort.
std::string text(const Context& ctx, std::string_view key);

void printError(const std::string& message);

// The file scrambler's key and IV from the settings; their warnings printed.
FileCrypto loadCrypto(const Context& ctx);

// Splits the command's arguments into options it knows and positional ones.
// Unknown options are a usage error (reported here).
struct ParsedArgs {
    QStringList positional;
    QStringList flags;
    bool ok = true;
};
ParsedArgs parseArgs(const QStringList& args, const QStringList& knownFlags);

int cmdCheck(const Context& ctx);
int cmdDump(const Context& ctx);
int cmdResave(const Context& ctx);
int cmdNew(const Context& ctx);
int cmdXmodemSend(const Context& ctx);
int cmdInfo(const Context& ctx);
int cmdReadConfig(const Context& ctx);
int cmdWriteConfig(const Context& ctx);
int cmdStatus(const Context& ctx);
int cmdModules(const Context& ctx);
int cmdSetClock(const Context& ctx);
int cmdRestart(const Context& ctx);
int cmdTestSms(const Context& ctx);
int cmdOutputs(const Context& ctx);
int cmdRegisterIds(const Context& ctx);
int cmdXmodemRecv(const Context& ctx);
int cmdEvents(const Context& ctx);
int cmdEraseEvents(const Context& ctx);
int cmdDecodeEvents(const Context& ctx);
int cmdDiscover(const Context& ctx);
int cmdQr(const Context& ctx);
int cmdExport(const Context& ctx);
int cmdImport(const Context& ctx);
int cmdGet(const Context& ctx);
int cmdSet(const Context& ctx);
int cmdSchema(const Context& ctx);
int cmdDiff(const Context& ctx);
int cmdValidate(const Context& ctx);
int cmdLogic(const Context& ctx);
int cmdLogicCheck(const Context& ctx);
int cmdLogicRun(const Context& ctx);
int cmdLogicGenerate(const Context& ctx);
int cmdScreens(const Context& ctx);

// A configuration file loaded, or saved (atomically: all or nothing); false
// after saying why on standard error.
bool loadFile(const Context& ctx, const QString& path, Configuration& config);
bool saveFile(const Context& ctx, const QString& path, Configuration& config);
// A JSON document from a file or from standard input ("-"), bounded in size.
bool readDocument(const Context& ctx, const QString& path, QByteArray& out);
// Applies the JSON document at `source` to `config` (only the sections in
// `only`, when given), checks it and saves it to `out`; nothing is written
// on any error. Returns the exit code.
int importAndSave(const Context& ctx, Configuration& config, const QString& source, const QString& out,
                  std::span<const Sec> only = {});

// Reads the configuration of the panel the options name into `config`
// (records, board ID, versions); says on standard error why it could not.
bool readPanelConfiguration(const Context& ctx, Configuration& config);
// Prints the fields that differ from `before` to `after`, by label, key and
// both values (the touch panels' screens only when `screens`); returns how many.
std::size_t printChanges(const Context& ctx, const Configuration& before, const Configuration& after, bool json,
                         bool screens);
// The check before a configuration is written (file or panel): errors are
// named on standard error and stop it (false); warnings are only printed.
bool checkBeforeWrite(const Context& ctx, const Configuration& config, const std::string& what);

} // namespace dm::cli
