// A whole configuration as a JSON document, through the field tables:
//
//   {"format": "dravalon-configuration", "version": 1,
//    "panel": {"software": 26, "hardware": 10}, "board_id": "...",
//    "sections": {"inputs": [{"name": "...", "violation": {...}}, ...],
//                 "options": {...}, "dpg1": {"bytes": "hex"}, ...,
//                 "touch_screens": [{"widgets": [...]}, ...]}}
//
// Repeated records are arrays in number order, single records objects; every
// field stands under its key with a readable value (integers, booleans, enum
// value ids, texts); reserved blocks and sections not described yet are
// lower-case hex. The document holds everything a configuration file holds
// (the touch panels' screens as the section touch_screens), so export,
// import and save give back the same file byte for byte.
//
// Older documents still import: their "screen_image" (the screens as one
// hex block, applied before the sections) and their {"bytes": "hex"} for a
// section described field by field since.
//
// The board ID is a text of up to 16 characters U+0000..U+00FF, one per byte
// (trailing zero bytes left out), so any 16 bytes survive.
//
// Secrets (passwords, keys, the PIN: fields marked Secret) are named in the
// top-level list "secret_keys" ("comm.password", ...). A redacted document
// leaves their values out of the sections and says "redacted": true; its
// import keeps the secrets the base holds. A float that is not a finite
// number (a damaged image) stands as the text "0x" + its 8 hex digits, so
// its bytes come back too.
#pragma once

#include "core/config/Configuration.h"
#include "core/config/Fields.h"
#include "core/text/Texts.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace dm::configjson {

inline constexpr const char* kFormat = "dravalon-configuration";
inline constexpr int kVersion = 1;
// The largest document an import reads; a full export is about 250 kB.
inline constexpr std::size_t kMaxDocumentSize = 16u << 20;
// Errors collected before the rest are only counted.
inline constexpr std::size_t kMaxErrors = 100;

// The configuration as an indented JSON document (UTF-8, fields in table
// order), ending with a line feed; `redact`: without the secrets' values.
std::string exportJson(const Configuration& config, bool redact = false);
// A document of the listed sections only: "format", "version" and
// "sections" (none of them holds a secret). `onlyRecord` (1-based): of
// repeated records only that one, those before it as {}, which an import
// leaves as they are.
std::string exportSectionsJson(const Configuration& config, std::span<const Sec> only, int onlyRecord = 0);

// The keys of the secret fields, in table order.
std::vector<std::string> secretKeys();

struct ImportResult {
    // "KEY: reason", in document order; at most kMaxErrors.
    std::vector<std::string> errors;
    std::size_t moreErrors = 0; // errors beyond those listed
    bool ok() const { return errors.empty(); }
};

// Applies every key of the document to `config` (the base: factory defaults
// or a loaded file). Refuses unknown keys, values of the wrong JSON kind and
// values the field cannot hold, naming each by its key; on any error
// `config` is left as it was.
ImportResult importJson(QByteArrayView json, Configuration& config, Lang lang);
// The same for a document of some sections only (the screens): other
// sections and the top-level keys beside "sections" are refused by name
// ("screen_image" is taken with touch_screens).
ImportResult importJson(QByteArrayView json, Configuration& config, Lang lang, std::span<const Sec> only);

// A JSON Schema (draft 2020-12) of the document, made from the tables.
QJsonObject schema();

// One field's value as it stands in the document (enums by value id when an
// item names the raw value).
QJsonValue jsonValue(const fields::FieldRef& field, const fields::Value& value);

} // namespace dm::configjson
