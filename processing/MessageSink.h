#pragma once

#include <string>

namespace processing {

// Where the managers, the automation objects and the portfolio pane post a message for the
// Messages list: its source (a group, or a program area's code when 0 or below), text, type and
// flags as the message manager takes them. Their hosts derive from it virtually.
class MessageSink {
public:
    virtual ~MessageSink() = default;

    virtual void AddMessage(int source, const std::string& text, int type, int flags = 0) = 0;
};

} // namespace processing
