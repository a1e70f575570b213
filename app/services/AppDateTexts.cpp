#include "app/services/AppDateTexts.h"

#include "app/OrvantaApp.h"

namespace app {

std::string AppDateTexts::FormatDateWithMonthName(const foundation::DateTime& date, int style, bool withTime,
                                                  unsigned flags) const
{
    return m_app.Formats().FormatDateWithMonthName(date, style, withTime, flags);
}

} // namespace app
