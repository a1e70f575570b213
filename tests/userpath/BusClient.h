#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QVariantList>

#include <memory>
#include <string>

namespace app {
class AutomationSetup;
class COrvantaApp;
} // namespace app

namespace automation {
class AutomationHost;
} // namespace automation

namespace userpath {

// An automation client beside the user: a bus of the test's own (the session bus when the run has
// one), the program's automation server on it and a client connection that calls it as any outside
// client does (the program keeps running its own loop while a call waits).
class BusClient {
public:
    explicit BusClient(app::COrvantaApp& program);
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    // The daemon answered and the server took its name.
    bool Ready() const { return m_ready; }
    // A method of the object at `path` ("/com/brelwick/Orvanta/Group/1"), its interface named by the
    // path's fourth part; the reply or the error, once it came.
    QDBusMessage Call(const QString& path, const QString& member, const QVariantList& arguments = {});
    // The same call from any thread, blocking it (not the program's loop) until the answer came
    // or the timeout passed; for a second client beside the one the test's thread drives.
    QDBusMessage CallFromAnyThread(const QString& path, const QString& member, int timeoutMs,
                                   const QVariantList& arguments = {});
    // The same call, expected to be answered: a test failure naming the member and the error where
    // it is not.
    QDBusMessage Answered(const QString& path, const QString& member, const QVariantList& arguments = {});
    // The object path a method handed out (its first answer).
    static QString PathOf(const QDBusMessage& reply);
    // That path as an argument of another call (an "o").
    static QVariant PathArgument(const QDBusMessage& reply);
    // The object path of the series with the ticker, as the application's FindDataSeries hands it
    // out; empty when there is none.
    QString SeriesPath(const QString& ticker);
    // The object path of the series' field of the name, as FindField hands it out; empty when it
    // hands out none.
    QString FieldPath(const QString& seriesPath, const std::string& name);
    // The paths a client works with on one series: the series' own and its Close field's, as
    // FindField hands that out (empty when it hands out none).
    struct SeriesPaths {
        QString series;
        QString close;
    };
    SeriesPaths PathsOfSeries(long seriesId);
    // A new calculation field of the series as a client builds one, not saved: the function of the
    // id, the field at `input` as its first input and the value as its second, the name. Each
    // setting is expected to answer (a test failure where one does not). The new field's path;
    // empty (with a test failure) when no field came or its function has not two inputs.
    QString BuildCalculationField(const QString& seriesPath, long function, const QString& input, double value,
                                  const QString& name);
    // The result code an error answer names ("0x80070057: ..."); S_OK (0) for a reply.
    static long ResultOf(const QDBusMessage& reply);
    // The object model the server answers with, for calls the test makes in its own process.
    automation::AutomationHost& Host();

private:
    QProcess m_daemon;
    std::unique_ptr<app::AutomationSetup> m_automation;
    QString m_serverName;
    QString m_clientName;
    bool m_ready = false;
};

} // namespace userpath
