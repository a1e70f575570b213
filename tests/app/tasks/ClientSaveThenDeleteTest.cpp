// A client saves moving averages one after another and deletes every second one as soon as its
// Save has answered, while the data manager adds the new fields' columns: every Delete that
// answered success is made (the data manager's clear of the column it added leaves the delete
// mark that came after its read).

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include <QDBusMetaType>
#include <QDBusObjectPath>

#include <string>
#include <vector>

namespace {

constexpr long kAverageOfTheClient = 200;
constexpr int kSaves = 30;

class ClientSaveThenDelete : public userpath::UserPathTest {};

TEST_F(ClientSaveThenDelete, EveryDeleteThatAnsweredIsMade)
{
    const long series = ImportWaveSeries("WAVE", 200).id;
    ASSERT_NE(series, 0);
    ASSERT_TRUE(WaitUntilIdle());
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString root = QStringLiteral("/com/brelwick/Orvanta");
    const QString seriesPath = root + "/DataSeries/" + QString::number(series);
    const QString close = userpath::BusClient::PathOf(client.Call(seriesPath, "FindField", {QStringLiteral("Close")}));
    ASSERT_FALSE(close.isEmpty());
    const auto object = [](const QString& path) { return QVariant::fromValue(QDBusObjectPath(path)); };
    const auto answered = [](const QDBusMessage& reply) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    };

    std::vector<std::string> kept, deleted;
    for (int i = 0; i < kSaves; ++i) {
        const QString name = QStringLiteral("Average %1").arg(2 + i);
        const QString field = userpath::BusClient::PathOf(client.Call(seriesPath, "NewCalculationField"));
        ASSERT_FALSE(field.isEmpty());
        answered(
            client.Call(field, "SetFunction", {object(root + "/Function/" + QString::number(kAverageOfTheClient))}));
        const QList<QDBusObjectPath> inputs =
            qdbus_cast<QList<QDBusObjectPath>>(client.Call(field, "GetInputs").arguments().value(0));
        ASSERT_EQ(inputs.size(), 2);
        answered(client.Call(inputs[0].path(), "SetField", {object(close)}));
        answered(client.Call(inputs[1].path(), "SetValue", {double(2 + i)}));
        answered(client.Call(field, "SetName", {name}));
        ASSERT_TRUE(answered(client.Call(field, "Save")));
        if (i % 2 == 1 && answered(client.Call(field, "Delete")))
            deleted.push_back(name.toStdString());
        else
            kept.push_back(name.toStdString());
    }
    ASSERT_TRUE(WaitUntilIdle());
    const std::string seriesId = std::to_string(series);
    for (const std::string& name : deleted)
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Fields] WHERE [Name] = ? AND [Pending Update Type] <> 3 AND "
                             "[Data ID] = " +
                                 seriesId,
                             name),
                  0)
            << name << " was deleted, yet stands";
    for (const std::string& name : kept)
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Fields] WHERE [Name] = ? AND [Pending Update Type] = 0 AND "
                             "[Data ID] = " +
                                 seriesId,
                             name),
                  1)
            << name << " stays";
}

} // namespace
