#pragma once

#include "foundation/AppServices.h"

#include <cstdint>
#include <ostream>
#include <set>
#include <string>

class CMDBDatabase;
class CKStringPtrList;

namespace files {

class FunctionTreeNode;

// Writes the ticked groups and definitions of a function export tree into a function file
// (".vqf"): a header line, per group its block and its definitions (each with its inputs, steps,
// the rule sets and rules it performs, and its external-function library), and the closing line.
// Lines end with CR LF; an embedded library's bytes stand unchanged between them. It works with
// the function database object that the caller holds.
class FunctionFileWriter {
public:
    static constexpr int kCurrentFileVersion = 2;
    // The first version that may carry external-function libraries.
    static constexpr int kFirstLibraryVersion = 2;
    static constexpr const char* kHeaderStart = "Orvanta Function ";
    static constexpr const char* kEndLine = "END OF FUNCTION FILE";

    explicit FunctionFileWriter(CMDBDatabase& database);

    // The whole file for the selected nodes below root. False, with nothing written, when a
    // library definition is selected and the version cannot carry libraries; false also when a
    // definition cannot be written or the task was cancelled (the callers delete the file). The
    // closing line is written in every other case.
    bool WriteFunctionFile(const FunctionTreeNode& root, std::ostream& out, int version,
                           foundation::TaskHandle task, bool seed);
    // One definition with its inputs, steps, the rule sets and rules it performs and its library
    // block; written lists the library files embedded so far.
    bool ExportFunctionDefinition(std::int32_t functionDefId, std::ostream& out, CKStringPtrList& written);
    // The one-definition file of the automation objects: the definition (when the export tree
    // offers it) with its group. The file at path is replaced only by a whole file: on failure a
    // file that was there keeps its bytes and none is left otherwise; a failed write is reported.
    bool ExportFunctionDefToFile(std::int32_t functionDefId, const std::string& path, int version);

private:
    bool ExportTreeNodes(const FunctionTreeNode* node, std::ostream& out, CKStringPtrList& written,
                         foundation::TaskHandle task);
    bool ExportDefinition(std::int32_t functionDefId, std::ostream& out, CKStringPtrList& written,
                          std::set<std::int32_t>& exported);

    CMDBDatabase& m_database;
};

} // namespace files
