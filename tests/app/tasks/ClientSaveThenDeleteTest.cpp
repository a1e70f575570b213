// A client saves moving averages one after another and deletes every second one as soon as its
// Save has answered, while the data manager adds the new fields' columns: every Delete that
// answered success is made (the data manager's clear of the column it added leaves the delete
// mark that came after its read).

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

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
    const userpath::BusClient::SeriesPaths paths = client.PathsOfSeries(series);
    ASSERT_FALSE(paths.close.isEmpty());
    const auto answered = [](const QDBusMessage& reply) {
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        return reply.type() == QDBusMessage::ReplyMessage;
    };

    std::vector<std::string> kept, deleted;
    for (int i = 0; i < kSaves; ++i) {
        const QString name = QStringLiteral("Average %1").arg(2 + i);
        const QString field =
            client.BuildCalculationField(paths.series, kAverageOfTheClient, paths.close, double(2 + i), name);
        ASSERT_FALSE(field.isEmpty());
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
