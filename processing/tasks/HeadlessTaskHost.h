#pragma once

#include "processing/tasks/TaskHost.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace processing {

// The task manager's host without a user interface (tests, benchmarks, a program run for
// automation): the "main thread" is the thread that made the host and runs what was posted when
// it calls PumpMainThread; locks are the application services' global locks; messages go to the
// application services; portfolio databases come from the given opener; questions answer No.
class HeadlessTaskHost : public TaskHost {
public:
    // Opens a portfolio database object for the calling thread (null: none available), and
    // closes it again.
    using DatabaseOpener = std::function<CUDBDatabase*(const std::string& tag)>;
    using DatabaseCloser = std::function<void(const std::string& tag, CUDBDatabase* database)>;

    HeadlessTaskHost();
    // Closes the connections still kept.
    ~HeadlessTaskHost() override;
    HeadlessTaskHost(const HeadlessTaskHost&) = delete;
    HeadlessTaskHost& operator=(const HeadlessTaskHost&) = delete;
    void SetDatabaseAccess(DatabaseOpener open, DatabaseCloser close);
    // Whether the worker slots' connections are kept from one task to the next, as the program's
    // pool keeps them; off by default (every task opens its own, and the closer gets each back).
    void SetKeepWorkerConnections(bool keep);
    std::size_t KeptCount() const;

    bool IsMainThread() const override { return std::this_thread::get_id() == m_mainThread; }
    bool HasMainFrame() const override { return true; }
    void PostToMainThread(std::function<void()> work) override;
    void PostToMainThreadAfter(int milliseconds, std::function<void()> work) override;
    // Runs every item that is due and was posted before the call.
    void PumpMainThread() override;
    // Pumps until the condition holds or the time is over; whether it holds.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
    std::size_t PostedCount() const;

    bool AcquireGlobalLock(int lockNumber) override;
    void ReleaseGlobalLock(int lockNumber) override;
    bool HoldsAnyGlobalLock() const override;
    int GetHeldGlobalLock() const override;

    CUDBDatabase* AcquirePortfolioWithOptions(const std::string& tag, unsigned options) override;
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override;
    std::uint64_t KeepPortfolioDatabase(const std::string& tag, CUDBDatabase* database) override;
    CUDBDatabase* TakeKeptPortfolioDatabase(const std::string& tag, std::uint64_t id) override;
    void DropKeptPortfolioDatabase(std::uint64_t id) override;

    void AddMessage(int source, const std::string& text, int type, int flags = 0) override;
    void AddFieldMessage(long fieldId, const std::string& text, int type, int flags = 0) override;

private:
    struct Posted {
        std::chrono::steady_clock::time_point due;
        std::function<void()> work;
    };
    std::thread::id m_mainThread;
    mutable std::mutex m_mutex;
    std::vector<Posted> m_posted;
    std::condition_variable m_postedWake; // PumpUntil wakes on a post as a message loop does
    std::uint64_t m_postCount = 0;
    DatabaseOpener m_open;
    DatabaseCloser m_close;
    struct Kept {
        std::string tag;
        CUDBDatabase* database = nullptr;
    };
    bool m_keep = false;
    std::uint64_t m_lastKeptId = 0;
    std::map<std::uint64_t, Kept> m_kept; // under m_mutex
};

} // namespace processing
