#pragma once

#include <memory>

namespace dialogs {
class DateRangeTexts;
class OptionsServices;
} // namespace dialogs

namespace foundation {
class UserQuestions;
} // namespace foundation

namespace app {

class COrvantaApp;
struct LowerLayerParts;

// The interfaces the layers below declare and the program answers: the questions of the lower
// layers as the program's boxes, the binder of external-function libraries, the options pages'
// services, the date-range texts and the import request nodes' services. What has a global slot
// is installed for the life of this object and put back afterwards (when still ours).
class LowerLayerServices {
public:
    explicit LowerLayerServices(COrvantaApp& app);
    ~LowerLayerServices();
    LowerLayerServices(const LowerLayerServices&) = delete;
    LowerLayerServices& operator=(const LowerLayerServices&) = delete;

    foundation::UserQuestions& Questions();
    dialogs::OptionsServices& Options();
    const dialogs::DateRangeTexts& DateTexts() const;

private:
    std::unique_ptr<LowerLayerParts> m_parts;
};

} // namespace app
