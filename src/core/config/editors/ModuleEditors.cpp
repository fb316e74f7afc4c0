/*
 * Links the module and keyfob pages to their records through RecordAccess keys. A module slot
 * shows its address and tamper zone from its record and its input and output ranges from DEV, and
 * only the tamper zone is stored, only for slots that have one. The keyfob functions build keys
 * from the set's prefix and the button letter, then read or write each button's function, zones,
 * number flag and two SMS texts, followed by the set-wide recipients and the extras: the buzzer
 * for Wireless, the PUSH flags for Lin. The stores gather the problems of every accessor into one
 * list.
 */
#include "core/config/editors/ModuleEditors.h"

#include "core/config/editors/RecordAccess.h"

#include <algorithm>

namespace dm::editors {

namespace {

// Index 0 is button a; keyfobKey only uses entries below the set's button count.
constexpr std::string_view kButtonKeys[kMaxKeyfobButtons] = {"button_a", "button_b", "button_c", "button_d",
                                                             "button_e"};
constexpr std::string_view kPushKeys[4] = {"push_a", "push_b", "push_c", "push_d"};

// Rq4 and Lin keep two zone flags per button; Wireless keeps one zone value instead.
bool zoneBits(KeyfobSet set) { return set != KeyfobSet::Wireless; }

// A text the page shows as it is held stays; a new one is cut to fit.
void setSms(RecordAccess& a, WorkingRecords& r, std::string_view field, const std::string& text)
{
    // An unchanged text is skipped so held bytes are not encoded again; a new one goes through
    // fitCodePage to the field's max.
    if (a.text(r, field) == text)
        return;
    a.set(r, field, fitCodePage(text, static_cast<std::size_t>(a.ref(field).def->max)));
}

} // namespace

// ---------------------------------------------------------------- module

std::string moduleKey(int slot, std::string_view field) { return fields::itemKey("modules", slot + 1, field); }

ModuleState showModule(const WorkingRecords& r, int slot)
{
    ModuleState s;
    // A slot outside 0..kSlots-1 gives a default state.
    if (slot < 0 || slot >= modules::kSlots)
        return s;
    const RecordAccess a(moduleKey(slot, ""));
    s.address = a.number(r, "address");
    s.tamperZone = a.number(r, "tamper_zone");
    // The ranges come from the DEV record's bytes for this slot, not from the module's own fields.
    s.inputs = modules::range(r[Sec::DEV], slot, RangeKind::Inputs);
    s.outputs = modules::range(r[Sec::DEV], slot, RangeKind::Outputs);
    return s;
}

std::vector<fields::Problem> storeModule(const ModuleState& s, WorkingRecords& r, int slot)
{
    // Nothing is written, and no problem is returned, for a slot out of range or without a tamper
    // zone.
    if (slot < 0 || slot >= modules::kSlots || !modules::hasTamperZone(slot))
        return {};
    RecordAccess a(moduleKey(slot, ""));
    a.set(r, "tamper_zone", s.tamperZone);
    return a.takeProblems();
}

// ---------------------------------------------------------------- keyfobs

int keyfobButtons(KeyfobSet set) { return set == KeyfobSet::Wireless ? 5 : 4; }

std::string keyfobPrefix(KeyfobSet set)
{
    switch (set) {
    case KeyfobSet::Rq4: return "rq4";
    case KeyfobSet::Wireless: return "wireless";
    case KeyfobSet::Lin: break;
    }
    // Lin, and any value the switch does not list, uses the block's prefix under texts.
    return "texts.lin_keyfobs";
}

std::string keyfobKey(KeyfobSet set, int button, std::string_view field)
{
    std::string key = keyfobPrefix(set) + ".";
    // A button outside 0..count-1 gives the set's own key: (Wireless, -1, "buzzer") gives
    // "wireless.buzzer", (Rq4, 1, "function") gives "rq4.button_b.function", and (Rq4, 4,
    // "function") gives "rq4.function".
    if (button >= 0 && button < keyfobButtons(set))
        key += std::string(kButtonKeys[button]) + ".";
    return key + std::string(field);
}

KeyfobsState showKeyfobs(const WorkingRecords& r, KeyfobSet set)
{
    KeyfobsState s;
    for (int b = 0; b < keyfobButtons(set); ++b) {
        // An empty field gives the button's prefix, such as "rq4.button_a.", as the accessor's
        // base.
        const RecordAccess a(keyfobKey(set, b, ""));
        KeyfobButtonState& k = s.buttons[static_cast<std::size_t>(b)];
        k.function = a.number(r, "function");
        if (zoneBits(set)) {
            k.zone1 = a.flag(r, "zone_1");
            k.zone2 = a.flag(r, "zone_2");
        } else {
            k.zone = a.number(r, "zone");
        }
        k.addNumber = a.number(r, "add_keyfob_number");
        k.sms1 = a.text(r, "sms_1");
        k.sms2 = a.text(r, "sms_2");
    }
    const RecordAccess a(keyfobKey(set, -1, ""));
    s.smsTo = a.number(r, "sms_to");
    s.emailTo = a.number(r, "email_to");
    if (set == KeyfobSet::Wireless)
        s.buzzer = a.flag(r, "buzzer");
    if (set == KeyfobSet::Lin)
        for (int b = 0; b < 4; ++b)
            s.buttons[static_cast<std::size_t>(b)].push = a.number(r, kPushKeys[b]);
    return s;
}

std::vector<fields::Problem> storeKeyfobs(const KeyfobsState& s, WorkingRecords& r, KeyfobSet set)
{
    std::vector<fields::Problem> problems;
    // Moves an accessor's problems into the single list; it is called after each button and after
    // the set's fields so none is lost.
    auto take = [&](RecordAccess& a) {
        for (fields::Problem& p : a.takeProblems())
            problems.push_back(std::move(p));
    };
    for (int b = 0; b < keyfobButtons(set); ++b) {
        RecordAccess a(keyfobKey(set, b, ""));
        const KeyfobButtonState& k = s.buttons[static_cast<std::size_t>(b)];
        a.set(r, "function", k.function);
        if (zoneBits(set)) {
            a.set(r, "zone_1", k.zone1);
            a.set(r, "zone_2", k.zone2);
        } else {
            a.set(r, "zone", k.zone);
        }
        a.set(r, "add_keyfob_number", k.addNumber);
        setSms(a, r, "sms_1", k.sms1);
        setSms(a, r, "sms_2", k.sms2);
        take(a);
    }
    RecordAccess a(keyfobKey(set, -1, ""));
    a.set(r, "sms_to", s.smsTo);
    a.set(r, "email_to", s.emailTo);
    if (set == KeyfobSet::Wireless)
        a.set(r, "buzzer", s.buzzer);
    if (set == KeyfobSet::Lin)
        for (int b = 0; b < 4; ++b)
            a.set(r, kPushKeys[b], s.buttons[static_cast<std::size_t>(b)].push);
    take(a);
    return problems;
}

std::string phoneBookName(const WorkingRecords& r, int k)
{
    // An empty field yields the entry's prefix, so "name" is read under phone-book entry k.
    return RecordAccess(fields::itemKey("texts.phone_book", k, "")).text(r, "name");
}

} // namespace dm::editors
