#pragma once

#include <string>

namespace import {

// The warnings of a file's top node: its note (a text file's lines skipped and columns renamed,
// what a MetaStock file held beside its listing) and, for a text file of which something was
// imported, the values that could not be read and were left empty.
std::string FileWarnings(int kind, const std::string& note, long unreadableValues, bool somethingImported);

// The result of one file whose series a split divided among requests. Each part tells of its own
// series as it finishes and adds here what it found of the file as a whole; the file's own lines
// (its failure, its warnings, its success or that nothing was done) are told once, when the last
// part lets go of this report.
class DividedFileReport {
public:
    // name: the file's display name; source: the file as the import log names it; kind: its top
    // node's ImportSourceKind.
    DividedFileReport(std::string name, std::string source, int kind);
    ~DividedFileReport();
    DividedFileReport(const DividedFileReport&) = delete;
    DividedFileReport& operator=(const DividedFileReport&) = delete;

    // A part's top node failed or found nothing new as a whole: its note and message type.
    void AddFailure(const std::string& note, int type);
    void AddCancelled();
    // What a part found: whether some series was imported, whether it told something of a series,
    // the file's note and its unread values, and whether the part had a task.
    void AddPart(bool imported, bool reported, const std::string& note, long unreadableValues, bool withTask);

private:
    std::string m_name;
    std::string m_source;
    int m_kind = 0;
    std::string m_failure; // the first part's failure
    int m_failureType = 0;
    int m_parts = 0;     // parts that added what they found
    int m_cancelled = 0; // parts whose file node was cancelled
    bool m_imported = false;
    bool m_reported = false;
    bool m_withTask = false;
    std::string m_note;
    long m_unreadable = 0;
};

} // namespace import
