// The JSON import of a configuration fed with arbitrary bytes. A refused
// document must leave the base configuration as it was; an accepted one must
// export and import again to the same configuration.
#include "cli/ConfigJson.h"
#include "core/config/FactoryDefaults.h"
#include "core/config/Fields.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

const dm::Configuration& base()
{
    static const dm::Configuration c = [] {
        dm::Configuration cfg;
        dm::FactoryOptions o;
        o.randomBytes = [](std::span<uint8_t> b) { std::fill(b.begin(), b.end(), uint8_t{0x5A}); };
        dm::newConfiguration(cfg, o);
        return cfg;
    }();
    return c;
}

bool same(const dm::Configuration& a, const dm::Configuration& b)
{
    return a.records() == b.records() && a.boardId() == b.boardId()
        && a.panelVersions().soft == b.panelVersions().soft && a.panelVersions().hard == b.panelVersions().hard;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dm::Configuration c = base();
    const auto r = dm::configjson::importJson(
        QByteArrayView(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), c, dm::Lang::English);
    if (!r.ok()) {
        if (!same(c, base()))
            std::abort();
        return 0;
    }
    // A block given as hex ("screen_image", {"bytes": …}) may put invalid
    // UTF-8 into a text field: the export shows U+FFFD there (and validate
    // warns), so such a configuration does not come back byte for byte.
    const auto problems = dm::fields::validate(c.records());
    const auto badText = [](const dm::fields::Problem& p) {
        const auto f = dm::fields::findField(p.key).ref;
        return f && f->def->kind == dm::fields::Kind::Utf8Text;
    };
    if (std::ranges::any_of(problems, badText))
        return 0;
    const std::string json = dm::configjson::exportJson(c);
    dm::Configuration again = base();
    if (!dm::configjson::importJson(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())), again,
                                    dm::Lang::English)
             .ok()
        || !same(again, c))
        std::abort();
    return 0;
}
