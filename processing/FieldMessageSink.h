#pragma once

#include <string>

namespace processing {

// Where the data and task managers post a message about one field, with the message manager's
// type and flag codes. Their hosts derive from it virtually.
class FieldMessageSink {
public:
    virtual ~FieldMessageSink() = default;

    virtual void AddFieldMessage(long fieldId, const std::string& text, int type, int flags = 0) = 0;
};

} // namespace processing
