#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDatabaseManager;
class CDataManager;
class CMessageManager;
class CUDBDatabase;

namespace foundation {
class AppServices;
}

namespace processing {

class CTaskManager;
class MainThreadDispatcher;
class MessageHost;
class MessageSoundPlayer;
class ProcessingServices;

// The background processing of the program as one piece: the application services over the
// message and data managers, the task manager behind them, and the order in which they start and
// stop. The program (or a headless run) makes one, starts it once its work directory is open and
// stops it before closing; while it lives its services are foundation::App().
//
// A manager whose threads do not end within their stop's wait is never destroyed: the runtime
// then keeps all its parts (which those threads still reach) until the process ends.
class ProcessingRuntime {
public:
    struct Options {
        CDatabaseManager* pool = nullptr;           // borrowed
        MainThreadDispatcher* dispatcher = nullptr; // borrowed; required
        MessageHost* messageHost = nullptr;         // null: no main frame
        MessageSoundPlayer* sound = nullptr;        // null: silent
        // Whether the caller runs on the main thread; by default the thread that made the runtime.
        std::function<bool()> isMainThread;
        // Runs what has been posted to the main thread (the shut-down waits call it).
        std::function<void()> pumpMainThread;
        // Posts after a delay; by default a timer thread of the runtime posts to the dispatcher.
        std::function<void(int milliseconds, std::function<void()> work)> postAfter;
        // The portfolio objects of the task manager's threads; by default the pool's.
        std::function<CUDBDatabase*(const std::string& tag, unsigned options)> acquirePortfolio;
        std::function<void(const std::string& tag, CUDBDatabase* database)> releasePortfolio;
        // The external-function library of a function definition (empty: none).
        std::function<std::string(long definitionId)> functionLibraryPath;
        // Stores a work-directory setting the task manager publishes ("Task Manager Started");
        // null: the pool's settings.
        std::function<void(const std::string& key, const std::string& value)> publishSetting;
        // Puts a task's question (Stop Training, Stop Genetic) to the user on the main thread and
        // gives the answer's code (TaskHost::Answer); null: no one to ask (the headless answer).
        std::function<int(const std::string& text, const std::string& caption, int buttons)> askUser;
        std::chrono::milliseconds pauseStep{100};    // the data manager's wait unit
        std::chrono::milliseconds cancelStep{100};   // the task manager's stop: check interval
        std::chrono::milliseconds cancelLimit{2100}; // and bound
    };

    explicit ProcessingRuntime(Options options);
    // Builds on services made elsewhere (the program's shell services derive from
    // ProcessingServices); the runtime borrows them and installs them as foundation::App().
    ProcessingRuntime(Options options, ProcessingServices& services);
    ~ProcessingRuntime();
    ProcessingRuntime(const ProcessingRuntime&) = delete;
    ProcessingRuntime& operator=(const ProcessingRuntime&) = delete;

    // Attaches the task manager (processing stopped when asked) and starts the data manager's work.
    void Start(bool processingStopped);
    // Each stop with its bounded wait; false when the manager's threads did not end in time.
    bool StopTaskManager(bool temporary);
    bool StopDataManager();
    bool StopMessageManager();
    // All three in that order; false when any did not stop.
    bool Stop();
    bool IsStarted() const { return m_started; }
    // Whether every manager stopped (or none ever started).
    bool HasLiveThreads() const;

    ProcessingServices& Services() { return *m_services; }
    CTaskManager& TaskManager() { return *m_taskManager; }
    CDataManager& DataManager();
    CMessageManager& MessageManager();

private:
    class Host;
    class Listener;
    class Timer;

    void Build(Options options);

    Options m_options;
    std::unique_ptr<ProcessingServices> m_ownServices;
    ProcessingServices* m_services = nullptr;
    foundation::AppServices* m_previousServices = nullptr;
    std::unique_ptr<Timer> m_timer;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<Listener> m_listener;
    std::unique_ptr<CTaskManager> m_taskManager;
    bool m_started = false;
    bool m_taskThreadsLive = false;
    bool m_dataThreadsLive = false;
    bool m_messagesLive = false;
    bool m_taskStopped = true;
};

} // namespace processing
