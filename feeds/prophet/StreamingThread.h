#pragma once

#include "platform/HttpClient.h"

#include <memory>
#include <string>
#include <thread>

class CProphetDataClient;
class CSecurity;

namespace feeds {

// Events of the streaming worker (CStreamingEventSink::OnStreamEvent).
inline constexpr int kStreamQuoteChanged = 0; // argument: place of the security in the quote list
inline constexpr int kStreamStatus = 1;       // argument: one of the statuses below
inline constexpr int kStreamTicks = 3;        // argument: place of the security whose tick queue grew

// Statuses of kStreamStatus.
inline constexpr int kStreamStopped = 0;
inline constexpr int kStreamKeyProblem = 1;
inline constexpr int kStreamNotEntitled = 2;
inline constexpr int kStreamUnsupported = 3;
inline constexpr int kStreamServerFailure = 4;
inline constexpr int kStreamOtherFailure = 5;
inline constexpr int kStreamExpiredKey = 6;

// Worker states.
inline constexpr int kWorkerStopped = 0;
inline constexpr int kWorkerStarting = 1;
inline constexpr int kWorkerWaiting = 2;
inline constexpr int kWorkerFailed = 3;
inline constexpr int kWorkerLineReceived = 4;

// How the streaming worker connects and how long it waits.
struct StreamingOptions {
    std::string logPath;         // the streaming log ("prophet.log"); empty: no log
    int openingLineSeconds = 10; // for the server's first line after the request
    int idleSeconds = 35;        // without a record before the connection counts as dead
    platform::HttpLimits limits; // connect time-out of the request
};

} // namespace feeds

// Receives the streaming worker's events, on the worker's thread. A handler must not wait for
// the worker to end.
class CStreamingEventSink {
public:
    virtual ~CStreamingEventSink() = default;
    virtual void OnStreamEvent(int code, int argument) = 0;
};

// Owns the one long-lived POST to the Prophet streaming server: a worker thread that sends the
// symbols of the data client's last quote request and turns every streamed line into a quote
// merge or queued ticks of the matching security of that list.
class CStreamingThread {
public:
    CStreamingThread(CProphetDataClient& client, CStreamingEventSink& sink, std::string symbols,
                     feeds::StreamingOptions options = {});
    ~CStreamingThread();
    CStreamingThread(const CStreamingThread&) = delete;
    CStreamingThread& operator=(const CStreamingThread&) = delete;

    // Refreshes the quote list for the symbols and starts the worker; false when the quotes
    // could not be had or the worker could not start.
    bool Start(bool log);
    // Asks the worker to end; with wait, returns once it has. A worker is always joined before
    // a new one starts and before the owner goes.
    void Stop(bool wait);
    bool Restart(const std::string& symbols, bool wait, bool log);

    const std::string& Symbols() const { return m_symbols; }
    // The current worker's state (kWorkerStopped when there is none).
    int State() const;
    bool IsRunning() const;

    struct Context;

private:
    void Join();

    CProphetDataClient& m_client;
    CStreamingEventSink& m_sink;
    std::string m_symbols;
    feeds::StreamingOptions m_options;
    std::thread m_thread;
    std::shared_ptr<Context> m_context;
};
