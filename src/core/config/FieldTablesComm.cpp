// Field tables of the communication settings (COMM, TEL, EMAIL, OPT, WIFI,
// SMTP, GPRSCFG and NAPIS). Data only, like FieldTables.cpp.
#include "core/config/FieldTablesComm.h"

#include "core/config/FieldBuilders.h"
#include "core/config/FieldTablesModules.h"

#include "core/config/Layout.h"

namespace dm::fields {

namespace {

using namespace build;

// ---------------------------------------------------------------- COMM

constexpr FieldDef kCommFields[] = {
    flag("sms_configuration", 0, 1, 0, "DM_F_COMM_SMS_CONFIG"),
    flag("remote_tcp_access", 0, 1, 1, "DM_F_COMM_REMOTE_TCP"),
    spareBits("reserved_0", 0, 1, 2, 7),
    cptext("password", layout::comm::Password, layout::comm::PasswordField, layout::comm::PasswordSize,
           "DM_F_COMM_PASSWORD", Secret),
    cptext("service_password", layout::comm::ServicePassword, layout::comm::ServicePasswordField, 4,
           "DM_F_COMM_SERVICE_PASSWORD", Secret),
    cptext("tcp_key", layout::comm::TcpKey, layout::comm::TcpKeyField, layout::comm::TcpKeySize, "DM_F_COMM_TCP_KEY",
           Secret),
    reserved("reserved_30", 30, 8),
};

// ---------------------------------------------------------------- TEL, EMAIL (the phone book)

constexpr FieldDef kPhoneFields[] = {cptext("number", 0, 17, 16, "DM_F_PHONE_NUMBER")};
// Each address is 30 characters in 31 bytes, and each phone number 16 in 17. kPhoneRecord and
// kEmailRecord take exactly those sizes, so each record is a single field. The TEL and EMAIL rows
// of kTables repeat them 8 times.
constexpr FieldDef kEmailFields[] = {cptext("address", 0, 31, 30, "DM_F_EMAIL_ADDRESS")};

// ---------------------------------------------------------------- OPT

constexpr EnumItem kServerConnection[] = {
    {"off", "DM_E_SERVER_OFF", 0},
    {"permanent", "DM_E_SERVER_PERMANENT", 1},
    {"on_request", "DM_E_SERVER_ON_REQUEST", 2},
};
// Stored in the single bit 7 of byte 95, which also holds seven flags, so two items are all it can
// take.
constexpr EnumItem kDetectorLost[] = {
    {"tamper", "DM_E_DETECTOR_LOST_TAMPER", 0},
    {"failure", "DM_E_DETECTOR_LOST_FAILURE", 1},
};

// Texts and digits fill 0-59 and 67-76. Single-byte settings run 60-82, with the no-AC delay at
// 84-85 and the tree counts at 86-87. Flag bytes are 93-97, with 97 using bits 0-1. Two
// input-group words take 100-107 and their block times 108-115, reserved up to 119. The i8
// corrections (±90 s, ±24 h) fit the -128..127 of a signed byte. The group times, in full FieldDef
// form, carry 10 where the other full forms here carry 1.
constexpr FieldDef kOptionFields[] = {
    utf8("object_name", 0, 21, 20, "DM_F_OPT_OBJECT_NAME"),
    // Four digits or nothing (simPinToStore).
    digits("sim_pin", 21, 5, 4, "DM_F_OPT_SIM_PIN", Secret),
    cptext("sim_number", 26, 17, 16, "DM_F_OPT_SIM_NUMBER"),
    cptext("sms_centre", 43, 17, 16, "DM_F_OPT_SMS_CENTRE"),
    u8("call_answering", 60, 0, 255, "DM_F_OPT_CALL_ANSWERING"),
    u8("call_answer_time", 61, 0, 30, "DM_F_OPT_CALL_ANSWER_TIME"),
    u8("call_time_s", 62, 10, 60, "DM_F_OPT_CALL_TIME", "DM_U_S"),
    u8("clip_time_s", 63, 0, 15, "DM_F_OPT_CLIP_TIME", "DM_U_S"),
    u8("daily_call_limit", 64, 0, 255, "DM_F_OPT_CALL_LIMIT"),
    u8("daily_sms_limit", 65, 0, 255, "DM_F_OPT_SMS_LIMIT"),
    // The window offers 15-30 s, 5-100 and channels 1-15; the factory
    // configuration holds 0 in these, so 0 is kept as a valid stored value.
    u8("sms_confirmation_wait_s", 66, 0, 30, "DM_F_OPT_SMS_WAIT", "DM_U_S"),
    cptext("ussd_code", 67, 10, 8, "DM_F_OPT_USSD"),
    u8("low_balance", 77, 0, 100, "DM_F_OPT_LOW_BALANCE"),
    u8("violation_counter", 78, 0, 64, "DM_F_OPT_VIOLATION_COUNTER"),
    FieldDef{"counter_reset_s", 79, Kind::U8, 1, 0, 0, 0, 60, 1, "DM_F_OPT_COUNTER_RESET", "DM_U_S", {}, NoOption, 0},
    i8("clock_correction_s", 80, -90, 90, "DM_F_OPT_CLOCK_CORRECTION", "DM_U_S"),
    i8("gmt_offset_h", 81, -24, 24, "DM_F_OPT_GMT_OFFSET", "DM_U_H"),
    choice("server_connection", 82, 1, 0, 7, kServerConnection, "DM_F_OPT_SERVER_CONNECTION"),
    reserved("reserved_83", 83, 1),
    u16("no_ac_delay", 84, 0, 65535, "DM_F_OPT_NO_AC_DELAY"),
    u8("inputs_in_tree", 86, 0, 32, "DM_F_OPT_INPUTS_SHOWN"),
    u8("outputs_in_tree", 87, 0, 24, "DM_F_OPT_OUTPUTS_SHOWN"),
    reserved("reserved_88", 88, 5),
    flag("no_sim_card", 93, 1, 0, "DM_F_OPT_NO_SIM"),
    flag("calling", 93, 1, 1, "DM_F_OPT_CALLING"),
    flag("reset_ends_notification", 93, 1, 2, "DM_F_OPT_RESET_ENDS"),
    flag("hash_ends_notification", 93, 1, 3, "DM_F_OPT_HASH_ENDS"),
    flag("sms_sending", 93, 1, 4, "DM_F_OPT_SMS_SENDING"),
    flag("sms_control", 93, 1, 5, "DM_F_OPT_SMS_CONTROL"),
    flag("sms_control_listed_only", 93, 1, 6, "DM_F_OPT_SMS_LISTED_ONLY"),
    flag("sms_command_confirmation", 93, 1, 7, "DM_F_OPT_SMS_CONFIRM"),
    flag("sms_echo", 94, 1, 0, "DM_F_OPT_SMS_ECHO"),
    flag("no_output_sms_confirmation", 94, 1, 1, "DM_F_OPT_NO_OUTPUT_CONFIRM"),
    flag("no_jamming_monitoring", 94, 1, 2, "DM_F_OPT_NO_JAMMING"),
    flag("no_low_gsm_signal_trouble", 94, 1, 3, "DM_F_OPT_NO_LOW_SIGNAL"),
    flag("no_gprs_trouble", 94, 1, 4, "DM_F_OPT_NO_GPRS_TROUBLE"),
    flag("modem_daily_restart", 94, 1, 5, "DM_F_OPT_MODEM_RESTART"),
    flag("prepaid_check", 94, 1, 6, "DM_F_OPT_PREPAID_CHECK"),
    flag("balance_every_7_days", 94, 1, 7, "DM_F_OPT_BALANCE_7_DAYS"),
    flag("signal_wifi_failure", 95, 1, 0, "DM_F_OPT_WIFI_FAILURE"),
    flag("signal_no_lan", 95, 1, 1, "DM_F_OPT_NO_LAN"),
    flag("signal_no_internet", 95, 1, 2, "DM_F_OPT_NO_INTERNET"),
    flag("restart_without_internet", 95, 1, 3, "DM_F_OPT_RESTART_NO_INTERNET"),
    flag("connection_loss_tamper", 95, 1, 4, "DM_F_OPT_CONNECTION_TAMPER"),
    flag("dynamic_battery_test", 95, 1, 5, "DM_F_OPT_BATTERY_TEST"),
    flag("impulse_line", 95, 1, 6, "DM_F_OPT_IMPULSE_LINE"),
    choice("detector_lost_disarmed", 95, 1, 7, 7, kDetectorLost, "DM_F_OPT_DETECTOR_LOST"),
    flag("summer_time", 96, 1, 0, "DM_F_OPT_SUMMER_TIME"),
    flag("ntp_sync", 96, 1, 1, "DM_F_OPT_NTP_SYNC"),
    flag("gsm_time_after_restart", 96, 1, 2, "DM_F_OPT_GSM_TIME"),
    flag("app_screen_editing", 96, 1, 3, "DM_F_OPT_APP_SCREEN"),
    flag("no_server_trouble", 96, 1, 4, "DM_F_OPT_NO_SERVER_TROUBLE"),
    flag("no_gprs", 96, 1, 5, "DM_F_OPT_NO_GPRS"),
    flag("no_info_input_events", 96, 1, 6, "DM_F_OPT_NO_INFO_EVENTS"),
    flag("local_app_connections", 96, 1, 7, "DM_F_OPT_LOCAL_APP"),
    flag("push", 97, 1, 0, "DM_F_OPT_PUSH"),
    bits("detector_lost_choice", 97, 1, 1, 1, 0, 1, "DM_F_OPT_DETECTOR_LOST_N"),
    spareBits("reserved_97", 97, 1, 2, 7),
    reserved("reserved_98", 98, 2),
    u32("input_group_1", 100, 0, 0xFFFFFFFFll, "DM_F_OPT_GROUP1"),
    u32("input_group_2", 104, 0, 0xFFFFFFFFll, "DM_F_OPT_GROUP2"),
    FieldDef{"group_1_block_time_s", 108, Kind::U32, 4, 0, 0, 0, 60000, 10, "DM_F_OPT_GROUP1_TIME", "DM_U_S", {},
             NoOption, 0},
    FieldDef{"group_2_block_time_s", 112, Kind::U32, 4, 0, 0, 0, 60000, 10, "DM_F_OPT_GROUP2_TIME", "DM_U_S", {},
             NoOption, 0},
    reserved("reserved_116", 116, 4),
};

// ---------------------------------------------------------------- WIFI

constexpr EnumItem kWifiMode[] = {
    {"off", "DM_E_WIFI_OFF", 0},
    {"access_point", "DM_E_WIFI_ACCESS_POINT", 1},
    {"client", "DM_E_WIFI_CLIENT", 2},
};

// The mode is a four-byte field at layout::wifi::Mode using all 32 bits. The SSID fills its 32
// bytes, while the WPA key is held to 32 characters in a 64-byte slot. Then come the channel, a
// 0/1 static-IP byte and five four-byte IPv4 addresses from 109 to 128, reserved to 131.
constexpr FieldDef kWifiFields[] = {
    reserved("reserved_0", 0, 4),
    choice("mode", layout::wifi::Mode, 4, 0, 31, kWifiMode, "DM_F_WIFI_MODE"),
    cptext("ssid", 8, 32, 32, "DM_F_WIFI_SSID"),
    cptext("wpa_key", 40, 64, 32, "DM_F_WIFI_KEY", Secret),
    u8("channel", 104, 0, 15, "DM_F_WIFI_CHANNEL"),
    reserved("reserved_105", 105, 3),
    u8("static_ip", 108, 0, 1, "DM_F_WIFI_STATIC_IP"),
    ipv4("ip", 109, "DM_F_WIFI_IP"),
    ipv4("mask", 113, "DM_F_WIFI_MASK"),
    ipv4("gateway", 117, "DM_F_WIFI_GATEWAY"),
    ipv4("dns_1", 121, "DM_F_WIFI_DNS1"),
    ipv4("dns_2", 125, "DM_F_WIFI_DNS2"),
    reserved("reserved_129", 129, 3),
};

// ---------------------------------------------------------------- SMTP

constexpr EnumItem kSmtpSecurity[] = {
    {"none", "DM_E_SMTP_PLAIN", 0},
    {"tls", "DM_E_SMTP_TLS", 1},
    {"starttls", "DM_E_SMTP_STARTTLS", 2},
};

// Five 32-byte text slots fill 0-159, each held to 30 characters. The port takes 160-161 over its
// full u16 range. Three 0/1 bytes run 162-164, the security byte is 165, the counter 166-167, and
// 168-171 are reserved.
constexpr FieldDef kSmtpFields[] = {
    cptext("server", 0, 32, 30, "DM_F_SMTP_SERVER"),
    cptext("user", 32, 32, 30, "DM_F_SMTP_USER"),
    cptext("password", 64, 32, 30, "DM_F_SMTP_PASSWORD", Secret),
    cptext("sender_address", 96, 32, 30, "DM_F_SMTP_SENDER_ADDRESS"),
    // Spaces are stored as underscores (senderNameToStore).
    utf8("sender_name", 128, 32, 30, "DM_F_SMTP_SENDER_NAME"),
    u16("port", 160, 0, 65535, "DM_F_SMTP_PORT"),
    u8("active", 162, 0, 1, "DM_F_SMTP_ACTIVE"),
    u8("via_server_account", 163, 0, 1, "DM_F_SMTP_VIA_SERVER"),
    u8("sms_on_failure", 164, 0, 1, "DM_F_SMTP_SMS_ON_FAILURE"),
    choice("security", 165, 1, 0, 7, kSmtpSecurity, "DM_F_SMTP_SECURITY"),
    u16("email_counter", 166, 0, 65535, "DM_F_SMTP_COUNTER"),
    reserved("reserved_168", 168, 4),
};

// ---------------------------------------------------------------- GPRSCFG

constexpr EnumItem kEventFormat[] = {
    {"sia_ip_contact_id", "DM_E_FORMAT_CONTACT_ID", 0},
    {"two_character_codes", "DM_E_FORMAT_TWO_CHAR", 1},
};
// Stored in the whole byte 170, as kEventFormat is at 166. Values run 0-3 in list order.
constexpr EnumItem kProtocol[] = {
    {"rms", "DM_E_PROTOCOL_RMS", 0},
    {"kronos_net", "DM_E_PROTOCOL_KRONOS", 1},
    {"safestar", "DM_E_PROTOCOL_SAFESTAR", 2},
    {"sia_ip", "DM_E_PROTOCOL_SIA_IP", 3},
};

constexpr FieldDef kMonitoringFields[] = {
    u8("enabled", 0, 0, 1, "DM_F_MON_ENABLED"),
    cptext("apn", 1, 32, 30, "DM_F_MON_APN"),
    cptext("apn_user", 33, 32, 30, "DM_F_MON_APN_USER"),
    cptext("apn_password", 65, 32, 30, "DM_F_MON_APN_PASSWORD", Secret),
    reserved("reserved_97", 97, 3),
    // Characters or a number, as the protocol says (objectCodeText).
    block("object_code", 100, 4, "DM_F_MON_OBJECT_CODE"),
    // Text, or 16 bytes when given in hexadecimal (key_hex).
    block("key", 104, 18, "DM_F_MON_KEY", Secret),
    cptext("station_ip", 122, 16, 15, "DM_F_MON_STATION_IP"),
    cptext("backup_ip", 138, 16, 15, "DM_F_MON_BACKUP_IP"),
    digits("port", 154, 6, 5, "DM_F_MON_PORT"),
    digits("backup_port", 160, 6, 5, "DM_F_MON_BACKUP_PORT"),
    choice("event_format", 166, 1, 0, 7, kEventFormat, "DM_F_MON_EVENT_FORMAT"),
    u8("packet_encryption", 167, 0, 1, "DM_F_MON_ENCRYPTION"),
    u16("test_period_s", 168, 0, 65535, "DM_F_MON_TEST_PERIOD", "DM_U_S"),
    choice("protocol", 170, 1, 0, 7, kProtocol, "DM_F_MON_PROTOCOL"),
    cptext("test_code", 171, 2, 2, "DM_F_MON_TEST_CODE"),
    // "w", "g", "s" in priority order (monitoringChannelsFromText).
    cptext("channels", 173, 3, 3, "DM_F_MON_CHANNELS"),
    u8("key_hex", 176, 0, 1, "DM_F_MON_KEY_HEX"),
    u8("no_session_monitoring", 177, 0, 1, "DM_F_MON_NO_SESSION"),
    reserved("reserved_178", 178, 18),
    u32("inputs_alarm", 196, 0, 0xFFFFFFFFll, "DM_F_MON_IN_ALARM"),
    u32("inputs_alarm_end", 200, 0, 0xFFFFFFFFll, "DM_F_MON_IN_ALARM_END"),
    u32("inputs_tamper", 204, 0, 0xFFFFFFFFll, "DM_F_MON_IN_TAMPER"),
    u32("inputs_tamper_end", 208, 0, 0xFFFFFFFFll, "DM_F_MON_IN_TAMPER_END"),
    u32("inputs_block", 212, 0, 0xFFFFFFFFll, "DM_F_MON_IN_BLOCK"),
    u32("inputs_unblock", 216, 0, 0xFFFFFFFFll, "DM_F_MON_IN_UNBLOCK"),
    u32("inputs_failure", 220, 0, 0xFFFFFFFFll, "DM_F_MON_IN_FAILURE"),
    u32("inputs_failure_end", 224, 0, 0xFFFFFFFFll, "DM_F_MON_IN_FAILURE_END"),
    flag("arming", 228, 4, 0, "DM_F_MON_SYS_ARMING"),
    flag("three_wrong_codes", 228, 4, 1, "DM_F_MON_SYS_WRONG_CODES"),
    flag("panic", 228, 4, 2, "DM_F_MON_SYS_PANIC"),
    flag("fire", 228, 4, 3, "DM_F_MON_SYS_FIRE"),
    flag("temperature", 228, 4, 4, "DM_F_MON_SYS_TEMPERATURE"),
    flag("fault", 228, 4, 5, "DM_F_MON_SYS_FAULT"),
    flag("ac_power", 228, 4, 6, "DM_F_MON_SYS_AC"),
    flag("battery", 228, 4, 7, "DM_F_MON_SYS_BATTERY"),
    flag("ram_error", 228, 4, 8, "DM_F_MON_SYS_RAM"),
    flag("settings_error", 228, 4, 9, "DM_F_MON_SYS_SETTINGS"),
    flag("panel_restart", 228, 4, 10, "DM_F_MON_SYS_RESTART"),
    flag("output_failure", 228, 4, 11, "DM_F_MON_SYS_OUTPUTS"),
    flag("expander_failure", 228, 4, 12, "DM_F_MON_SYS_EXP_FAILURE"),
    flag("expander_restart", 228, 4, 13, "DM_F_MON_SYS_EXP_RESTART"),
    flag("expander_tamper", 228, 4, 14, "DM_F_MON_SYS_EXP_TAMPER"),
    flag("radio_device_lost", 228, 4, 15, "DM_F_MON_SYS_RADIO_LOST"),
    flag("radio_battery_low", 228, 4, 16, "DM_F_MON_SYS_RADIO_BATTERY"),
    flag("radio_jamming", 228, 4, 17, "DM_F_MON_SYS_RADIO_JAMMING"),
    flag("station_1_problem", 228, 4, 18, "DM_F_MON_SYS_STATION1"),
    flag("station_2_problem", 228, 4, 19, "DM_F_MON_SYS_STATION2"),
    flag("test_transmission", 228, 4, 20, "DM_F_MON_SYS_TEST"),
    flag("clock_settings", 228, 4, 21, "DM_F_MON_SYS_CLOCK"),
    flag("pc_programming", 228, 4, 22, "DM_F_MON_SYS_PC"),
    flag("service_mode", 228, 4, 23, "DM_F_MON_SYS_SERVICE"),
    spareBits("reserved_system_events", 228, 4, 24, 31),
};

// ---------------------------------------------------------------- NAPIS

constexpr FieldDef kPhoneNameFields[] = {cptext("name", 0, 21, 20, "DM_F_PHONE_NAME")};
// Each name is 20 characters in 21 bytes. The phone_book child repeats it 8 times, 168 bytes in
// all.
constexpr RecordDef kPhoneName{"phone_name", 21, kPhoneNameFields, {}};

// The section is mapped sparsely. The note and the NTP host take their offsets and sizes from
// napis::. Reserved blocks of 7, 20 and 573 bytes and the two children must cover the rest. 871 +
// 573 puts the last described byte at 1443.
constexpr FieldDef kTextsFields[] = {
    cptext("installer_note", napis::Note, napis::NoteSize, 512, "DM_F_TEXTS_NOTE"),
    reserved("reserved_513", 513, 7),
    reserved("reserved_789", 789, 20),
    cptext("ntp_host", napis::NtpHost, napis::NtpHostSize, 62, "DM_F_TEXTS_NTP_HOST"),
    reserved("reserved_871", 871, 573),
};
// Two children: eight phone-book names at napis::PhoneNames, and one keyfob record (count 0) at
// napis::Keyfobs.
const Child kTextsChildren[] = {
    {"phone_book", &kPhoneName, napis::PhoneNames, 8, "DM_F_TEXTS_PHONE_BOOK"},
    // Kept in a working area of its own; edited with the radio controller.
    {"lin_keyfobs", &linKeyfobsRecord(), napis::Keyfobs, 0, "DM_F_KF_LIN_BLOCK"},
};

} // namespace

// These sit outside the unnamed namespace because FieldTablesComm.h declares them extern. That
// earlier declaration gives these constexpr, hence const, variables external linkage, which const
// would otherwise withhold, so FieldTables.cpp can place their addresses in kTables.
constexpr RecordDef kCommRecord{"comm", sectionDef(Sec::COMM).size, kCommFields, {}};
// Phone and e-mail records are sized per entry, 17 and 31, not per section. kTables supplies the
// count of 8.
constexpr RecordDef kPhoneRecord{"phone", 17, kPhoneFields, {}};
constexpr RecordDef kEmailRecord{"email", 31, kEmailFields, {}};
constexpr RecordDef kOptionsRecord{"options", sectionDef(Sec::OPT).size, kOptionFields, {}};
constexpr RecordDef kWifiRecord{"wifi", sectionDef(Sec::WIFI).size, kWifiFields, {}};
// The SMTP fields end at byte 171, so sectionDef(Sec::SMTP).size must be 172 for every byte to be
// named.
constexpr RecordDef kSmtpRecord{"smtp", sectionDef(Sec::SMTP).size, kSmtpFields, {}};
constexpr RecordDef kMonitoringRecord{"monitoring", sectionDef(Sec::GPRSCFG).size, kMonitoringFields, {}};
// The only record in this file with children, the phone-book names and the keyfob block of
// kTextsChildren.
constexpr RecordDef kTextsRecord{"texts", sectionDef(Sec::NAPIS).size, kTextsFields, kTextsChildren};

} // namespace dm::fields
