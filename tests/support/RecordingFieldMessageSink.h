#pragma once

#include "processing/FieldMessageSink.h"

#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// The field messages a host was given, as "field <id>/<type> <text>" (flags other than 0 add
// " flags <n>"); posted from any thread. A fake host derives from it beside its host interface.
class RecordingFieldMessageSink : public virtual processing::FieldMessageSink {
public:
    void AddFieldMessage(long fieldId, const std::string& text, int type, int flags) override
    {
        std::string entry = "field " + std::to_string(fieldId) + "/" + std::to_string(type) + " " + text;
        if (flags != 0)
            entry += " flags " + std::to_string(flags);
        std::lock_guard lock(m_fieldMutex);
        m_fieldMessages.push_back(std::move(entry));
    }
    std::vector<std::string> FieldMessages() const
    {
        std::lock_guard lock(m_fieldMutex);
        return m_fieldMessages;
    }

private:
    mutable std::mutex m_fieldMutex;
    std::vector<std::string> m_fieldMessages;
};

} // namespace testsupport
