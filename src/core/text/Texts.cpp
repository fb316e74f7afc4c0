/*
 * Looks up texts by key. The installed language table, swapped and read under a mutex, is
 * consulted first; then the sorted built-in tables are binary-searched.
 */
#include "core/text/Texts.h"

#include "core/text/Localisation.h"

#include <algorithm>
#include <mutex>

namespace dm {

const BuiltinText* findBuiltin(BuiltinTable table, std::string_view key)
{
    // This is a binary search on the key projection, so the table must be sorted by key.
    const auto it = std::ranges::lower_bound(table, key, {}, &BuiltinText::key);
    return it != table.end() && it->key == key ? &*it : nullptr;
}

std::string_view builtinText(std::string_view key, Lang lang)
{
    const BuiltinText* e = findBuiltin(coreTexts(), key);
    return e ? e->text(lang) : std::string_view();
}

namespace {

// A function-local static is created on first use, so lookups also work from other static
// initialisers.
std::mutex& tableMutex()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<const LanguageTable>& tableSlot()
{
    static std::shared_ptr<const LanguageTable> t;
    return t;
}

} // namespace

void installLanguageTable(std::shared_ptr<const LanguageTable> table)
{
    const std::lock_guard lock(tableMutex());
    tableSlot() = std::move(table);
}

// Returns a copy of the pointer, so a table that is replaced meanwhile stays alive for the caller.
std::shared_ptr<const LanguageTable> installedLanguageTable()
{
    const std::lock_guard lock(tableMutex());
    return tableSlot();
}

std::string tr(std::string_view key, Lang lang, BuiltinTable more)
{
    if (const auto table = installedLanguageTable()) {
        // A text found in the installed table takes precedence over the built-ins.
        if (const auto text = table->text(key, lang))
            return std::string(*text);
    }
    const BuiltinText* e = findBuiltin(coreTexts(), key);
    if (!e)
        e = findBuiltin(more, key);
    return e ? std::string(e->text(lang)) : std::string();
}

std::string trFallback(std::string_view key, Lang lang, BuiltinTable more)
{
    std::string text = tr(key, lang, more);
    // Polish itself is never retried.
    if (text.empty() && lang != Lang::Polish)
        text = tr(key, Lang::Polish, more);
    return text;
}

} // namespace dm
