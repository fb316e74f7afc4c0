// The lists the window shows before the configuration leaves it: what the
// rows say for the kinds of fields that need care, and when a list can be
// accepted.
#include "app/shell/UiText.h"
#include "app/shell/WriteChecks.h"

#include "core/config/FactoryDefaults.h"

#include "PageTestSupport.h"

#include <QTest>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

namespace {

fields::FieldRef fieldRef(const fields::FieldDef& def, std::string key)
{
    fields::FieldRef f;
    f.def = &def;
    f.key = std::move(key);
    return f;
}

} // namespace

class TestWriteChecks : public QObject {
    Q_OBJECT

private slots:
    void init() { setLanguage(Lang::Polish); }

    // A block nobody edits is counted, not dumped as hex; a secret never
    // shows; a long or multi-line text stays one readable line.
    void changeRowsForBlocksSecretsAndLongTexts()
    {
        WorkingRecords before;
        WorkingRecords after = before;
        auto block = after[Sec::DPG1];
        QVERIFY(block.size() > 30);
        block[1] ^= 1;
        block[2] ^= 1;
        block[30] ^= 0xFF;
        const auto changes = fields::diffRecords(before, after);
        QCOMPARE(changes.size(), std::size_t(1));
        QCOMPARE(changes.front().field.def->kind, fields::Kind::Reserved);

        static const fields::FieldDef password{"password", 0, fields::Kind::CpText, 8, 0, 0, 0, 8, 1,
                                               "", "", {}, fields::Secret};
        static const fields::FieldDef note{"note", 0, fields::Kind::Utf8Text, 250, 0, 0, 0, 250, 1, "", "", {}};
        std::vector<fields::FieldChange> all = changes;
        all.push_back({fieldRef(password, "comm.password"), std::string("1234"), std::string("5678")});
        all.push_back({fieldRef(note, "x.note"), std::string(), std::string("line one\nline two") + std::string(300, 'x')});

        const ReviewList r = changeReview(all);
        QCOMPARE(r.rows.size(), 3);
        QCOMPARE(r.rows[0].cells.value(1), QString());
        QCOMPARE(r.rows[0].cells.value(2), ui("DM_UI_BYTES_DIFFER") + QStringLiteral("3"));
        QCOMPARE(r.rows[0].key, QStringLiteral("dpg1.bytes"));
        QCOMPARE(r.rows[1].cells.mid(1), (QStringList{ui("DM_UI_HIDDEN"), ui("DM_UI_HIDDEN")}));
        for (const ReviewList::Row& row : r.rows)
            for (const QString& cell : row.cells)
                QVERIFY2(!cell.contains(QStringLiteral("1234")) && !cell.contains(QStringLiteral("5678")), qPrintable(cell));
        const QString text = r.rows[2].cells.value(2);
        QVERIFY(!text.contains(QLatin1Char('\n')));
        QVERIFY(text.startsWith(QStringLiteral("\"line one line two")));
        QVERIFY(text.size() <= 201);
        QVERIFY(!r.acceptText.isEmpty());

        // Nothing changed: said, and the write may still go.
        const ReviewList none = changeReview({});
        QCOMPARE(none.text, ui("DM_UI_CHANGES_NONE"));
        QVERIFY(!none.acceptText.isEmpty());
    }

    // Errors come first and cannot be accepted; warnings alone can.
    void problemListsOrderAndAcceptance()
    {
        using Severity = fields::Problem::Severity;
        const fields::Problem warning{Severity::Warning, "outputs[2].name", "DM_P_UTF8", {}};
        const fields::Problem error{Severity::Error, "zones[1].entry_time_s", "DM_P_RANGE", {"700", "0", "600"}};
        const ReviewList both = problemReview({warning, error});
        QCOMPARE(both.rows.size(), 2);
        QCOMPARE(both.rows[0].mark, ReviewList::Mark::Error);
        QCOMPARE(both.rows[0].cells.value(2), QStringLiteral("wartość 700 poza zakresem 0–600"));
        QCOMPARE(both.rows[1].mark, ReviewList::Mark::Warning);
        QVERIFY(both.acceptText.isEmpty());
        QCOMPARE(both.text, ui("DM_UI_CHECK_ERRORS"));
        const ReviewList warnings = problemReview({warning});
        QVERIFY(!warnings.acceptText.isEmpty());

        // An error stops even when the list was "accepted"; a clean
        // configuration asks nothing.
        Configuration config;
        newConfiguration(config, {});
        int asked = 0;
        const auto ask = [&](const ReviewList&) { ++asked; return true; };
        QVERIFY(checkRecords(config.records(), ask));
        QCOMPARE(asked, 0);
        const fields::FieldRef entry = field("zones[1].entry_time_s");
        auto zones = config.records()[Sec::STREFY];
        zones[entry.offset] = 700 & 0xFF;
        zones[entry.offset + 1] = 700 >> 8;
        QVERIFY(!checkRecords(config.records(), ask));
        QCOMPARE(asked, 1);
    }
};

QTEST_MAIN(TestWriteChecks)
#include "tst_writechecks.moc"
