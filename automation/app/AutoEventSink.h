#pragma once

#include "automation/server/AutomationObjectMap.h"

#include <string>

namespace automation {

// An object argument of an event: the class and id of the object the client may then call; an
// id of 0 or less stands for no object.
struct AutoObjectRef {
    AutoClassId classId = AutoClassId::kField;
    long id = 0;

    bool IsNull() const { return id <= 0; }
};

// The receiver of the application's events: the D-Bus adaptor sends them to every client as
// signals; tests record them. Called on the main thread only.
class AutoEventSink {
public:
    virtual ~AutoEventSink() = default;
    // Whether any client listens; events are dropped while none does.
    virtual bool HasClients() const = 0;

    virtual void Alert(const std::string& text, AutoObjectRef field, double date, short latest) = 0;
    virtual void ImportEvent(long code, AutoObjectRef series, double date) = 0;
    virtual void Message(const std::string& text, double date, AutoObjectRef series, AutoObjectRef group) = 0;
    virtual void SeriesValuesChanged(AutoObjectRef series, double first, double last) = 0;
    virtual void ProcessingStateChanged(long state) = 0;
    virtual void SeriesChanged(AutoObjectRef series, long change) = 0;
    virtual void FieldChanged(AutoObjectRef field, long change) = 0;
    virtual void GroupChanged(AutoObjectRef group, long change) = 0;
    virtual void MessageEx(const std::string& text, long type, double date, AutoObjectRef series,
                           AutoObjectRef group) = 0;
};

} // namespace automation
