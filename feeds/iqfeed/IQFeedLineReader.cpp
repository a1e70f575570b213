/*
 * Joins the pieces a socket delivers into lines and hands them to a callback; between calls it
 * holds the unfinished start of a line and whether the current line is being skipped.
 */
#include "feeds/iqfeed/IQFeedLineReader.h"

namespace feeds {

namespace {

std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

} // namespace

void IQFeedLineReader::Take(std::string_view bytes, const std::function<void(const std::string& line)>& onLine)
{
    while (!bytes.empty()) {
        const auto end = bytes.find('\n');
        const std::string_view part = bytes.substr(0, end);
        bytes = end == std::string_view::npos ? std::string_view() : bytes.substr(end + 1);
        if (!m_skipping) {
            // With 4000 characters pending, a part of 200 makes 4200, over 4096: the pending text
            // is dropped, the line is counted once, and what follows is ignored up to the next
            // line feed.
            if (m_pending.size() + part.size() > kMaxLineLength) {
                m_pending.clear();
                m_skipping = true;
                ++m_skipped;
            } else {
                m_pending.append(part);
            }
        }
        if (end == std::string_view::npos)
            return; // the line goes on in the next delivery
        if (m_skipping) {
            m_skipping = false;
            continue;
        }
        const std::string line = trim(m_pending);
        m_pending.clear();
        if (line.rfind(kEndMessage, 0) == 0) {
            m_sawEnd = true;
            continue;
        }
        onLine(line);
    }
}

} // namespace feeds
