// The wizard's setters, the final validation of a text file and the working copy that is imported.
#include "foundation/time/Period.h"
#include "import/text/TextFileValidator.h"

#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace {

// Periodicity words of an imported text file: intraday one minute, or daily.
constexpr int kThreeSecondsDigits = 3;
// Compared with dataLines, which counts the header too: a blank line is counted as dropped once
// three lines have been written, for example a header and two rows.
constexpr int kMinDataLinesBeforeEnd = 2;

// Looks at the count characters just before end, which is exclusive. The first test keeps end -
// count from wrapping below zero. The start of the field is not known here, so callers compare the
// field's length themselves. The cast is needed because isdigit is undefined for negative char
// values.
bool endsInDigits(const std::string& text, size_t end, size_t count)
{
    if (end < count)
        return false;
    for (size_t i = end - count; i < end; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

// Start and end of a column's field (numbered from 1) in a delimited line; false when the line
// has fewer fields.
bool fieldSpan(const std::string& line, char delimiter, int column, size_t& start, size_t& end)
{
    // A delimiter between quotes does not end a field, and the span keeps the quotes: in a,"b,c",d
    // column 2 gives start 2 and end 7. A doubled quote toggles twice and so changes nothing,
    // while an unclosed one stretches its field to the end of the line.
    size_t pos = 0;
    for (int c = 1;; ++c) {
        bool quoted = false;
        size_t stop = pos;
        while (stop < line.size() && (quoted || line[stop] != delimiter)) {
            if (line[stop] == '"')
                quoted = !quoted;
            ++stop;
        }
        if (c == column) {
            start = pos;
            end = stop;
            return true;
        }
        // Tested after the column match, so a line that ends in a delimiter still has an empty
        // last field: "a," gives column 2 as start 2, end 2, and false for column 3.
        if (stop >= line.size())
            return false;
        pos = stop + 1;
    }
}

// "1 line that does not fit ... (line 4)." or "3 lines ... (lines 4, 9, 12)."; at most ten numbers.
std::string skippedLinesWarning(const std::vector<long>& lines)
{
    // The count in front is the full one and just the list is cut: twelve lines give "12 lines",
    // ten numbers and ", ...". An empty list would still give a sentence, so PrepareImport calls
    // this for a non-empty list only.
    constexpr size_t kNumbersShown = 10;
    const bool one = lines.size() == 1;
    std::string text =
        std::to_string(lines.size()) + (one ? " line that does not fit the file's layout was skipped (line "
                                            : " lines that do not fit the file's layout were skipped (lines ");
    for (size_t i = 0; i < lines.size() && i < kNumbersShown; ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > kNumbersShown)
        text += ", ...";
    return text + ").";
}

// "A copy of the header line inside the data was left out (line 12)." or "3 copies ... (lines ...)".
std::string headerCopiesWarning(const std::vector<long>& lines)
{
    constexpr size_t kNumbersShown = 10;
    const bool one = lines.size() == 1;
    std::string text = one ? std::string("A copy of the header line inside the data was left out (line ")
                           : std::to_string(lines.size()) + " copies of the header line inside the data were left out "
                                                            "(lines ";
    for (size_t i = 0; i < lines.size() && i < kNumbersShown; ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > kNumbersShown)
        text += ", ...";
    return text + ").";
}

// "1 line with fewer fields than the header was imported with its missing values left empty (line
// 4)." or "3 lines ... with their missing values left empty (lines ...)"; at most ten numbers.
std::string shortLinesWarning(const std::vector<long>& lines)
{
    constexpr size_t kNumbersShown = 10;
    const bool one = lines.size() == 1;
    std::string text = std::to_string(lines.size()) +
                       (one ? " line with fewer fields than the header was imported with its missing values left "
                              "empty (line "
                            : " lines with fewer fields than the header were imported with their missing values left "
                              "empty (lines ");
    for (size_t i = 0; i < lines.size() && i < kNumbersShown; ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    if (lines.size() > kNumbersShown)
        text += ", ...";
    return text + ").";
}

// Removes blanks only, not tabs; a text of nothing but blanks becomes empty.
std::string leftTrimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

std::string CTextFileValidator::GetStatusText() const
{
    std::string text;
    switch (m_status) {
    case kOpenFailed:
        text = "This file could not be opened. It may currently be opened by another application.";
        break;
    case kWorkingCopyFailed:
        text = "A temporary copy of this file could not be created.";
        break;
    case kDefaultsAssigned:
        text = "Default settings have been assigned for reading this text file.";
        break;
    case kSettingsReloaded:
        text = "The formatting settings that were previously used for this file have been reloaded.";
        break;
    case kChangedOnDialog:
    case kChangedOnDialog + 1:
        text = "The settings have been modified on this dialog.";
        break;
    default:
        text = "Internal Error. An internal error occurred while processing this file.";
    }
    // A date value of 0 counts as no date, the same test as in CheckSettings. The sentence is
    // added whatever the status is, error texts included.
    if (m_fileNameDate.IsValid() && m_fileNameDate.Value() != 0.0)
        text += " The filename contains valid date information.";
    return text;
}

// A refused name leaves the status and the settings as they were. The upper limit is kMaxColumns
// and not m_columnCount, so a name can be stored for a column the layout does not have at the
// moment. The sample is not parsed again.
bool CTextFileValidator::SetColumnName(int column, const std::string& name)
{
    if (column < 1 || column > kMaxColumns || !CanNameColumn(name))
        return false;
    m_columnNames[column] = name;
    m_status = kChangedOnDialog;
    m_settingsChanged = true;
    return true;
}

// Moves the right edge of a fixed-width column while the columns after it keep their place in the
// line. With widths 10, 5, 8, narrowing column 1 to 6 splits it and gives 6, 4, 5, 8. Widening it
// to 17 uses up the 5 and takes 2 from the 8, which gives 17, 6. The sum stays 23 in both cases.
bool CTextFileValidator::SetColumnBoundary(int column, int width)
{
    if (width < 1 || width > kMaxFieldWidth || column < 1 || column > m_columnCount)
        return false;
    const int old = m_columnWidths[column];
    m_columnWidths[column] = width;
    m_status = kChangedOnDialog;
    m_delimiterNotFound = false;
    // An unchanged width still sets the status and clears m_delimiterNotFound, but the settings do
    // not count as changed and the sample is not parsed again.
    if (width == old)
        return true;
    // Closes the gap by moving the later columns down one place. Just the width of the freed last
    // slot is cleared; its name and type stay behind, beyond m_columnCount, where loops up to the
    // count do not reach them.
    auto removeColumn = [this](int at) {
        for (int c = at; c < m_columnCount; ++c) {
            m_columnWidths[c] = m_columnWidths[c + 1];
            m_columnNames[c] = m_columnNames[c + 1];
            m_columnTypes[c] = m_columnTypes[c + 1];
        }
        m_columnWidths[m_columnCount] = 0;
        --m_columnCount;
    };
    if (width < old) {
        // Keeps the highest index written, c + 1, within kMaxColumns.
        if (m_columnCount < kMaxColumns) {
            // Runs from the last column down, so that each entry is copied on before its slot is
            // overwritten.
            for (int c = m_columnCount; c > column; --c) {
                m_columnWidths[c + 1] = m_columnWidths[c];
                m_columnNames[c + 1] = m_columnNames[c];
                m_columnTypes[c + 1] = m_columnTypes[c];
            }
            m_columnWidths[column + 1] = old - width;
            ++m_columnCount;
        }
    } else {
        int rest = width - old;
        while (rest > 0 && column < m_columnCount) {
            const int next = m_columnWidths[column + 1];
            // A next column wider than the rest just gives up that much and ends the loop. One
            // exactly as wide as the rest is removed whole, so it does not stay behind with width
            // 0, which ConvertDataLine reads as "to the end of the line".
            if (next != 0 && next > rest) {
                m_columnWidths[column + 1] = next - rest;
                break;
            }
            rest -= next;
            removeColumn(column + 1);
        }
    }
    m_settingsChanged = true;
    ParseSample(false);
    return true;
}

// The three setters of the date format read the date in the file name again as well as the sample,
// since a new format can change both. The setters for the decimal symbol, the times, the header
// and the skipped lines parse the sample alone.
void CTextFileValidator::SetDateDelimiter(char separator)
{
    m_dateFormat.m_dateSeparator = separator;
    m_settingsChanged = true;
    ParseFileNameDate(false);
    ParseSample(false);
}

void CTextFileValidator::SetDateOrder(const std::string& order)
{
    m_dateFormat.m_order = order;
    m_settingsChanged = true;
    ParseFileNameDate(false);
    ParseSample(false);
}

void CTextFileValidator::SetFourDigitYears(bool fourDigits)
{
    m_dateFormat.m_fourDigitYear = fourDigits;
    m_settingsChanged = true;
    ParseFileNameDate(false);
    ParseSample(false);
}

void CTextFileValidator::SetDecimalSymbol(const std::string& symbol)
{
    m_decimalSymbol = symbol;
    m_settingsChanged = true;
    ParseSample(false);
}

void CTextFileValidator::SetFirstRowHasNames(bool names)
{
    m_firstRowHasNames = names;
    m_settingsChanged = true;
    ParseSample(false);
}

void CTextFileValidator::SetSecondsDigits(int digits)
{
    // The time format is changed only when it holds a time and the date format does not. When both
    // or neither hold one, the date format is changed. SetTimeDelimiter picks in the same way, so
    // both settings land in the same format.
    CDateTimeFormat& format = m_dateFormat.m_timePresent || !m_timeFormat.m_timePresent ? m_dateFormat : m_timeFormat;
    format.m_secondsDigits = digits;
    m_settingsChanged = true;
    ParseSample(false);
}

void CTextFileValidator::SetTimeDelimiter(char separator)
{
    CDateTimeFormat& format = m_dateFormat.m_timePresent || !m_timeFormat.m_timePresent ? m_dateFormat : m_timeFormat;
    format.m_timeSeparator = separator;
    m_settingsChanged = true;
    ParseSample(false);
}

void CTextFileValidator::SetLinesToSkip(int count)
{
    // A negative count is stored as 0, so no line is skipped.
    m_linesToSkip = count < 0 ? 0 : count;
    m_settingsChanged = true;
    ParseSample(false);
}

// An empty delimiter means columns of fixed width; of a longer text, ConvertDataLine and
// PrepareWorkingCopy use the first character alone. The not-found flag is cleared because
// CheckSettings would otherwise go on blaming the delimiter for a missing date.
void CTextFileValidator::SetFieldDelimiter(const std::string& delimiter)
{
    m_fieldDelimiter = delimiter;
    m_delimiterNotFound = false;
    m_settingsChanged = true;
    ParseSample(false);
}

// Rewrites one line in place so that its time has colons and stands in the same field as the date.
// With comma fields and a time of six plain digits, "2024-01-02,093015,1.5" becomes "2024-01-02
// 09:30:15,1.5". position and width are used for fixed-width lines only. False can leave the line
// half changed, and it ends the whole copy in PrepareWorkingCopy.
bool CTextFileValidator::ConvertDataLine(std::string& line, int dateColumn, int timeColumn, int position, int width,
                                         bool headerLine) const
{
    const bool fixed = m_fieldDelimiter.empty();
    const char delimiter = fixed ? 0 : m_fieldDelimiter[0];
    // Without a time column of its own, the time is looked for in the date field; 0 means there is
    // neither.
    const int timeField = timeColumn != 0 ? timeColumn : dateColumn;
    const CDateTimeFormat& format = timeColumn != 0 ? m_timeFormat : m_dateFormat;
    size_t start = 0;
    size_t end = 0;
    if (fixed) {
        // Width 0 takes the rest of the line. A line that ends before the field does is refused,
        // the header included, which keeps the index arithmetic below inside the text.
        if (position < 0 || width < 0 || static_cast<size_t>(position) > line.size())
            return false;
        start = static_cast<size_t>(position);
        end = width > 0 ? start + static_cast<size_t>(width) : line.size();
        if (end > line.size())
            return false;
    } else if (timeField != 0 && !fieldSpan(line, delimiter, timeField, start, end)) {
        return false;
    }
    int fieldWidth = static_cast<int>(end - start);
    // The header is left out because its field holds a name and no digits to convert. In a
    // delimited line the digits must run up to the end of the field: a blank or a quote after them
    // makes the digit tests below fail.
    if (!headerLine && timeField != 0 && format.m_timePresent) {
        // The digits end before a fixed field's trailing blanks.
        size_t digitsEnd = end;
        if (fixed)
            while (digitsEnd > start && line[digitsEnd - 1] == ' ')
                --digitsEnd;
        if (format.m_secondsDigits == kThreeSecondsDigits) {
            if (!endsInDigits(line, digitsEnd, 3) || digitsEnd - start < 3)
                return false;
            // Drops the first of the last three digits, so "0930015" becomes "093015" and the
            // two-digit steps below fit. A fixed-width field gets a blank after the digits in
            // exchange, which keeps the later columns in place; a delimited field simply ends one
            // character earlier.
            line.erase(digitsEnd - 3, 1);
            --digitsEnd;
            if (fixed)
                line.insert(digitsEnd, " ");
            else
                --end;
        }
        if (format.m_timeSeparator == 0) {
            const bool seconds = format.m_secondsDigits > 0;
            const size_t needed = seconds ? 4 : 2;
            if (digitsEnd - start < needed || !endsInDigits(line, digitsEnd, needed))
                return false;
            // The right-hand colon goes in first, since it leaves the position digitsEnd - 4
            // valid: "093015" becomes "0930:15" and then "09:30:15". Counting from the right also
            // copes with a one-digit hour, "93015" giving "9:30:15".
            line.insert(digitsEnd - 2, ":");
            if (seconds)
                line.insert(digitsEnd - 4, ":");
            const size_t inserted = seconds ? 2 : 1;
            end += inserted;
            fieldWidth += static_cast<int>(inserted);
        }
    }
    // Joins the time to the field before it. CheckSettings has made sure that this is the date, by
    // asking for the time column to be date + 1.
    if (timeColumn > 1) {
        if (fixed) {
            if (headerLine) {
                line.replace(start, end - start, end - start, ' ');
            } else {
                // The first character must be blank, as it is what separates date and time once
                // they are read as one field. The time is then moved left behind that blank, "
                // 9:30" becoming " 9:30  ". Because the field starts with a blank, the resize pads
                // and never cuts.
                if (line[start] != ' ')
                    return false;
                const std::string field = line.substr(start, end - start);
                const std::string text = leftTrimmed(field);
                std::string moved = " " + text;
                moved.resize(field.size(), ' ');
                line.replace(start, end - start, moved);
            }
        } else if (start > 0) {
            // Header and data must lose the same field. "Date,Time,Open" becomes "Date,Open", and
            // in a data line the delimiter before the time becomes a blank. Where the delimiter is
            // itself a blank, an underscore is used, since a blank would still split the two.
            if (headerLine)
                line.erase(start - 1, end - start + 1);
            else
                line[start - 1] = delimiter == ' ' ? '_' : ' ';
        }
    }
    (void)fieldWidth;
    return true;
}

// Writes the file that is imported. Verbatim copies the bytes and leaves recordCount alone;
// otherwise lines are filtered and converted one by one. recordCount is set only if the last
// skipped line holds a number sign, so the caller gives it a start value. After a failure a partly
// written copy can remain.
bool CTextFileValidator::PrepareWorkingCopy(long& recordCount, bool verbatim)
{
    int timeColumn = 0;
    int dateColumn = 0;
    int position = 0;
    int width = 0;
    int dateStart = 0; // where the date field of a fixed-length line starts
    const bool fixed = m_fieldDelimiter.empty();
    const char delimiter = fixed ? 0 : m_fieldDelimiter[0];
    if (!verbatim) {
        // start is the sum of the widths before column c: with widths 10 and 8, column 2 starts at
        // 10. The step adds the width of c before c moves on. The search stops at the first column
        // that holds a time.
        for (int c = 1, start = 0; c <= m_columnCount; start += m_columnWidths[c], ++c) {
            if (m_columnTypes[c] == "Date" && dateColumn == 0) {
                dateColumn = c;
                dateStart = start;
            }
            if (m_columnTypes[c] == "Date/Time" || m_columnTypes[c] == "Time") {
                timeColumn = m_columnTypes[c] == "Time" ? c : 0;
                if (m_columnTypes[c] == "Date/Time") {
                    dateColumn = c;
                    dateStart = start;
                }
                if (fixed) {
                    position = start;
                    width = m_columnWidths[c];
                }
                break;
            }
        }
        // A time in column 1 has no date field before it to be joined to.
        if (m_status < kOpened || timeColumn == 1)
            return false;
    }
    // A data line fits the layout when it holds the delimiter of a file of several columns and its
    // date field begins with a digit; a note or a total line among the rows does not, and is left
    // out with its line number instead of being read as a row with shifted or empty cells.
    const std::string blankCell = std::string(" \t\"") + delimiter;
    const auto columns = static_cast<std::ptrdiff_t>(m_columnCount);
    auto fitsLayout = [&](const std::string& text) {
        if (!fixed) {
            // Counted fast first (this runs for every row): without quotes the fields are where
            // the delimiters are, and most lines have no more of them than the columns need.
            const auto delimiters = std::count(text.begin(), text.end(), delimiter);
            // A line without any delimiter cannot be a row of several columns; a file of one
            // column has none by nature.
            if (columns > 1 && delimiters == 0)
                return false;
            // Values beyond the last column: every cell of the line would stand one column off.
            size_t beyond = 0;
            size_t beyondEnd = 0;
            // With three columns "a,b,c," fits, because what follows the last column is blank,
            // while "a,b,c,d" does not. blankCell holds the delimiter too, so a longer run of
            // trailing delimiters also passes. Without quotes, fewer delimiters than columns
            // cannot make an extra field, and the slower search is spared.
            if ((delimiters >= columns || text.find('"') != std::string::npos) &&
                fieldSpan(text, delimiter, m_columnCount + 1, beyond, beyondEnd) &&
                text.find_first_not_of(blankCell, beyond) != std::string::npos)
                return false;
        }
        // Without a date column the date comes from the file name, and there is no field to test
        // for a digit.
        if (dateColumn == 0)
            return true;
        size_t start = static_cast<size_t>(dateStart);
        size_t end = text.size();
        if (!fixed && !fieldSpan(text, delimiter, dateColumn, start, end))
            return false;
        while (start < end && (text[start] == ' ' || text[start] == '\t' || text[start] == '"'))
            ++start;
        // start < end also rejects a fixed-width line that is too short to reach its date field,
        // as start then lies beyond the text.
        return start < end && std::isdigit(static_cast<unsigned char>(text[start]));
    };
    // A data line of fewer fields than the file has columns: its bar is imported with the missing
    // values empty, and the line is named, never passed over in silence.
    auto isShort = [&](const std::string& text) {
        if (fixed || columns < 2)
            return false;
        // Five columns need four delimiters: "2024-01-02,1,2" is short, "2024-01-02,1,2,," is not,
        // as its empty fields are there. With quotes a delimiter may be part of a value, so the
        // last field is looked up instead.
        if (text.find('"') == std::string::npos)
            return std::count(text.begin(), text.end(), delimiter) < columns - 1;
        size_t start = 0;
        size_t end = 0;
        return !fieldSpan(text, delimiter, m_columnCount, start, end);
    };
    // Cleared for each run, because PrepareImport turns these lists into warnings after the call,
    // even when the copy failed.
    m_droppedBlankLines = 0;
    m_skippedLines.clear();
    m_headerCopies.clear();
    m_shortLines.clear();
    std::ifstream in(m_readPath, std::ios::binary);
    if (!in) {
        // Named as the user knows the file, never by the copy of it that is read.
        foundation::App().ReportFileException(m_sourcePath, "it could not be read");
        return false;
    }
    std::ofstream out(m_workingCopyPath, std::ios::binary | std::ios::trunc);
    if (!out) {
        foundation::App().ReportFileException(m_workingCopyPath, "it could not be created");
        return false;
    }
    // Streaming an empty buffer would set the fail bit of out, so an empty source is not streamed
    // and gives an empty copy and success.
    if (verbatim) {
        // The first test copy: the file's bytes as they are.
        if (in.peek() != std::char_traits<char>::eof())
            out << in.rdbuf();
        out.flush();
        if (!out)
            foundation::App().ReportFileException(m_workingCopyPath, "it could not be written");
        return static_cast<bool>(out);
    }
    // Left in, the mark would stand before the first field: a first row that starts with its date
    // would fail the digit test in fitsLayout.
    skipByteOrderMark(in);
    std::string line;
    long lineNumber = 0;
    long dataLines = 0;
    // The header line as read; a copy of it further down (two exports joined into one file) is
    // not data and is left out like a blank line.
    std::string headerText;
    while (std::getline(in, line)) {
        // Counts every line read, skipped and blank ones too, so that the numbers in the warnings
        // are those of the user's file.
        ++lineNumber;
        if (lineNumber <= m_linesToSkip) {
            const auto hash = line.find('#');
            // Only the last of the skipped lines can give the record count, taken from the text
            // after its first number sign. A line that begins with the sign is not used.
            if (lineNumber == m_linesToSkip && hash != std::string::npos && hash > 0)
                recordCount = foundation::StringToLong(line.substr(hash + 1));
            continue;
        }
        // Done before the blank test, so that an empty line ending in CR LF counts as blank. The
        // copy is written with plain line feeds.
        if (line.find('\r') != std::string::npos)
            line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // The first character after leading blanks (no copy of the line: this runs for every row).
        const auto first = line.find_first_not_of(' ');
        if (first == std::string::npos) {
            // A blank line inside the data used to end the copy unnoticed; it is left out instead.
            if (dataLines > kMinDataLinesBeforeEnd)
                ++m_droppedBlankLines;
            continue;
        }
        if (line.compare(first, 4, "<!--") == 0)
            continue;
        // dataLines stays 0 until a line is written, so blank lines and "<!--" lines above the
        // header do not take its place.
        const bool header = m_firstRowHasNames && dataLines == 0;
        if (header)
            headerText = headerKey(line);
        else if (m_firstRowHasNames && headerKey(line) == headerText) {
            // Compared before the layout test, which would otherwise report most repeated headers
            // as lines that do not fit, their date field holding a name.
            m_headerCopies.push_back(lineNumber);
            continue;
        }
        if (!header && !fitsLayout(line)) {
            m_skippedLines.push_back(lineNumber);
            continue;
        }
        // Must come before ConvertDataLine, which replaces the delimiter in front of a time
        // column: a complete row would then look one field short.
        if (!header && isShort(line))
            m_shortLines.push_back(lineNumber);
        if (!ConvertDataLine(line, dateColumn, timeColumn, position, width, header))
            return false;
        ++dataLines;
        out << line << "\n";
    }
    // Write errors can stay hidden in the buffer until the flush, so the stream is tested after
    // it.
    out.flush();
    if (!out) {
        foundation::App().ReportFileException(m_workingCopyPath, "it could not be written");
        return false;
    }
    return true;
}

bool CTextFileValidator::ValidateAndPrepareFile(bool reportIgnoredFields)
{
    // PrepareImport changes schema.ini and the working copy, so it runs only after the settings
    // have passed.
    return CheckSettings(reportIgnoredFields) && PrepareImport();
}

// Returns false at all times, so that a check can store its message and leave in one statement.
bool CTextFileValidator::fail(const std::string& text, const std::string& title)
{
    m_errorText = text;
    m_errorTitle = title;
    return false;
}

// The user's message names the step that was running; the exception's own text goes to the
// application's report. Callers declare step outside their try block so that it can still be read
// in the catch.
bool CTextFileValidator::failWithException(const std::exception& e, const std::string& step)
{
    foundation::App().ReportException(&e);
    if (foundation::App().IsDiagnosticMode())
        foundation::App().AddMessage(-5, "Exception during ValidateAndPrepareFile while " + step,
                                     foundation::kMessageDiagnostic);
    return fail("Exception while " + step, "Exception During Validation");
}

std::string CTextFileValidator::quotedFileName() const
{
    return "\"" + std::filesystem::path(m_sourcePath).filename().string() + "\"";
}

// The last matching column wins, and 0 means none: with "Date" in column 1 and "Date/Time" in
// column 4 the result is 4.
int CTextFileValidator::dateColumn() const
{
    int column = 0;
    for (int c = 1; c <= m_columnCount; ++c)
        if (m_columnTypes[c] == "Date" || m_columnTypes[c] == "Date/Time")
            column = c;
    return column;
}

// Stops at the first check that fails, so the order decides which message is shown. It changes no
// settings and writes no file.
bool CTextFileValidator::CheckSettings(bool reportIgnoredFields)
{
    const std::string name = quotedFileName();
    std::string step = "getting filename";
    try {
        if (m_sourcePath.empty())
            return fail("ValidateAndPrepareFile called without a file.", "File Reference Missing");
        if (m_status <= kDefaultsAssigned - 1)
            return fail(name + " could not be processed.", "File Import Error");

        step = "checking date field";
        const int date = dateColumn();
        int timeColumn = 0;
        bool numeric = false;
        int ignored = 0;
        for (int c = 1; c <= m_columnCount; ++c) {
            const std::string& type = m_columnTypes[c];
            if (type == "Time")
                timeColumn = c;
            else if (type == "Numeric")
                numeric = true;
            else if (type == "Ignored")
                ++ignored;
        }
        step = "reporting date errors";
        const bool fileNameDate = m_fileNameDate.IsValid() && m_fileNameDate.Value() != 0.0;
        // Without told-apart fields no date can be found either: the reason is the delimiter.
        if (date == 0 && !fileNameDate && m_delimiterNotFound)
            return fail("The fields of " + name + " could not be told apart.\n\nIts first " +
                            std::to_string(kDelimiterProbeLines) +
                            " lines do not separate their fields the same way with a comma, a tab, a semicolon, an "
                            "asterisk or a blank, nor in columns of fixed width.\nSave the file with one of these "
                            "delimiters, or choose its delimiter in the import wizard.",
                        "Field Delimiter Not Found");
        if (date == 0 && !fileNameDate)
            return fail("There are no fields currently selected as date fields\nin " + name +
                            ".\n\nThere must be at least one date field for the data to be imported\nor the file "
                            "name needs to have valid date information.",
                        "Date Field Missing");
        if (timeColumn != 0 && timeColumn != date + 1)
            return fail("The time field is not valid in " + name +
                            ".\n\nTime-only fields must immediately follow a date field for the data to be imported.",
                        "Time Field Not Valid");
        if (!numeric)
            return fail("There are no fields currently selected as numeric\ndata fields in " + name +
                            ".\n\nThere must be at least one data field for the data to import.",
                        "Numeric Data Field Missing");
        // Last but for the field names, so the layout has already passed the date, time and
        // numeric checks. A call with false goes on past this point, and PrepareImport still names
        // each ignored column in its warnings.
        if (reportIgnoredFields && ignored > 0)
            return fail("One or more fields in " + name +
                            "\ncontain information that will be ignored.\n\nThese fields will not be imported. "
                            "Please verify\nthat the information in these fields is not needed.",
                        "Fields Will Be Ignored");

        // SetColumnName tests only the names that are given through it, so all of them are tested
        // here, those of ignored columns included.
        step = "checking field names";
        for (int c = 1; c <= m_columnCount; ++c)
            if (!CanNameColumn(m_columnNames[c]))
                return fail(name + " contains an invalid field name, \"" + m_columnNames[c] + "\".",
                            "Invalid Field Name");
        return true;
    } catch (const std::exception& e) {
        return failWithException(e, step);
    }
}

bool CTextFileValidator::PrepareImport()
{
    const std::string name = quotedFileName();
    std::string step = "updating schema";
    try {
        if (m_sourcePath.empty() || m_status < kDefaultsAssigned)
            return fail(name + " could not be processed.", "File Import Error");
        // The old section goes before the new one is written. m_sectionFound is set after the
        // write, so a second call removes the section this one made.
        if (m_sectionFound && !RemoveSchemaSectionWithRetries())
            return fail("An error occurred processing " + name +
                            ".\n\nThe old schema.ini file entry could not be removed.",
                        "Error Processing File");
        if (!WriteSchemaSectionWithRetries())
            return fail("An error occurred processing " + name + ".\n\nThe schema.ini file could not be updated.",
                        "Error Processing File");
        m_sectionFound = true;

        step = "creating temp file";
        long records = 0;
        const bool copied = PrepareWorkingCopy(records, false);
        // Stored before copied is tested, so the warnings about skipped lines are there even when
        // the copy failed. The assignment of m_headerWarnings also drops the warnings of an
        // earlier run.
        m_nodeResult.recordCount = records;
        m_nodeResult.warnings = m_headerWarnings;
        // A column left out is always named, whether or not the caller asked about it above.
        for (int c = 1; c <= m_columnCount; ++c)
            if (m_columnTypes[c] == "Ignored")
                m_nodeResult.warnings.push_back("Column " + std::to_string(c) + " (\"" + m_columnNames[c] +
                                                "\") was not imported.");
        if (!m_skippedLines.empty())
            m_nodeResult.warnings.push_back(skippedLinesWarning(m_skippedLines));
        if (!m_headerCopies.empty())
            m_nodeResult.warnings.push_back(headerCopiesWarning(m_headerCopies));
        if (!m_shortLines.empty())
            m_nodeResult.warnings.push_back(shortLinesWarning(m_shortLines));
        if (!copied)
            return fail("An error occurred processing " + name +
                            ".\n\nA working copy of the file could not be created.",
                        "Error Processing File");

        step = "set periodicity";
        m_nodeResult.periodicity = m_intraday ? foundation::kPeriodOneMinute : foundation::kPeriodDaily;
        step = "set file date";
        m_nodeResult.fileDate = m_fileNameDate;

        step = "test attach";
        std::string attachError;
        // The first argument is true when there is no date column, that is, when the date comes
        // from the file name. Without an attacher the test counts as failed, and the message ends
        // without a reason.
        const bool attached = m_testAttacher && m_testAttacher(dateColumn() == 0, attachError);
        if (!attached)
            return fail("The text file could not be opened due to the following error:\n\n" + attachError,
                        "File Not Available");
        return true;
    } catch (const std::exception& e) {
        return failWithException(e, step);
    }
}
