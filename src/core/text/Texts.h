// Texts by key. Every text is written once, in data/lang/strings.tsv; the
// build turns that file into the built-in tables (core's part here, the
// window's part in the app), and a language file loaded at start-up
// (Localisation.h) overrides them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dm {

enum class Lang { Polish = 1, English = 2, Slovak = 3 };

// One built-in text: the wording of a key in each language (empty: none in
// that language).
struct BuiltinText {
    std::string_view key;
    std::string_view pl;
    std::string_view en;
    std::string_view sk;

    constexpr std::string_view text(Lang lang) const
    {
        return lang == Lang::Polish ? pl : lang == Lang::English ? en : sk;
    }
};

// A built-in table: sorted by key, each key once.
using BuiltinTable = std::span<const BuiltinText>;

// The entry of `key` in `table`, or null (binary search).
const BuiltinText* findBuiltin(BuiltinTable table, std::string_view key);

// Core's built-in texts: the language file up to its window part (generated).
BuiltinTable coreTexts();

// Core's built-in text of `key` in `lang`; empty for an unknown key.
std::string_view builtinText(std::string_view key, Lang lang);

// The text of a key in `lang`: from the installed language table
// (Localisation.h) when it holds the key, empty when it holds no text in that
// language; else the built-in text of core, then of `more` (a front end's own
// table); empty when none has the key.
std::string tr(std::string_view key, Lang lang, BuiltinTable more = {});
// As tr(), but an empty text is replaced by the Polish (default) one.
std::string trFallback(std::string_view key, Lang lang, BuiltinTable more = {});

} // namespace dm
