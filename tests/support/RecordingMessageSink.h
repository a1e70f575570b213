#pragma once

#include "processing/MessageSink.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// One message as a host was given it.
struct PostedMessage {
    int source = 0;
    std::string text;
    int type = 0;
    int flags = 0;
};

// The messages a host was given, in order; posted from any thread. A fake host derives from it
// beside its host interface.
class RecordingMessageSink : public virtual processing::MessageSink {
public:
    void AddMessage(int source, const std::string& text, int type, int flags) override
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back({source, text, type, flags});
    }
    std::vector<PostedMessage> PostedMessages() const
    {
        std::lock_guard lock(m_postedMutex);
        return m_posted;
    }

private:
    mutable std::mutex m_postedMutex;
    std::vector<PostedMessage> m_posted;
};

} // namespace testsupport
