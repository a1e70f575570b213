#pragma once

namespace processing {

// Whether there is a main frame that messages can be posted to, as the message and task managers
// ask it; their hosts derive from it virtually.
class MainFrameCheck {
public:
    virtual ~MainFrameCheck() = default;

    virtual bool HasMainFrame() const = 0;
};

} // namespace processing
