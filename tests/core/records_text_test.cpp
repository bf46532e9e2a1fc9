#include <gtest/gtest.h>

#include "core/records/cross_file.h"
#include "core/records/device.h"
#include "core/records/nearby_devices_state.h"
#include "core/records/session_records.h"
#include "core/records/settings_state.h"
#include "core/records/stored_security_context.h"
#include "core/util/uuid.h"

#include <QRegularExpression>

namespace quendrel {
namespace {

Device device(const QString& ip) {
    return Device{.ip = ip,
                  .port = 49284,
                  .fingerprint = "fp-" + ip,
                  .alias = "A",
                  .deviceType = DeviceType::mac};
}

TEST(RecordText, GenericFormShowsFieldsInOrder) {
    EXPECT_EQ(toString(Device{.ip = "1.2.3.4",
                              .port = 5,
                              .fingerprint = "f",
                              .alias = "Desk",
                              .deviceType = DeviceType::windows}),
              "Device(ip: 1.2.3.4, port: 5, fingerprint: f, alias: Desk, deviceModel: null, "
              "deviceType: DeviceType.windows)");
    NearbyDevicesState nearby{.runningIps = {"10.0.0.2", "10.0.0.1"}, .scanningNow = true};
    nearby.devices.insert("1.2.3.4", device("1.2.3.4"));
    EXPECT_EQ(toString(nearby),
              "NearbyDevicesState(runningIps: {10.0.0.1, 10.0.0.2}, devices: {1.2.3.4: Device(ip: "
              "1.2.3.4, port: 49284, fingerprint: fp-1.2.3.4, alias: A, deviceModel: null, "
              "deviceType: DeviceType.mac)}, scanningNow: true)");
}

TEST(RecordText, SecretsAndContentsNeverAppear) {
    const SettingsState settings{.deviceName = "Desk",
                                 .port = 49284,
                                 .multicastGroup = "224.0.0.192",
                                 .uploadPath = "/in",
                                 .passwordHash = "5baa61e4c9b93f3f0682250b6cf8331b7ee68fd8"};
    const QString text = toString(settings);
    EXPECT_FALSE(text.contains("passwordHash"));
    EXPECT_FALSE(text.contains("5baa61e4"));
    EXPECT_EQ(text.count(": "), 22);
    EXPECT_TRUE(
        text.contains("multicastPort: null, fullNetScan: true, scanIpRange: null, "
                      "themeMode: ThemeMode.system, primaryColor: null, locale: null"));
    // A locale shows as a platform locale does.
    EXPECT_TRUE(toString(with(settings, &SettingsState::locale, AppLocale::zhHans))
                    .contains(", locale: Locale{languageCode: zh, scriptCode: Hans, countryCode: "
                              "null}, uploadPath: /in, "));
    EXPECT_TRUE(toString(with(settings, &SettingsState::locale, AppLocale::de))
                    .contains(", locale: Locale{languageCode: de, scriptCode: null, countryCode: "
                              "null}, uploadPath: /in, "));

    const StoredSecurityContext identity{"MIIEsecretkey", "MIIcert", "ab"};
    EXPECT_FALSE(toString(identity).contains("secret"));
    EXPECT_EQ(
        toString(identity),
        "StoredSecurityContext(privateKey: <redacted>, certificate: MIIcert, certificateHash: ab)");

    const SendingFile sending{.file = FileDto{.id = "i", .fileName = "n", .size = 1000},
                              .bytes = QByteArray(1000, 'x')};
    const QString sendingText = toString(sending);
    EXPECT_TRUE(sendingText.contains(
        ", thumbnail: null, path: null, bytes: 1000, errorMessage: null, failure: null)"))
        << sendingText.toStdString();
    EXPECT_FALSE(sendingText.contains("xxx"));

    const CrossFile cross{.name = "a.png",
                          .fileType = FileType::image,
                          .size = 9,
                          .thumbnail = QByteArray(2048, 'x'),
                          .path = "/tmp/a.png",
                          .fingerprint = "fp"};
    EXPECT_EQ(toString(cross),
              "CrossFile(name: a.png, fileType: FileType.image, size: 9, "
              "thumbnail: 2048, path: /tmp/a.png, bytes: null)");
}

TEST(RecordEquality, ComparesByValueWithMapsInAnyOrder) {
    NearbyDevicesState a, b;
    a.devices.insert("1.1.1.1", device("1.1.1.1"));
    a.devices.insert("2.2.2.2", device("2.2.2.2"));
    b.devices.insert("2.2.2.2", device("2.2.2.2"));
    b.devices.insert("1.1.1.1", device("1.1.1.1"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.devices.insert("1.1.1.1", with(device("1.1.1.1"), &Device::alias, QString("B")));
    EXPECT_NE(a, b);

    FileDto x{.id = "i", .fileName = "n", .size = 1, .timestamp = 1, .alias = "a"};
    FileDto y = x;
    y.timestamp = 2;
    y.alias = "other";
    EXPECT_EQ(x, y);
    EXPECT_EQ(qHash(x), qHash(y));
    y.preview = "p";
    EXPECT_NE(x, y);
}

TEST(RecordCopy, NullableFieldsClearOnlyWhenGivenNull) {
    const SendSessionState session{
        .sessionId = "s", .target = device("1.1.1.1"), .errorMessage = "boom"};
    EXPECT_EQ(with(session, &SendSessionState::status, SessionStatus::sending).errorMessage,
              QString("boom"));
    EXPECT_FALSE(with(session, &SendSessionState::errorMessage, std::nullopt).errorMessage);

    const ReceivingFile file{.file = FileDto{.id = "i"}, .token = "t", .desiredName = "n"};
    const auto cleared = with(file, &ReceivingFile::token, std::nullopt);
    EXPECT_FALSE(cleared.token);
    EXPECT_EQ(cleared.desiredName, QString("n"));

    const auto channel = std::make_shared<AnswerChannel>();
    const ServerState server{.alias = "Desk",
                             .port = 1,
                             .session = ReceiveSessionState{.sessionId = "r"},
                             .pairFingerprint = "fp",
                             .pairResponseHandler = channel};
    const auto ended = with(server, &ServerState::session, std::nullopt);
    EXPECT_FALSE(ended.session);
    EXPECT_EQ(ended.pairFingerprint, QString("fp"));
    EXPECT_EQ(ended.pairResponseHandler, channel);
    EXPECT_NE(ended,
              with(ended, &ServerState::pairResponseHandler, std::make_shared<AnswerChannel>()));
}

TEST(Uuid, RandomAndTimeBasedIdsHaveNoDashes) {
    const QRegularExpression hex32("^[0-9a-f]{32}$");
    const QString v4 = randomUuid();
    EXPECT_TRUE(hex32.match(v4).hasMatch()) << v4.toStdString();
    EXPECT_EQ(v4[12], QChar('4'));

    const QString first = timeBasedUuid();
    const QString second = timeBasedUuid();
    EXPECT_TRUE(hex32.match(first).hasMatch()) << first.toStdString();
    EXPECT_EQ(first[12], QChar('1'));
    EXPECT_NE(first, second);
    EXPECT_TRUE(QString("89ab").contains(first[16]));  // RFC 4122 variant
    // The node id carries the multicast bit: it is random, not a hardware address.
    EXPECT_TRUE(first.mid(20, 2).toInt(nullptr, 16) & 0x01);
    EXPECT_EQ(first.mid(20), second.mid(20));
}

}  // namespace
}  // namespace quendrel
