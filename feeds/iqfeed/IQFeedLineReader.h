#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace feeds {

// Cuts what a client socket delivers into lines, each trimmed of blanks and line ends. A line
// longer than kMaxLineLength is skipped whole, to its end, and counted: its tail is never read as
// a line of its own.
class IQFeedLineReader {
public:
    static constexpr std::size_t kMaxLineLength = 4096;
    static constexpr std::string_view kEndMessage = "!ENDMSG!";

    explicit IQFeedLineReader(std::atomic<long>& skipped) : m_skipped(skipped) {}

    void Take(std::string_view bytes, const std::function<void(const std::string& line)>& onLine);
    // A line that starts with the end of a history reply has been taken.
    bool SawEnd() const { return m_sawEnd; }

private:
    std::atomic<long>& m_skipped;
    std::string m_pending; // the start of a line whose end has not arrived
    bool m_skipping = false;
    bool m_sawEnd = false;
};

} // namespace feeds
