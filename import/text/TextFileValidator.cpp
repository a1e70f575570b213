#include "import/text/TextFileValidator.h"

#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "import/text/HeaderCase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

using foundation::DateTime;

namespace {

const char* const kDateOrders[] = {"MDY", "DMY", "YMD", "YDM", "MYD", "DYM"};

// Candidate separators in the order they are preferred; the last stands for fixed-length columns.
constexpr char kCandidates[] = {',', '\t', ';', '*', ' '};
constexpr int kCandidateCount = 6;
constexpr int kFixedCandidate = 5;
constexpr int kBlankCandidate = 4;
// Share of digits below which a line is taken for a header or a comment.
constexpr double kTextLineDigitPercent = 0.2;
// Printable minus digits share above which the first line holds field names.
constexpr double kHeaderTextPercent = 70.0;
// Shortest field that may hold a date; shortest time part after a date.
constexpr size_t kMinDateField = 5;
constexpr size_t kMinTimePart = 4;
constexpr int kSecondsChoices[] = {0, 2, 3};
constexpr int kThreeSecondsDigits = 3;
constexpr int kLongTimeDigits = 7;
constexpr int kShortTimeDigits = 5;
// Fewest sample lines for a column to count as holding one value throughout.
constexpr size_t kMinEqualLines = 3;
// Share of a named column's cells that must be numbers for it to be a column of numbers whose
// other cells are unreadable values, not a column of text.
constexpr double kMostlyNumbersShare = 0.9;

std::string upper(const std::string& text)
{
    return import::UpperCase(text);
}

std::string trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

size_t leadingDigits(const std::string& text, size_t from = 0)
{
    size_t n = 0;
    while (from + n < text.size() && std::isdigit(static_cast<unsigned char>(text[from + n])))
        ++n;
    return n;
}

int countOutsideQuotes(const std::string& line, char c)
{
    int n = 0;
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"')
            quoted = !quoted;
        else if (ch == c && !quoted)
            ++n;
    }
    return n;
}

bool parses(const std::string& text, const CDateTimeFormat& format)
{
    return foundation::ParseDateTime(text, format).IsValid();
}

// The value name forms of a header; empty when the header is none of them.
bool isValueName(const std::string& header)
{
    static const char* const kValueNames[] = {"OPEN", "HIGH", "LOW", "CLOSE", "VOLUME", "OPEN INTEREST"};
    const std::string h = upper(header);
    return std::any_of(std::begin(kValueNames), std::end(kValueNames), [&](const char* n) { return h == n; });
}

// How a line is written, field by field: 'a' a field with letters, 'd' one with digits only among
// its signs, 'e' an empty one. Two data lines of one file have the same shape; a note or a title
// before the data rarely has the shape of the data after it.
std::string lineShape(const std::string& line, char separator)
{
    const int count = foundation::CountTokens(line, separator, true) + 1;
    std::string shape;
    for (int i = 0; i < count; ++i) {
        const std::string field = foundation::GetToken(line, separator, i, true);
        const bool letters = std::any_of(field.begin(), field.end(),
                                         [](char ch) { return std::isalpha(static_cast<unsigned char>(ch)); });
        const bool digits = std::any_of(field.begin(), field.end(),
                                        [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
        shape += letters ? 'a' : digits ? 'd' : 'e';
    }
    return shape;
}

// An empty field (a missing value) fits either kind.
bool sameShape(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && a[i] != 'e' && b[i] != 'e')
            return false;
    return true;
}

// The fields of a line that hold something.
size_t filledFields(const std::string& line, char separator)
{
    const int count = foundation::CountTokens(line, separator, true) + 1;
    size_t filled = 0;
    for (int i = 0; i < count; ++i)
        if (!trim(foundation::GetToken(line, separator, i, true)).empty())
            ++filled;
    return filled;
}

// A line of words written like the run's lines was held after the run's first line, before any
// data, and the line after it fits both: the held line starts the data when it is a header at
// least as complete as that first line (a title above the header); a line of mostly empty fields
// below the header ("Note,,,,,") does not.
bool heldLineStartsData(const std::string& first, const std::string& held, char separator)
{
    return filledFields(held, separator) >= filledFields(first, separator);
}

// Where the data of a delimited file begins among the first lines: at its header, or at its first
// row when it has none; -1 when no line holds numbers with the separator. The rows are written
// alike: their layout is the shape (fields of words, numbers or nothing) that most lines with
// numbers share, and the first row is the first line of that shape. The header is the most
// complete line of words with the rows' number of fields above it (ties: the nearest). Lines above
// a blank line that follows a line which is no header (a title, notes, an export date) are passed
// over as the file's preamble. Lines between the header and the rows, or among the rows, that do
// not fit (notes, halts, totals, however many and wherever) stay in the data, where the working
// copy skips and names them: a run of two such lines used to move the start onto or below them,
// taking the header or the rows above them along.
int delimitedDataStart(const std::vector<std::string>& lines, char separator)
{
    const int n = static_cast<int>(lines.size());
    std::vector<int> counts(lines.size(), -1);
    std::vector<bool> words(lines.size(), false);
    std::vector<std::string> shapes(lines.size());
    std::map<std::string, int> layouts;
    for (int i = 0; i < n; ++i) {
        if (trim(lines[i]).empty())
            continue;
        counts[i] = foundation::CountTokens(lines[i], separator, true);
        words[i] = foundation::PercentDigits(lines[i], true) < kTextLineDigitPercent;
        shapes[i] = lineShape(lines[i], separator);
        if (!words[i] && counts[i] > 0)
            ++layouts[shapes[i]];
    }
    std::string layout;
    int most = 0;
    for (const auto& [shape, seen] : layouts)
        if (seen > most || (seen == most && shape.size() > layout.size())) {
            layout = shape;
            most = seen;
        }
    if (most == 0)
        return -1;
    const int fields = static_cast<int>(layout.size()) - 1;
    auto isRow = [&](int i) { return counts[i] == fields && !words[i] && sameShape(shapes[i], layout); };
    int first = 0;
    while (!isRow(first))
        ++first;
    auto mayName = [&](int i) { return counts[i] == fields && words[i]; };
    int preamble = -1; // the blank line that ends the preamble
    for (int i = 1; i < first; ++i)
        if (counts[i] < 0 && counts[i - 1] >= 0 && !mayName(i - 1))
            preamble = i;
    int header = -1;
    size_t headerFields = 0;
    for (int i = preamble + 1; i < first; ++i)
        if (mayName(i)) {
            const size_t filled = filledFields(lines[i], separator);
            if (header < 0 || filled >= headerFields) {
                header = i;
                headerFields = filled;
            }
        }
    if (header >= 0)
        return header;
    // Without a header, lines right above the first row with its fields or more (a value it could
    // not read, a thousands separator) are rows too: they are skipped and named, not passed over.
    while (first - 1 > preamble && counts[first - 1] >= fields && !words[first - 1])
        --first;
    return first;
}

} // namespace

std::string CTextFileValidator::HeaderSynonym(const std::string& header)
{
    // Swedish headers are matched in their capitals, whatever their case in the file.
    static const std::pair<const char*, const char*> kSynonyms[] = {
        {"C", "Close"},
        {"LAST", "Close"},
        {"SENAST", "Close"},
        {"SISTA", "Close"},
        {"H", "High"},
        {"HIGHEST", "High"},
        {"MAX", "High"},
        {"HÖGST", "High"},
        {"HÖGSTA", "High"},
        {"L", "Low"},
        {"LOWEST", "Low"},
        {"MIN", "Low"},
        {"LÄGST", "Low"},
        {"LÄGSTA", "Low"},
        {"O", "Open"},
        {"FIRST", "Open"},
        {"FÖRSTA", "Open"},
        {"V", "Volume"},
        {"VOL", "Volume"},
        {"ANTAL", "Volume"},
        {"OMS", "Volume"},
        {"OMS (ANTAL)", "Volume"},
        {"VOLYM", "Volume"},
        {"OI", "Open Interest"},
        {"OPENINT", "Open Interest"},
        {"DATUM", "Date"},
        {"CODE", "Ticker"},
        {"SYMBOL", "Ticker"},
        {"TICK", "Ticker"},
        {"NAME", "Data Name"},
        {"AKTIE", "Data Name"},
    };
    const std::string h = upper(header);
    for (const auto& [text, name] : kSynonyms)
        if (h == text)
            return name;
    return {};
}

bool CTextFileValidator::CanNameColumn(const std::string& name)
{
    std::string column = name;
    return foundation::IsValidFieldName(name) && foundation::daosql::IsValidName(foundation::DotToTilde(column));
}

CTextFileValidator::CTextFileValidator()
{
    ResetSettings();
}

void CTextFileValidator::ResetSettings()
{
    m_status = kNothing;
    m_sourcePath.clear();
    m_readPath.clear();
    m_dateFormat.Reset();
    m_timeFormat.Reset();
    m_detectedLinesToSkip = 0;
    m_linesToSkip = 0;
    m_firstRowHasNames = true;
    m_delimiterNotFound = false;
    m_settingsChanged = false;
    m_dateFormatChanged = false;
    m_intraday = false;
    m_userIgnored = false;
    m_sampleLines.clear();
    m_columnWidths.fill(0);
    m_dateField = -1;
}

bool CTextFileValidator::OpenSourceFile(const std::string& path, const std::string& readFrom)
{
    if (m_status != kNothing && m_status != kOpenFailed)
        return false;
    m_sourcePath = path;
    m_readPath = readFrom.empty() ? path : readFrom;
    std::ifstream in(m_readPath, std::ios::binary);
    m_status = in ? kOpened : kOpenFailed;
    return m_status == kOpened;
}

void CTextFileValidator::skipByteOrderMark(std::istream& in)
{
    // Editors on other systems begin UTF-8 files with a mark that would become part of the
    // first header.
    static constexpr char kMark[] = "\xEF\xBB\xBF";
    char bytes[3] = {};
    in.read(bytes, sizeof bytes);
    if (in.gcount() == static_cast<std::streamsize>(sizeof bytes) && std::equal(bytes, bytes + 3, kMark))
        return;
    in.clear();
    in.seekg(0);
}

std::vector<std::string> CTextFileValidator::readLines(int skip, int maxLines) const
{
    std::vector<std::string> lines;
    std::ifstream in(m_readPath, std::ios::binary);
    skipByteOrderMark(in);
    std::string line;
    for (int i = 0; i < skip && std::getline(in, line); ++i) {
    }
    while (static_cast<int>(lines.size()) < maxLines && std::getline(in, line)) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        lines.push_back(line);
    }
    return lines;
}

void CTextFileValidator::AssignDefaultSettings()
{
    if (m_status < kOpened || m_status == kWorkingCopyFailed)
        return;
    m_status = kDefaultsAssigned;
    DetectDelimiter();
    ReadSampleLines(false);
    if (!m_sampleLines.empty()) {
        const std::string& first = m_sampleLines.front();
        m_firstRowHasNames =
            foundation::PercentPrintable(first, true) - foundation::PercentDigits(first, true) > kHeaderTextPercent;
    }
    DetectDateFormat();
    DetectTimeFormat();
    m_decimalSymbol = ".";
    if (m_fieldDelimiter != ",") {
        // Blank lines are not data and do not dilute the count.
        int commas = 0;
        for (const std::string& line : dataLines())
            commas += countOutsideQuotes(line, ',');
        long written = 0;
        for (size_t i = 0; i < m_sampleLines.size(); ++i)
            if (!trim(m_sampleLines[i]).empty() && !isHeaderCopy(i) && !isStrayLine(i))
                ++written;
        if (commas > written)
            m_decimalSymbol = ",";
    }
    m_settingsChanged = false;
    ParseSample(false);
}

void CTextFileValidator::DetectDelimiter()
{
    if (m_status < kDefaultsAssigned)
        return;
    struct Run {
        int length = 0;
        int count = 0;
        int start = 0;
        // Blank lines came after the run's last line while it held data lines: the run is kept
        // for the next line to decide whether they stood inside the data.
        bool held = false;
        int lastLine = -1;
        // A line that does not fit the run is held: the next line says whether the layout
        // changed there or the line was a stray one among the rows.
        int odd = -1;
        int oddCount = 0;
        // Lines of data (not words) follow the run's first line.
        bool rows = false;
        // Data lines of fewer fields than the run's inside it (a value missing at the end), and
        // those among the held lines whose place is not decided yet: they are lines of the run's
        // layout, cut short, and count for it when the separator is chosen.
        int shortLines = 0;
        int heldShortLines = 0;
    };
    std::array<Run, kCandidateCount> runs{};
    // Each candidate's longest run: lines that do not fit after the rows (two notes at the end of
    // a short file) leave a short last run, which must not outweigh the rows' run of another.
    std::array<Run, kCandidateCount> longest{};
    auto keepLongest = [&] {
        for (int c = 0; c < kCandidateCount; ++c)
            if (runs[c].length > longest[c].length)
                longest[c] = runs[c];
    };
    std::vector<std::string> lines = readLines(0, kDelimiterProbeLines);
    for (std::string& line : lines)
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
    std::vector<bool> textLines(lines.size(), false);
    // Whether a line with numbers after the given one has the count of the candidate's separators.
    auto rowsFurtherDown = [&](int c, int after, int count) {
        for (size_t j = static_cast<size_t>(after) + 1; j < lines.size(); ++j)
            if (!lines[j].empty() && foundation::PercentDigits(lines[j], true) >= kTextLineDigitPercent &&
                foundation::CountTokens(lines[j], kCandidates[c], true) == count)
                return true;
        return false;
    };
    // Where the fixed-length candidate saw its last line; a passed-over header copy does not count.
    size_t previousLastBlank = std::string::npos;
    size_t previousLength = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) {
            // A blank line after a single line (a header) keeps its run as before. A blank line
            // after data lines used to restart every run, so the data began after the LAST blank
            // line and the rows before it were lost: such a run is now held instead.
            for (Run& r : runs) {
                if (r.length == 1)
                    r = Run{2, r.count, r.start, false, r.lastLine};
                else if (r.length >= 2 && r.count > 0 && r.lastLine >= 0 && !textLines[r.lastLine])
                    r.held = true;
                else if (!r.held)
                    r = Run{0, 0, i};
            }
            keepLongest();
            continue;
        }
        const bool textLine = foundation::PercentDigits(line, true) < kTextLineDigitPercent;
        textLines[i] = textLine;
        const bool doubleBlank = line.find("  ") != std::string::npos;
        const size_t lastBlank = line.rfind(' ');
        bool fixedPassedOver = false;
        for (int c = 0; c < kCandidateCount; ++c) {
            Run& r = runs[c];
            // A copy of the header line that starts this run (two exports joined into one file)
            // is not data: it used to restart the run, so the data began at the LAST copy and the
            // rows above it were lost. It is passed over like a blank line; a text line that
            // differs from the header still restarts the run (a title or notes before the data).
            if (textLine && r.length > 0 && textLines[r.start] && headerKey(line) == headerKey(lines[r.start])) {
                fixedPassedOver = fixedPassedOver || c == kFixedCandidate;
                continue;
            }
            if (r.held) {
                // The blank lines stood inside the data only when the line after them is written
                // like the last one before them; otherwise they ended a preamble (notes, a title)
                // and the run restarts at this line as it always did.
                const char separator = c < kBlankCandidate ? kCandidates[c] : 0;
                r.held = false;
                if (textLine || !sameShape(lineShape(lines[r.lastLine], separator), lineShape(line, separator)))
                    r = Run{0, 0, i};
            }
            int count;
            if (c == kFixedCandidate) {
                count = foundation::CountTokens(line, 0) + 1;
                if (lastBlank != previousLastBlank && line.size() != previousLength)
                    r = Run{0, 0, i};
            } else if (c == kBlankCandidate) {
                count = doubleBlank ? 0 : foundation::CountTokens(line, 0);
            } else {
                count = foundation::CountTokens(line, kCandidates[c], true);
            }
            const bool separated = c < kBlankCandidate;
            // Blank-separated lines are held only when cut short: a data line of fewer blanks than
            // the run's lines (their other differences are the fixed-length columns' to judge).
            const bool mayHold = separated || (c == kBlankCandidate && !textLine && count > 0 && count < r.count);
            if (count == 0) {
                const bool tolerant = (c == 0 || c == 1) && r.count > 0;
                // A line of words without the separators ("Trading halted" among comma-separated
                // rows) is a stray note: it neither restarts the run, which would move the start
                // of the data below it, nor counts as one of its lines.
                if (tolerant && textLine)
                    continue;
                if (tolerant)
                    ++r.length;
                else
                    r = Run{0, 0, i};
            } else if (mayHold && r.count > 0 && r.odd < 0 && (count != r.count || textLine)) {
                // A line that does not fit the run (another number of separators, or a line of
                // words where data stood: "Halted at 10:30, resumed 11:00", "Note,,,,,") is held:
                // the next line says whether the layout changed there (it is written like the
                // held line) or the held line was a stray one among the rows, which restarting
                // at it would cut off together with every row above it.
                r.odd = i;
                r.oddCount = count;
                r.heldShortLines = !textLine && count < r.count ? 1 : 0;
                continue;
            } else if (r.odd >= 0 && count == r.count && !textLine &&
                       !(count == r.oddCount && !r.rows &&
                         heldLineStartsData(lines[static_cast<size_t>(r.start)], lines[static_cast<size_t>(r.odd)],
                                            kCandidates[c]))) {
                // The held line lay inside the data; one with more fields (a value written with a
                // thousands separator) counts as one of its lines.
                r.length += !textLines[r.odd] && r.oddCount > r.count ? 2 : 1;
                r.shortLines += r.heldShortLines;
                r.heldShortLines = 0;
                r.odd = -1;
                r.rows = true;
            } else if (r.odd >= 0 && count == r.oddCount && (count != r.count || textLine) && mayHold &&
                       rowsFurtherDown(c, i, r.count)) {
                // A second line like the held one, yet rows of the run's layout come further
                // down: a run of notes among the rows, not a change of layout. Restarting at the
                // held line used to cut off the header and every row above the notes.
                r.heldShortLines += !textLine && count < r.count ? 1 : 0;
                continue;
            } else if (r.odd >= 0 && count == r.oddCount) {
                r = Run{2, count, r.odd};
                r.rows = !textLine;
            } else if (count == r.count) {
                ++r.length;
                r.rows = r.rows || !textLine;
            } else {
                r = Run{1, count, i};
            }
            if (textLine && r.length > 0)
                r = Run{1, r.count, i};
            r.lastLine = i;
        }
        keepLongest();
        if (!fixedPassedOver) {
            previousLastBlank = lastBlank;
            previousLength = line.size();
        }
    }
    // Short lines held at the end of the first lines end no run: nothing after them says otherwise.
    for (int c = 0; c <= kBlankCandidate; ++c)
        if (runs[c].odd >= 0 && runs[c].heldShortLines > 0 && runs[c].start == longest[c].start &&
            runs[c].length == longest[c].length)
            longest[c].shortLines += runs[c].heldShortLines;
    int best = -1;
    for (int c = 0; c < kCandidateCount; ++c) {
        const Run& r = longest[c];
        if (r.count <= 0 || r.length < 2)
            continue;
        if (best < 0 || r.length > longest[best].length ||
            (r.length == longest[best].length && r.count > longest[best].count))
            best = c;
    }
    // Lines of one field each (no blank, no separator) make a run of fixed-length lines that no
    // short line interrupts, while the short line breaks the separator's run: a file whose lines
    // agree on a separator but for a few cut short is a delimited file with values missing. The
    // separator whose run covers the most lines, short ones included, is taken; among equals the
    // one whose lines agree most, then the one of more fields.
    if (best == kFixedCandidate && longest[best].count == 1) {
        int separated = -1;
        auto covered = [&](int c) { return longest[c].length + longest[c].shortLines; };
        for (int c = 0; c < kBlankCandidate; ++c) {
            const Run& r = longest[c];
            if (r.count <= 0 || r.length < 2 || covered(c) < longest[best].length)
                continue;
            if (separated < 0 || covered(c) > covered(separated) ||
                (covered(c) == covered(separated) &&
                 (r.length > longest[separated].length ||
                  (r.length == longest[separated].length && r.count > longest[separated].count))))
                separated = c;
        }
        if (separated >= 0)
            best = separated;
    }
    // Lines of data (not words alone) without any separator that are not fixed-length columns
    // either (one field each): the fields could not be told apart, which the refusal says when no
    // date field is found. A file of words has no data to tell apart: its refusal is the date's.
    bool anyDataLine = false;
    for (size_t i = 0; i < lines.size(); ++i)
        anyDataLine = anyDataLine || (!lines[i].empty() && !textLines[i]);
    m_delimiterNotFound = anyDataLine && (best < 0 || (best == kFixedCandidate && longest[best].count == 1));
    if (best < 0) {
        m_linesToSkip = 0;
        m_fieldDelimiter = ",";
    } else {
        m_linesToSkip = longest[best].start;
        m_fieldDelimiter = best == kFixedCandidate ? std::string() : std::string(1, kCandidates[best]);
        // The runs choose the separator; where a delimited file's data begins is read from the
        // layout of all its first lines, which lines that do not fit cannot move.
        if (best < kBlankCandidate)
            if (const int start = delimitedDataStart(lines, kCandidates[best]); start >= 0)
                m_linesToSkip = start;
    }
    m_detectedLinesToSkip = m_linesToSkip;
}

void CTextFileValidator::ReadSampleLines(bool reparse)
{
    if (m_status < kDefaultsAssigned)
        return;
    m_sampleLines = readLines(m_linesToSkip, kMaxSampleLines);
    if (reparse)
        ParseSample(false);
}

int CTextFileValidator::testLineIndex() const
{
    int index = m_firstRowHasNames ? 1 : 0;
    const int count = static_cast<int>(m_sampleLines.size());
    // Copies of the header right after it are passed over too: they hold no formats to detect.
    while (index < count && isHeaderCopy(static_cast<size_t>(index)))
        ++index;
    // Nor does a note without a digit among the rows.
    while (index < count && !trim(m_sampleLines[index]).empty() &&
           std::none_of(m_sampleLines[index].begin(), m_sampleLines[index].end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        ++index;
    if (m_firstRowHasNames && index < count && m_sampleLines[index].empty())
        ++index;
    // Nor does a note with the separators that is not written like the header ("Halted at 10:30,
    // resumed 11:00" right below it): the first line with the header's fields is taken instead.
    if (m_firstRowHasNames && !m_fieldDelimiter.empty() && index < count) {
        const size_t named = splitFields(m_sampleLines.front()).size();
        if (splitFields(m_sampleLines[index]).size() != named)
            for (int i = index + 1; i < count; ++i)
                if (!isHeaderCopy(static_cast<size_t>(i)) && splitFields(m_sampleLines[i]).size() == named &&
                    std::any_of(m_sampleLines[i].begin(), m_sampleLines[i].end(),
                                [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
                    index = i;
                    break;
                }
    }
    return index < count ? index : -1;
}

std::string CTextFileValidator::headerKey(const std::string& line)
{
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool CTextFileValidator::isHeaderCopy(size_t index) const
{
    if (!m_firstRowHasNames || index == 0 || index >= m_sampleLines.size())
        return false;
    const std::string key = headerKey(m_sampleLines[index]);
    return !key.empty() && key == headerKey(m_sampleLines.front());
}

bool CTextFileValidator::isStrayLine(size_t index) const
{
    if (index >= m_sampleLines.size() || (m_firstRowHasNames && index == 0) || isHeaderCopy(index))
        return false;
    const std::string& line = m_sampleLines[index];
    if (trim(line).empty())
        return false;
    if (!m_fieldDelimiter.empty() && line.find(m_fieldDelimiter[0]) == std::string::npos) {
        const int test = testLineIndex();
        if (test >= 0 && m_sampleLines[static_cast<size_t>(test)].find(m_fieldDelimiter[0]) != std::string::npos)
            return true;
    }
    const std::vector<std::string> fields = splitFields(line);
    if (m_firstRowHasNames && !m_fieldDelimiter.empty()) {
        // Values beyond the header's columns: the line's cells stand one column off.
        const size_t named = splitFields(m_sampleLines.front()).size();
        for (size_t f = named; f < fields.size(); ++f)
            if (!fields[f].empty())
                return true;
    }
    if (m_dateField < 0)
        return false;
    const size_t field = static_cast<size_t>(m_dateField);
    return field >= fields.size() || fields[field].empty() ||
           !std::isdigit(static_cast<unsigned char>(fields[field][0]));
}

std::vector<std::string> CTextFileValidator::dataLines() const
{
    std::vector<std::string> lines;
    for (size_t i = m_firstRowHasNames ? 1 : 0; i < m_sampleLines.size(); ++i)
        if (!isHeaderCopy(i) && !isStrayLine(i))
            lines.push_back(m_sampleLines[i]);
    return lines;
}

std::vector<std::string> CTextFileValidator::splitFields(const std::string& line) const
{
    // Fixed-length lines have no known widths yet while formats are detected: blank runs split them.
    const char separator = m_fieldDelimiter.empty() ? 0 : m_fieldDelimiter[0];
    const int count = foundation::CountTokens(line, separator, true) + 1;
    std::vector<std::string> fields;
    for (int i = 0; i < count; ++i)
        fields.push_back(trim(foundation::GetToken(line, separator, i, true)));
    return fields;
}

void CTextFileValidator::DetectDateFormat()
{
    m_dateField = -1;
    const int test = testLineIndex();
    bool found = false;
    size_t chosenField = 0;
    if (test >= 0) {
        const std::vector<std::string> fields = splitFields(m_sampleLines[test]);
        const std::vector<std::string> lines = dataLines();
        std::vector<std::vector<std::string>> rows;
        for (const std::string& line : lines)
            rows.push_back(splitFields(line));
        CDateTimeFormat previous;
        CDateTimeFormat chosen;
        for (size_t f = 0; f < fields.size() && !(found && chosen.m_dateSeparator != 0); ++f) {
            const std::string& field = fields[f];
            if (field.size() < kMinDateField)
                continue;
            const size_t digits = leadingDigits(field);
            CDateTimeFormat candidate;
            std::string timePart;
            if (digits == 0) {
                continue;
            } else if (digits == 6 || digits == 8) {
                timePart = field.substr(digits);
            } else if (digits <= 4) {
                candidate.m_dateSeparator = field[digits];
                if (field.size() < digits + 4)
                    continue;
                const size_t second = field.find(candidate.m_dateSeparator, digits + 1);
                if (second == std::string::npos || leadingDigits(field, second + 1) == 0)
                    continue;
                timePart = field.substr(second + 1 + leadingDigits(field, second + 1));
            } else {
                candidate = previous;
            }
            if (!timePart.empty()) {
                if (timePart.size() < kMinTimePart)
                    continue;
                candidate.m_dateTimeSeparator = timePart[0];
                const size_t hourDigits = leadingDigits(timePart, 1);
                if (1 + hourDigits + 2 <= timePart.size())
                    candidate.m_timeSeparator = timePart[1 + hourDigits];
                candidate.m_timePresent = true;
            }
            candidate.m_datePresent = true;
            previous = candidate;
            bool fits = false;
            for (const char* order : kDateOrders) {
                for (bool fourDigits : {false, true}) {
                    for (int seconds : kSecondsChoices) {
                        if (!candidate.m_timePresent && seconds != 0)
                            continue;
                        CDateTimeFormat trial = candidate;
                        trial.m_order = order;
                        trial.m_fourDigitYear = fourDigits;
                        trial.m_secondsDigits = seconds;
                        fits = true;
                        // A line whose cell cannot begin a date (a note, a total line) does not fit
                        // the layout and is left out of the import; it decides nothing here, as long
                        // as the dates are the many.
                        size_t read = 0;
                        size_t passed = 0;
                        for (size_t r = 0; r < rows.size() && fits; ++r) {
                            const std::string cell = f < rows[r].size() ? rows[r][f] : std::string();
                            // A blank line is not data: it fits every format, with or without a time.
                            if (cell.empty() && trim(lines[r]).empty())
                                continue;
                            if (cell.empty() || !std::isdigit(static_cast<unsigned char>(cell[0]))) {
                                ++passed;
                                continue;
                            }
                            fits = parses(cell, trial);
                            ++read;
                        }
                        fits = fits && passed < read;
                        if (fits) {
                            if (!found || (chosen.m_dateSeparator == 0 && trial.m_dateSeparator != 0)) {
                                chosen = trial;
                                chosenField = f;
                            }
                            found = true;
                            break;
                        }
                    }
                    if (fits)
                        break;
                }
                if (fits)
                    break;
            }
        }
        if (found) {
            m_dateFormat = chosen;
            m_dateField = static_cast<int>(chosenField);
        }
    }
    if (found) {
        ParseFileNameDate(false);
        return;
    }
    ParseFileNameDate(true);
    if (!m_fileNameDate.IsValid() || m_fileNameDate.Value() == 0.0) {
        m_dateFormat.Reset();
        m_dateFormat.m_order = "MDY";
        m_dateFormat.m_dateSeparator = '/';
        m_dateFormat.m_datePresent = true;
    }
}

void CTextFileValidator::DetectTimeFormat()
{
    const int test = testLineIndex();
    bool foundWithSeparator = false;
    bool found = false;
    CDateTimeFormat last;
    if (test >= 0) {
        const std::vector<std::string> fields = splitFields(m_sampleLines[test]);
        const std::vector<std::string> lines = dataLines();
        for (size_t f = 0; f < fields.size() && !foundWithSeparator; ++f) {
            const std::string& field = fields[f];
            if (field.size() <= 2)
                continue;
            const size_t digits = leadingDigits(field);
            CDateTimeFormat candidate;
            candidate.m_timePresent = true;
            if (digits == 0)
                continue;
            if (digits > 2) {
                candidate.m_secondsDigits = digits == kLongTimeDigits   ? kThreeSecondsDigits
                                            : digits < kShortTimeDigits ? 0
                                                                        : 2;
            } else {
                if (field.size() < digits + 2)
                    continue;
                const char separator = field[digits];
                candidate.m_timeSeparator = separator;
                if (separator == ':' || separator == '.') {
                    const size_t minutes = leadingDigits(field, digits + 1);
                    if (minutes == 0)
                        continue;
                    const size_t afterMinutes = digits + 1 + minutes;
                    if (field.size() < afterMinutes + 2) {
                        if (separator == '.' && field[0] != '0')
                            continue;
                    } else {
                        if (field[afterMinutes] != separator)
                            continue;
                        const size_t seconds = leadingDigits(field, afterMinutes + 1);
                        if (seconds == 0)
                            continue;
                        candidate.m_secondsDigits = seconds == 3 ? kThreeSecondsDigits : 2;
                    }
                }
            }
            bool fits = true;
            for (size_t r = 0; r < lines.size() && fits; ++r) {
                if (trim(lines[r]).empty())
                    continue; // a blank line is not data
                const std::vector<std::string> cells = splitFields(lines[r]);
                fits = f < cells.size() && parses(cells[f], candidate);
            }
            if (fits) {
                last = candidate;
                found = true;
                foundWithSeparator = candidate.m_timeSeparator != 0;
            }
        }
    }
    if (found) {
        m_timeFormat = last;
    } else {
        m_timeFormat.Reset();
        m_timeFormat.m_timePresent = true;
    }
}

void CTextFileValidator::ParseFileNameDate(bool detect)
{
    const std::string stem = std::filesystem::path(m_sourcePath).stem().string();
    const auto first = stem.find_first_of("0123456789");
    const auto last = stem.find_last_of("0123456789");
    const std::string stretch = first == std::string::npos ? std::string() : stem.substr(first, last - first + 1);
    if (detect) {
        CDateTimeFormat format;
        format.m_datePresent = true;
        const auto nonDigit = stretch.find_first_not_of("0123456789");
        format.m_dateSeparator = nonDigit == std::string::npos ? 0 : stretch[nonDigit];
        bool done = false;
        for (const char* order : kDateOrders) {
            for (bool fourDigits : {false, true}) {
                format.m_order = order;
                format.m_fourDigitYear = fourDigits;
                if (!done && !stretch.empty() && parses(stretch, format)) {
                    m_dateFormat = format;
                    done = true;
                }
            }
        }
    }
    m_fileNameDate = stretch.empty() ? DateTime(0.0) : foundation::ParseDateTime(stretch, m_dateFormat);
    if (!detect)
        m_dateFormatChanged = true;
}

void CTextFileValidator::DetectFixedWidths()
{
    size_t longest = 0;
    for (const std::string& line : m_sampleLines)
        longest = std::max(longest, line.size());
    std::vector<bool> used(longest + 1, false);
    for (const std::string& line : m_sampleLines)
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] != ' ')
                used[i] = true;
    int column = 1;
    size_t start = 0;
    bool inText = false;
    for (size_t i = 0; i <= longest && column <= kMaxColumns; ++i) {
        if (used[i]) {
            inText = true;
        } else if (inText) {
            m_columnWidths[column++] = static_cast<int>(i - start);
            start = i;
            inText = false;
        }
    }
    // The last column stays open.
    if (column <= kMaxColumns)
        m_columnWidths[column] = 0;
}

void CTextFileValidator::ParseSample(bool overwriteIgnored)
{
    const char decimal = m_decimalSymbol.empty() ? '.' : m_decimalSymbol[0];
    const bool fixed = m_fieldDelimiter.empty();
    if (fixed && m_columnWidths[1] == 0)
        DetectFixedWidths();
    const char separator = fixed ? 0 : m_fieldDelimiter[0];

    std::vector<size_t> positions(m_sampleLines.size(), 0);
    std::vector<bool> done(m_sampleLines.size(), false);
    std::vector<bool> headerCopies(m_sampleLines.size(), false);
    // Stray lines are left out of the import: their cells type nothing either.
    for (size_t l = 0; l < m_sampleLines.size(); ++l)
        headerCopies[l] = isHeaderCopy(l) || isStrayLine(l);
    int column = 0;
    int dateColumn = 0;
    bool dateCellsEqual = false;
    bool timeFound = false;
    bool tickerSeen = false;
    bool priceSeen = false;
    bool dataNameSeen = false;
    int rememberedWhole = 0;
    int unnamedWhole = 0;
    std::vector<int> presets;
    m_intraday = false;
    m_headerWarnings.clear();

    bool anyLeft = !m_sampleLines.empty();
    while (anyLeft && column < kMaxColumns) {
        ++column;
        m_preview[column].clear();
        int width = fixed ? m_columnWidths[column] : 0;
        if (fixed && width == 0) {
            for (size_t l = 0; l < m_sampleLines.size(); ++l)
                if (positions[l] < m_sampleLines[l].size())
                    width = std::max(width, static_cast<int>(m_sampleLines[l].size() - positions[l]));
            m_columnWidths[column] = width;
        }
        std::vector<std::string> cells;
        anyLeft = false;
        for (size_t l = 0; l < m_sampleLines.size(); ++l) {
            const std::string& line = m_sampleLines[l];
            std::string cell;
            size_t& pos = positions[l];
            if (done[l] || pos >= line.size()) {
                done[l] = true;
            } else if (fixed) {
                cell = line.substr(pos, static_cast<size_t>(width));
                pos += static_cast<size_t>(width);
            } else {
                bool quoted = false;
                size_t end = pos;
                while (end < line.size() && (quoted || line[end] != separator)) {
                    if (line[end] == '"')
                        quoted = !quoted;
                    ++end;
                }
                cell = line.substr(pos, end - pos);
                pos = end + 1;
                if (end >= line.size())
                    done[l] = true;
            }
            // A stray line's cells beyond the others' make no columns of their own.
            if (!done[l] && !headerCopies[l] && pos < line.size() + (fixed ? 0 : 1))
                anyLeft = true;
            cell = trim(cell);
            foundation::UnquoteText(cell);
            if (cell == ".")
                cell.clear();
            if (static_cast<int>(m_preview[column].size()) < kPreviewLines)
                m_preview[column].push_back(cell);
            cells.push_back(cell);
        }

        std::string header;
        size_t firstData = 0;
        if (m_firstRowHasNames && !cells.empty()) {
            header = cells[0];
            if (header.size() >= 2 && header.front() == '<' && header.back() == '>')
                header = trim(header.substr(1, header.size() - 2));
            firstData = 1;
        }
        // Copies of the header inside the data are not data: their cells type nothing.
        size_t lineCount = 0;
        for (size_t i = firstData; i < cells.size(); ++i)
            if (!headerCopies[i])
                ++lineCount;
        bool anyCell = false, allDates = true, allTimes = true, anyTimeNonZero = false, allNumbers = true;
        bool anyDecimal = false, anyNonZero = false, anyBlank = false, allEqual = lineCount >= kMinEqualLines;
        const std::string* firstCell = nullptr;
        size_t numberCells = 0;
        size_t otherCells = 0;
        for (size_t i = firstData; i < cells.size(); ++i) {
            const std::string& cell = cells[i];
            if (cell.empty() || headerCopies[i])
                continue;
            anyCell = true;
            if (firstCell == nullptr)
                firstCell = &cell;
            else if (*firstCell != cell)
                allEqual = false;
            allDates = allDates && parses(cell, m_dateFormat);
            const DateTime time = foundation::ParseDateTime(cell, m_timeFormat);
            allTimes = allTimes && time.IsValid();
            anyTimeNonZero = anyTimeNonZero || (time.IsValid() && time.Value() != 0.0);
            if (cell != "-" && cell != "*") {
                const bool number = foundation::IsNumericText(cell, decimal);
                allNumbers = allNumbers && number;
                ++(number ? numberCells : otherCells);
                if (number) {
                    anyDecimal = anyDecimal || cell.find(decimal) != std::string::npos;
                    std::string dotted = cell;
                    std::replace(dotted.begin(), dotted.end(), decimal, '.');
                    anyNonZero = anyNonZero || foundation::StringToDouble(dotted) != 0.0;
                }
            }
            anyBlank = anyBlank || cell.find(' ') != std::string::npos;
        }

        const std::string synonym = HeaderSynonym(header);
        if (!synonym.empty()) {
            bool taken = false;
            for (int c = 1; c < column; ++c)
                taken = taken || upper(m_columnNames[c]) == upper(synonym);
            if (!taken)
                header = synonym;
        }
        const bool valueName = isValueName(header);
        const std::string headerUpper = upper(header);

        std::string name = header;
        std::string type;
        const bool isTimeHeader = headerUpper == "TIME";
        auto timeType = [&](bool allZero) {
            if (name.empty())
                name = "Time";
            if (timeFound || allZero || allEqual)
                return std::string("Ignored");
            timeFound = true;
            m_intraday = true;
            return std::string("Time");
        };
        if (!anyCell) {
            type = "Numeric";
        } else if (allDates || headerUpper == "DATE") {
            if (dateColumn == 0) {
                dateColumn = column;
                dateCellsEqual = allEqual;
                type = m_dateFormat.m_timePresent ? "Date/Time" : "Date";
                m_intraday = m_intraday || m_dateFormat.m_timePresent;
                if (name.empty())
                    name = "Date";
            } else {
                type = "Ignored";
            }
        } else if (isTimeHeader ||
                   (dateColumn != 0 && column == dateColumn + 1 && allTimes && !valueName && dateCellsEqual)) {
            type = timeType(!anyTimeNonZero);
        } else if (allNumbers) {
            const bool whole = !anyDecimal;
            if (headerUpper == "TICKER" ||
                (header.empty() && whole && anyNonZero && dateColumn == 0 && !timeFound && !tickerSeen && !priceSeen)) {
                type = "Ticker";
                tickerSeen = true;
            } else {
                type = "Numeric";
                if (header.empty()) {
                    if (anyDecimal) {
                        presets.push_back(column);
                        priceSeen = true;
                    } else if (priceSeen) {
                        name = unnamedWhole++ == 0 ? "Volume" : "Open Interest";
                    } else if (rememberedWhole == 0) {
                        rememberedWhole = column;
                    }
                }
            }
        } else if (!header.empty() && headerUpper != "TICKER" && headerUpper != "DATA NAME" &&
                   (static_cast<double>(numberCells) >=
                        kMostlyNumbersShare * static_cast<double>(numberCells + otherCells) ||
                    (valueName && numberCells > otherCells))) {
            // A column of numbers but for a few unreadable cells ("12.5x", or "n/a" in a Close of
            // five rows) is imported with those cells empty, and the import counts them in a
            // warning; ignoring it would drop every value of a new series' column, while an
            // existing series' field of its name took it all the same under a note that it was
            // not imported.
            type = "Numeric";
        } else if (tickerSeen) {
            if (!dataNameSeen && anyBlank && (header.empty() || headerUpper == "DATA NAME")) {
                type = "Data Name";
                dataNameSeen = true;
            } else {
                type = "Ignored";
            }
        } else if (header.empty() || headerUpper == "TICKER") {
            type = "Ticker";
            tickerSeen = true;
        } else {
            type = "Ignored";
        }

        if (!name.empty() && foundation::IsValidFieldName(name) && !CanNameColumn(name)) {
            // A header the database refuses as a column name (a reserved prefix, a leading blank)
            // would stop the import later: the column is imported under a name of its own.
            m_headerWarnings.push_back("Column " + std::to_string(column) + " is headed \"" + name +
                                       "\", which cannot name a field; it was renamed \"Field " +
                                       std::to_string(column) + "\".");
            name.clear();
        }
        if (name.empty())
            name = "Field " + std::to_string(column);
        m_columnNames[column] = name;
        m_detectedColumnTypes[column] = type;
        const bool keepUserIgnored = !overwriteIgnored && m_userIgnored && m_columnTypes[column] == "Ignored";
        if (m_status != kSettingsReloaded && !keepUserIgnored)
            m_columnTypes[column] = type;
    }

    static const char* const kOneToFour[][4] = {{"Close", "", "", ""},
                                                {"Open", "Close", "", ""},
                                                {"High", "Low", "Close", ""},
                                                {"Open", "High", "Low", "Close"}};
    if (!presets.empty()) {
        const size_t row = std::min<size_t>(presets.size(), 4) - 1;
        for (size_t i = 0; i < presets.size(); ++i)
            m_columnNames[presets[i]] = i < 4 && i <= row ? kOneToFour[row][i] : "Field " + std::to_string(presets[i]);
    } else if (!priceSeen && rememberedWhole != 0 && !m_firstRowHasNames) {
        static const char* const kSequence[] = {"Open", "High", "Low", "Close", "Volume", "Open Interest"};
        constexpr int kSequenceLength = 6;
        const int n = column - rememberedWhole + 1;
        int at = n <= 2 ? 3 : n == 3 ? 2 : n == 4 ? 1 : 0;
        for (int c = rememberedWhole; c <= column && at < kSequenceLength; ++c)
            m_columnNames[c] = kSequence[at++];
    }
    m_columnCount = column;
}

void CTextFileValidator::SetColumnType(int column, const std::string& type)
{
    if (column < 1 || column > m_columnCount)
        return;
    m_columnTypes[column] = type;
    m_status = kChangedOnDialog;
    for (int c = 1; c <= m_columnCount; ++c) {
        if (c == column)
            continue;
        std::string& other = m_columnTypes[c];
        if (type == "Ticker" || type == "Data Name") {
            if (other == type)
                other = "Ignored";
        } else if (type == "Date" || type == "Date/Time") {
            if (other == "Date" || other == "Date/Time" || (other == "Time" && type == "Date/Time"))
                other = "Ignored";
        } else if (type == "Time") {
            if (other == "Date/Time" || other == "Time")
                other = "Ignored";
        }
    }
    if (type == "Ignored")
        m_userIgnored = true;
    m_intraday = false;
    for (int c = 1; c <= m_columnCount; ++c)
        m_intraday = m_intraday || m_columnTypes[c] == "Time" || m_columnTypes[c] == "Date/Time";
}
