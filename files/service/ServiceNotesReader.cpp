#include "files/service/ServiceNotesReader.h"

#include "database/functiondb/MDBTextLines.h"
#include "database/portfolio/tables/UDBNotesTable.h"

#include <istream>

namespace files {

bool ReadServiceNotes(std::istream& in,
                      const std::function<void(const foundation::DateTime& date, const std::string& text)>& note,
                      std::string& error)
{
    using foundation::DateTime;
    DateTime date(0.0);
    bool inText = false;
    std::string text;
    std::string line;
    while (database::ReadTextLine(in, line)) {
        if (inText) {
            if (line == CUDBNotesSet::kTextEnd) {
                inText = false;
                note(date, text);
                date = DateTime(0.0);
                continue;
            }
            if (!text.empty())
                text += "\r\n";
            // A note's own line that reads as the end marker was stuffed by the writer.
            text += database::UnstuffEndMarker(line, CUDBNotesSet::kTextEnd);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            continue;
        }
        const size_t colon = line.find(": ");
        const std::string key = colon == std::string::npos ? line : line.substr(0, colon + 2);
        if (key == CUDBNotesSet::kDateTimeKeyword) {
            date = DateTime();
            if (!date.ParseDateTime(line.substr(colon + 2)) || date.Value() == 0.0) {
                error = "Internal Error. Notes date invalid";
                return false;
            }
        } else if (key == CUDBNotesSet::kTextStart) {
            if (!date.IsValid() || date.Value() == 0.0) {
                error = "Internal Error. Notes date missing";
                return false;
            }
            inText = true;
            text.clear();
        } else {
            error = "Internal Error. Invalid notes file";
            return false;
        }
    }
    if (inText) {
        error = "Internal Error. Incomplete notes file";
        return false;
    }
    return true;
}

} // namespace files
