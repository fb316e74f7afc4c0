// The communication pages driven through their widgets: what an edit writes
// into the records, undo through the window's editing hub and the page
// showing the records again.
#include "app/pages/CommPages.h"
#include "app/shell/ConfigEditing.h"
#include "app/shell/MainWindow.h"

#include "core/config/Fields.h"

#include "PageTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace dm;
using namespace dm::app;
using namespace dm::testing;

// Each slot builds its own window, so edits and undo history never carry from one slot into the
// next; initTestCase must run first, because it writes the operator list the GSM page reads.
class TestCommPages : public QObject {
    Q_OBJECT

private:
    // The slots share this folder: it holds smscenter.txt and is handed to every window, and it
    // lives as long as the test object.
    QTemporaryDir dir_;

    std::unique_ptr<MainWindow> makeWindow() { return makePageWindow(dir_, {.active = true}); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The operator list the SMS-centre box offers comes from the data folder.
        QFile f(dir_.filePath(QStringLiteral("smscenter.txt")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Each line is a name and a number closed by '#'; the third has no number, so the GSM test
        // expects three operators with index 2 leaving the number to be typed.
        f.write("Alfa#+48601000310#\nBeta#+48501200777#\nInny operator#\n");
        f.close();
        // The variable is set here, after the file is complete and before any slot opens a window,
        // so every page sees the same data folder.
        qputenv("DRAVALON_DATA", QFile::encodeName(dir_.path()));
    }

    void accessSecretsAreMaskedAndTheKeyIsGenerated()
    {
        auto w = makeWindow();
        auto* page = openPage<AccessPage>(*w, "comm.access");
        QVERIFY(page);
        ConfigEditing& e = w->editing();

        auto* password = child<QLineEdit>(page, "comm.password");
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        // The toggle is an action found by object name on the line edit itself; triggering it
        // twice must bring the mask back.
        QAction* reveal = password->findChild<QAction*>(QStringLiteral("revealSecret"));
        QVERIFY(reveal);
        reveal->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Normal);
        reveal->trigger();
        QCOMPARE(password->echoMode(), QLineEdit::Password);

        // Letters and digits only; one step for the typing.
        typeInto(password, QStringLiteral("Ab1@2c3"));
        QCOMPARE(text(*w, "comm.password"), std::string("Ab12c3"));

        auto* box = child<QCheckBox>(page, "comm.remote_tcp_access");
        const bool wasOn = box->isChecked();
        box->click();
        // Remote TCP access is bit 1 of COMM byte 0; for a byte of 0x02 the shift and mask give 1.
        QCOMPARE(w->config().records()[Sec::COMM][0] >> 1 & 1, int(!wasOn));

        auto* key = child<QLineEdit>(page, "comm.tcp_key");
        const std::string original = text(*w, "comm.tcp_key");
        auto* generate = child<QPushButton>(page, "generatekey");
        generate->click();
        const std::string first = text(*w, "comm.tcp_key");
        // A generated key is exactly 16 lowercase hex digits, and the widget must show the same
        // value the records hold.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(QString::fromStdString(first)).hasMatch());
        QCOMPARE(key->text(), QString::fromStdString(first));
        generate->click();
        const std::string second = text(*w, "comm.tcp_key");
        // Each click makes a new key and its own undo step, as the first undo below shows.
        QVERIFY(second != first);

        // Four edits are undone in reverse order: second key, first key, checkbox, password; after
        // the last one the configuration counts as unmodified.
        e.undo();
        QCOMPARE(text(*w, "comm.tcp_key"), first);
        QCOMPARE(key->text(), QString::fromStdString(first));
        e.undo();
        QCOMPARE(text(*w, "comm.tcp_key"), original);
        e.undo();
        QCOMPARE(box->isChecked(), wasOn);
        e.undo();
        // Only a change away from the typed value is checked, since the starting password comes
        // from the window's defaults.
        QVERIFY(text(*w, "comm.password") != "Ab12c3");
        QCOMPARE(password->text(), QString::fromStdString(text(*w, "comm.password")));
        QVERIFY(!e.modified());
    }

    void gsmPinSmsCentreAndServerConnection()
    {
        auto w = makeWindow();
        auto* page = openPage<GsmPage>(*w, "comm.gsm");
        QVERIFY(page);
        ConfigEditing& e = w->editing();
        const auto opt = w->config().records()[Sec::OPT];

        // A PIN of 1-3 digits is stored empty, and the page says so.
        auto* pin = child<QLineEdit>(page, "options.sim_pin");
        auto* hint = child<QLabel>(page, "pinhint");
        QCOMPARE(pin->echoMode(), QLineEdit::Password);
        typeInto(pin, QStringLiteral("12x3"));
        QCOMPARE(pin->text(), QStringLiteral("123"));
        QVERIFY(hint->isVisible());
        QCOMPARE(text(*w, "options.sim_pin"), std::string());
        QTest::keyClicks(pin, QStringLiteral("45"));
        // The field keeps four digits, so appending "45" to "123" gives "1234", not "12345"; at
        // four digits the PIN is stored and the hint hides.
        QCOMPARE(pin->text(), QStringLiteral("1234"));
        QVERIFY(!hint->isVisible());
        QCOMPARE(text(*w, "options.sim_pin"), std::string("1234"));

        // The SMS centre: the operator whose number the field holds is chosen.
        auto* centre = child<QComboBox>(page, "centrum_combo");
        auto* number = child<QLineEdit>(page, "options.sms_centre");
        QCOMPARE(centre->count(), 3);
        // The number is written through the editing hub rather than the widget, and the combo must
        // follow it to the operator whose number matches.
        QVERIFY(!e.setField(field("options.sms_centre"), std::string("+48501200777")));
        QCOMPARE(centre->currentIndex(), 1);
        QCOMPARE(number->text(), QStringLiteral("+48501200777"));
        centre->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, which Qt sends only on user choice, so
        // the test emits it to stand for one.
        emit centre->activated(0);
        QCOMPARE(text(*w, "options.sms_centre"), std::string("+48601000310"));
        QCOMPARE(number->text(), QStringLiteral("+48601000310"));
        centre->setCurrentIndex(2); // "other operator": the number is left to type
        emit centre->activated(2);
        QCOMPARE(text(*w, "options.sms_centre"), std::string("+48601000310"));
        typeInto(number, QStringLiteral("+421905303303"));
        QCOMPARE(text(*w, "options.sms_centre"), std::string("+421905303303"));
        // A number that matches no operator leaves the combo with no current item.
        QCOMPARE(centre->currentIndex(), -1);
        e.undo();
        // Two undos reach the setField value again, so choosing the number-less item made no step
        // of its own.
        e.undo();
        QCOMPARE(centre->currentIndex(), 1);
        QCOMPARE(number->text(), QStringLiteral("+48501200777"));

        // The server connection: 0 while its box is off, else the item + 1.
        auto* server = child<QGroupBox>(page, "options.server_connection");
        server->setChecked(true);
        child<QRadioButton>(page, "options.server_connection_1")->click();
        // Item 1 of the group is stored as 2, its index plus one.
        QCOMPARE(int(opt[82]), 2);
        server->setChecked(false);
        QCOMPARE(int(opt[82]), 0);
        // Only the switch-off is undone; the box and the radio button are shown checked again from
        // the restored value.
        e.undo();
        QCOMPARE(int(opt[82]), 2);
        QVERIFY(server->isChecked());
        QVERIFY(child<QRadioButton>(page, "options.server_connection_1")->isChecked());

        const int push = opt[97];
        child<QCheckBox>(page, "options.push")->click();
        // XOR with 1 assumes the byte holds only 0 or 1, which the push option is expected to
        // keep.
        QCOMPARE(int(opt[97]), push ^ 1);
        child<QRadioButton>(page, "options.detector_lost_disarmed_1")->click();
        // The lost-detector choice is bit 7 of OPT byte 95; shifting the unsigned byte right by 7
        // leaves just that bit.
        QCOMPARE(opt[95] >> 7, 1);
    }

    void wifiModeAddressesAndTroubles()
    {
        auto w = makeWindow();
        auto* page = openPage<WifiPage>(*w, "comm.wifi");
        QVERIFY(page);
        ConfigEditing& e = w->editing();
        const auto wifi = w->config().records()[Sec::WIFI];

        auto* active = child<QGroupBox>(page, "wifi.mode");
        active->setChecked(true);
        child<QRadioButton>(page, "wifi.mode_1")->click();
        // As with the server connection, radio item 1 is stored as 2.
        QCOMPARE(int(wifi[4]), 2);
        active->setChecked(false); // off stores 0 whatever the mode
        QCOMPARE(int(wifi[4]), 0);
        e.undo();
        QVERIFY(active->isChecked());
        QVERIFY(child<QRadioButton>(page, "wifi.mode_1")->isChecked());

        QCOMPARE(child<QLineEdit>(page, "wifi.wpa_key")->echoMode(), QLineEdit::Password);

        child<QGroupBox>(page, "wifi.static_ip")->setChecked(true);
        auto* ip = child<QLineEdit>(page, "wifi.ip");
        typeInto(ip, QStringLiteral("192.168.1.10"));
        // The static address is four bytes from offset 109, one per octet in written order.
        QCOMPARE(std::vector<uint8_t>(wifi.begin() + 109, wifi.begin() + 113), (std::vector<uint8_t>{192, 168, 1, 10}));
        QVERIFY(!ip->property("wrongInput").toBool());
        // Half an address is shown as wrong and not stored; letters are not taken.
        typeInto(ip, QStringLiteral("10.0.x0"));
        // The 'x' is dropped, leaving three octets; the field is marked wrong and the stored
        // address stays 192.168.1.10.
        QCOMPARE(ip->text(), QStringLiteral("10.0.0"));
        QVERIFY(ip->property("wrongInput").toBool());
        QCOMPARE(std::vector<uint8_t>(wifi.begin() + 109, wifi.begin() + 113), (std::vector<uint8_t>{192, 168, 1, 10}));
        e.undo();
        // After undo the field is redrawn from the records, and the wrong mark is cleared with it.
        QCOMPARE(ip->text(), QString::fromStdString(text(*w, "wifi.ip")));
        QVERIFY(!ip->property("wrongInput").toBool());

        const int opt95 = w->config().records()[Sec::OPT][95];
        child<QCheckBox>(page, "options.signal_no_lan")->click();
        // No-LAN signalling is bit 1 of OPT byte 95, the same byte whose bit 7 the GSM test sets.
        QCOMPARE(int(w->config().records()[Sec::OPT][95]), opt95 ^ 0x02);
    }

    void emailGridStoresTheAccount()
    {
        auto w = makeWindow();
        auto* page = openPage<EmailPage>(*w, "comm.email");
        QVERIFY(page);
        const auto smtp = w->config().records()[Sec::SMTP];
        QTableWidget* grid = page->grid();
        child<QGroupBox>(page, "smtp.active")->setChecked(true);

        auto* password = qobject_cast<QLineEdit*>(grid->cellWidget(EmailPage::RowPassword, 1));
        QVERIFY(password);
        QCOMPARE(password->echoMode(), QLineEdit::Password);
        typeInto(qobject_cast<QLineEdit*>(grid->cellWidget(EmailPage::RowSenderName, 1)), QStringLiteral("Jan Kowalski"));
        // A space in the sender name is stored as an underscore.
        QCOMPARE(text(*w, "smtp.sender_name"), std::string("Jan_Kowalski"));
        qobject_cast<QSpinBox*>(grid->cellWidget(EmailPage::RowPort, 1))->setValue(465);
        // The port is two bytes, low one first: 465 is 0x01D1, so byte 160 holds 0xD1 and byte 161
        // holds 1.
        QCOMPARE(smtp[160] | smtp[161] << 8, 465);
        auto* sms = qobject_cast<QCheckBox*>(grid->cellWidget(EmailPage::RowSmsOnFailure, 1));
        const bool was = sms->isChecked();
        sms->click();
        QCOMPARE(int(smtp[164]), int(!was));
        auto* security = child<QComboBox>(page, "smtp.security");
        security->setCurrentIndex(2);
        emit security->activated(2);
        QCOMPARE(int(smtp[165]), 2);

        w->editing().undo();
        // The first undo reverts the security choice and the second the SMS box, which must show
        // its old state.
        w->editing().undo();
        QCOMPARE(sms->isChecked(), was);
    }

    void phoneBookCellsAreStepsOfTheirOwn()
    {
        auto w = makeWindow();
        auto* page = openPage<PhoneBookPage>(*w, "comm.phone_book");
        QVERIFY(page);
        QTableWidget* grid = page->grid();
        // The grid shows rows 0 to 7, while the record fields count from 1, so row 2 edits entry
        // [3].
        QCOMPARE(grid->rowCount(), 8);

        // The lambda shadows the shared typeInto helper and types through the grid's cell editor
        // named "phonebookeditor".
        const auto typeInto = [grid](int row, int column, const QString& typed) {
            typeIntoCell(grid, row, column, typed, QStringLiteral("phonebookeditor"));
        };
        typeInto(2, PhoneBookPage::ColName, QStringLiteral("Kierownik zmiany nocnej"));
        // The name is cut to its first 20 characters.
        QCOMPARE(text(*w, "texts.phone_book[3].name"), std::string("Kierownik zmiany noc")); // 20 characters
        typeInto(2, PhoneBookPage::ColPhone, QStringLiteral("+48 600-100a200"));
        // Spaces, dashes and the stray letter are dropped, and only '+' and digits are kept.
        QCOMPARE(text(*w, "phones[3].number"), std::string("+48600100200"));
        typeInto(2, PhoneBookPage::ColEmail, QStringLiteral("szef@example.com"));
        QCOMPARE(text(*w, "emails[3].address"), std::string("szef@example.com"));
        const auto tel = w->config().records()[Sec::TEL];
        // Entries in the TEL record lie 17 bytes apart, so entry [3] starts at offset 34, where
        // the '+' is stored.
        QCOMPARE(int(tel[2 * 17]), int('+'));

        // Each cell commit is its own step: this undo clears the e-mail alone and leaves the phone
        // number.
        w->editing().undo();
        QCOMPARE(text(*w, "emails[3].address"), std::string());
        QCOMPARE(text(*w, "phones[3].number"), std::string("+48600100200"));
        QCOMPARE(grid->item(2, PhoneBookPage::ColEmail)->text(), QString());
        w->editing().undo();
        QCOMPARE(grid->item(2, PhoneBookPage::ColPhone)->text(), QString());
        QCOMPARE(grid->item(2, PhoneBookPage::ColName)->text(), QStringLiteral("Kierownik zmiany noc"));

        // The window closes with a cell editor open: its last commit finds
        // no records to store into, and nothing breaks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        grid->editItem(grid->item(4, PhoneBookPage::ColName));
        // The test returns with this editor still open, and the window is destroyed under it.
        QTest::keyClicks(grid->findChild<QLineEdit*>(QStringLiteral("phonebookeditor")), QStringLiteral("Ola"));
    }
};

// QTEST_MAIN creates the application and runs the slots in order; the moc include is needed
// because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestCommPages)
#include "tst_commpages.moc"
