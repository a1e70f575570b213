#pragma once

#include "views/panes/DateTexts.h"

namespace app {

class COrvantaApp;

// The date-text role of the program's panes: the user's locale formats. A host class derives from
// it beside its host interface.
class AppDateTexts : public virtual views::DateTexts {
public:
    explicit AppDateTexts(COrvantaApp& app) : m_app(app) {}

    std::string FormatDateWithMonthName(const foundation::DateTime& date, int style, bool withTime,
                                        unsigned flags) const override;

private:
    COrvantaApp& m_app;
};

} // namespace app
