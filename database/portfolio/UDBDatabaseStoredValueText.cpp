// The text of a stored cell of a series table, as the export of data series writes it.

#include "database/portfolio/UDBDatabase.h"

#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

// ---- text of a stored value ----

namespace {

// Decimals of a number in export text.
constexpr int kExportDecimals = 6;

} // namespace

std::string CUDBDatabase::FormatStoredValue(const foundation::DbValue& value, const std::string& dateFormat)
{
    using Kind = foundation::DbValue::Kind;
    switch (value.GetKind()) {
    case Kind::Date:
        return value.AsDate().Format(dateFormat);
    case Kind::Text:
        return value.TextRef();
    case Kind::Empty:
    case Kind::Null:
        return {};
    default:
        break;
    }
    const double number = value.AsDouble();
    return number == foundation::kMissingValue ? std::string()
                                               : foundation::FormatDouble(number, kExportDecimals, true);
}
