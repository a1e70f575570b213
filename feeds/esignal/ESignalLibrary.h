#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace feeds {

// A manual-reset event: set until reset, waited on with a time-out.
class ManualEvent {
public:
    void Set()
    {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_set = true;
        }
        m_changed.notify_all();
    }
    void Reset()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_set = false;
    }
    bool Wait(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, limit, [this] { return m_set; });
    }
    bool IsSet() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_set;
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
};

// The vendor's data-manager library as the eSignal source uses it. The library exists only for
// another platform: the program has no implementation (the source then reports itself not
// installed) and tests use an in-process fake.
class ESignalLibrary {
public:
    static constexpr int kInterfaceLevel = 77;
    static constexpr short kNoMessage = -109;
    static constexpr short kBufferTooSmall = -4;
    using AppBlock = std::array<std::uint8_t, 26>;
    using ReplyBlock = std::array<std::uint8_t, 390>;

    virtual ~ESignalLibrary() = default;
    // 0, or the library's code; the 16-bit value at byte 128 of the reply is its interface level.
    virtual short Connect(int level, const AppBlock& application, ReplyBlock& reply) = 0;
    virtual void Disconnect() = 0;
    // 0 when the attempt started; the result arrives as a message of type 0. The library sets the
    // data event whenever messages wait.
    virtual short OpenChannel(const std::string& server, const std::string& user, const std::string& password, int kind,
                              std::int32_t& handle, ManualEvent& dataEvent) = 0;
    virtual void CloseChannel(std::int32_t handle) = 0;
    // 0: a message (data holds size bytes); kNoMessage; kBufferTooSmall (size: the size needed);
    // another value: an error. data.size() is the capacity offered.
    virtual short FetchMessage(std::int32_t handle, int& type, int& value, std::string& symbol,
                               std::vector<std::uint8_t>& data, std::size_t& size) = 0;
    virtual short AddSymbol(std::int32_t handle, const std::string& symbol) = 0;
    virtual short RemoveSymbol(std::int32_t handle, const std::string& symbol) = 0;
    virtual double PriceToDecimal(std::int32_t price, std::uint8_t format) = 0;
    // The request value comes back with every reply.
    virtual short RequestDailyBars(std::int32_t handle, const std::string& symbol, long start, long end, int period,
                                   std::int32_t request) = 0;
    virtual short RequestIntradayBars(std::int32_t handle, const std::string& symbol, long long start, long long end,
                                      int minutes, const std::string& options, std::int32_t request) = 0;
    virtual short RequestTickData(std::int32_t handle, const std::string& symbol, long long start, long long end,
                                  const std::string& options, std::int32_t request) = 0;
};

// The vendor's data-manager program, which must run for streaming.
class ESignalDataManager {
public:
    virtual ~ESignalDataManager() = default;
    virtual bool IsRunning() = 0;
    // The start folder from the vendor's settings (what was read, at most 300 characters).
    virtual std::string ReadStartPath() = 0;
    virtual bool Start(const std::string& program) = 0;
};

} // namespace feeds
