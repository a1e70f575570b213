#pragma once

#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/common/options/OptionsSheet.h"

#include <memory>

class QGroupBox;

namespace dialogs {

class DateRangeStorage;

// "Analysis Range": the range of data the signal analyses run over, the usage dates of the sheet's
// working trading style, edited through the date-range controls.
class COptionsSignalPage : public COptionsPage, public CDateRangeHandler {
public:
    explicit COptionsSignalPage(COptionsSheet& sheet);
    ~COptionsSignalPage() override;

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    bool RangeChanged() const { return m_rangeChangedByUser; }
    QGroupBox* PromptBox() const { return m_prompt; }

private:
    QGroupBox* m_prompt = nullptr;
    std::unique_ptr<DateRangeStorage> m_storage;
    bool m_loaded = false;
    bool m_rangeChangedByUser = false;
};

} // namespace dialogs
