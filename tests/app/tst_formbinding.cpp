// The binding of form widgets to a page's state: what it commits, and what
// it must not (filling, setting up from the tables).
#include "app/widgets/FormBinding.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace dm::app;

namespace {

// The page values the binding reads when filling and writes on user changes, reached through the
// reference-returning lambdas below.
struct State {
    bool flag = false;
    int64_t number = 0;
    std::string text;
    int64_t mask = 0;
    int64_t choice = 0;
};

// Each call to the commit callback, kept with its key and merge argument; the defaulted == lets
// QCOMPARE compare whole vectors of them.
struct Commit {
    std::string key;
    QString merge;
    bool operator==(const Commit&) const = default;
};

} // namespace

class TestFormBinding : public QObject {
    Q_OBJECT
private slots:
    void fillAndSetUpCommitNothingUserChangesCommitTheirField();
    void radiosCheckNoneForAnUnknownValue();
};

void TestFormBinding::fillAndSetUpCommitNothingUserChangesCommitTheirField()
{
    QWidget owner;
    State s{true, 5, "host", 0b101, 0};
    std::vector<Commit> commits;
    // The second argument turns a field name into the widget's object name and commit key,
    // "summer_time" becoming "options.summer_time"; the third receives every commit.
    FormBinding form(&owner, [](std::string_view f) { return "options." + std::string(f); },
                     [&](const std::string& k, const QString& m) { commits.push_back({k, m}); });
    QCheckBox* check = form.check("summer_time", [&]() -> bool& { return s.flag; });
    QSpinBox* spin = form.spin("gmt_offset_h", [&]() -> int64_t& { return s.number; });
    QLineEdit* line = form.line("object_name", [&]() -> std::string& { return s.text; });
    // Three checkboxes bound to bits 0 to 2 of s.mask, under the same field name as the flag.
    const auto bits = form.bitChecks("summer_time", 0, 2, [&]() -> int64_t& { return s.mask; }, QStringLiteral("bit"),
                                     [](int b) { return QString::number(b); });
    QCOMPARE(check->objectName(), QStringLiteral("options.summer_time"));
    // Retranslating and filling, in either order, must commit nothing: only user changes do.
    form.retranslate();
    form.fill();
    form.retranslate();
    QVERIFY(commits.empty());
    QVERIFY(check->isChecked());
    QCOMPARE(spin->value(), 5);
    QCOMPARE(line->text(), QStringLiteral("host"));
    // A mask of 0b101 shows bits 0 and 2 checked and bit 1 clear.
    QVERIFY(bits[0]->isChecked() && !bits[1]->isChecked() && bits[2]->isChecked());

    // Each change writes its state field at once. The check box commits with an empty merge; the
    // typed character commits with its own key as the merge; the bit box commits under
    // "options.summer_time". Setting bit 1 gives 0b101 | 0b010 = 0b111.
    check->setChecked(false);
    QTest::keyClicks(line, QStringLiteral("s"));
    bits[1]->setChecked(true);
    QCOMPARE(s.flag, false);
    QCOMPARE(s.text, std::string("hosts"));
    QCOMPARE(s.mask, 0b111); // the other bits as they were
    const std::vector<Commit> expected{{"options.summer_time", {}},
                                       {"options.object_name", QStringLiteral("options.object_name")},
                                       {"options.summer_time", {}}};
    QCOMPARE(commits, expected);
}

void TestFormBinding::radiosCheckNoneForAnUnknownValue()
{
    QWidget owner;
    auto* grid = new QGridLayout(&owner);
    int64_t value = 7;
    std::vector<std::string> keys;
    // No name mapping is given, and only the commit keys are kept.
    FormBinding form(&owner, {}, [&](const std::string& k, const QString&) { keys.push_back(k); });
    // The getter and setter take the place of a reference; "t" prefixes the buttons' object names,
    // t_0, t_1 and so on. The starting 7 matches no button, so after fill none is checked.
    QButtonGroup* group = form.radios("test.type", FormBinding::itemChoices("test.type"), [&] { return value; },
                                      [&](int64_t v) { value = v; }, QStringLiteral("t"), grid);
    form.retranslate();
    form.fill();
    QVERIFY(group->buttons().size() > 1);
    QVERIFY(!group->checkedButton());
    QAbstractButton* second = owner.findChild<QRadioButton*>(QStringLiteral("t_1"));
    QVERIFY(second);
    // Clicking t_1 sets the value to 1 and commits exactly once, under "test.type".
    second->click();
    QCOMPARE(value, 1);
    QCOMPARE(keys, std::vector<std::string>{"test.type"});
}

QTEST_MAIN(TestFormBinding)
#include "tst_formbinding.moc"
