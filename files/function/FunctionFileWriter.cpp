#include "files/function/FunctionFileWriter.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "files/common/FunctionTree.h"
#include "files/common/TextFileStream.h"
#include "foundation/Guarded.h"
#include "foundation/text/FileRewrite.h"
#include "foundation/text/KStringPtrList.h"

#include <vector>

namespace files {

namespace {

// The name a step's "PERFORM" line gives to the definition it performs: rule sets and rules are
// named by their order in the file's own form, everything else by its formula name.
std::string performName(CMDBDatabase& database, std::int32_t performId)
{
    if (performId == 0)
        return {};
    CMDBFunctionDefsSet def(&database);
    def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, performId);
    def.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
    std::string name;
    if (!def.IsEOF()) {
        if (def.m_type == kFunctionDefRuleSet)
            name = " RULESET: " + std::to_string(def.m_order);
        else if (def.m_type == kFunctionDefRule)
            name = "  RULE: " + std::to_string(def.m_order);
        else
            name = database::EscapeLineValue(def.m_nameInFormula);
    }
    def.Close();
    return name;
}

} // namespace

FunctionFileWriter::FunctionFileWriter(CMDBDatabase& database) : m_database(database) {}

bool FunctionFileWriter::WriteFunctionFile(const FunctionTreeNode& root, std::ostream& out, int version,
                                           foundation::TaskHandle task, bool seed)
{
    if (version < kFirstLibraryVersion && root.AnyNodeFlagged())
        return false;
    TextFileStream text(out);
    std::ostream& lines = text.Stream();
    database::WriteTextLine(lines,
                            std::string(kHeaderStart) + (seed ? "Seed " : "") + "File v." + std::to_string(version));
    CKStringPtrList written;
    bool result = true;
    if (const auto& children = root.GetChildren(); !children.empty())
        result = ExportTreeNodes(children.front().get(), lines, written, task);
    database::WriteTextLine(lines, kEndLine);
    return result && lines.good();
}

bool FunctionFileWriter::ExportTreeNodes(const FunctionTreeNode* node, std::ostream& out, CKStringPtrList& written,
                                         foundation::TaskHandle task)
{
    auto& app = foundation::App();
    // Siblings in turn; the children of a node before its next sibling.
    for (; node != nullptr;) {
        // A cancelled export ends at once: the callers delete what was written.
        if (task != 0 && app.ShouldTaskStop(task, true))
            return false;
        bool ok = true;
        const auto& children = node->GetChildren();
        if (node->GetType() == kTreeGroup && node->IsSelected()) {
            ok = foundation::GuardedOr(false, [&] {
                CMDBFunctionGroupsSet group(&m_database);
                group.SetFilterId(CMDBFunctionGroupsTable::kFunctionGroupId, node->GetId());
                group.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
                const bool found = !group.IsEOF();
                if (found)
                    group.WriteText(out);
                group.Close();
                return found;
            });
            if (ok && !children.empty())
                ok = ExportTreeNodes(children.front().get(), out, written, task);
        } else if (node->GetType() == kTreeDefinition && node->IsSelected()) {
            ok = ExportFunctionDefinition(node->GetId(), out, written);
            if (task != 0)
                app.AdvanceTaskProgress(task, 1);
        } else if (!children.empty()) {
            ok = ExportTreeNodes(children.front().get(), out, written, task);
        }
        if (!ok)
            return false;
        // The next sibling.
        const FunctionTreeNode* parent = node->GetParent();
        const FunctionTreeNode* next = nullptr;
        if (parent) {
            const auto& siblings = parent->GetChildren();
            for (std::size_t i = 0; i + 1 < siblings.size(); ++i)
                if (siblings[i].get() == node)
                    next = siblings[i + 1].get();
        }
        node = next;
    }
    return true;
}

bool FunctionFileWriter::ExportFunctionDefinition(std::int32_t functionDefId, std::ostream& out,
                                                  CKStringPtrList& written)
{
    std::set<std::int32_t> exported;
    TextFileStream text(out);
    return ExportDefinition(functionDefId, text.Stream(), written, exported);
}

bool FunctionFileWriter::ExportDefinition(std::int32_t functionDefId, std::ostream& out, CKStringPtrList& written,
                                          std::set<std::int32_t>& exported)
{
    // A rule set performed by two steps is written once, and a damaged database whose definitions
    // perform each other in a ring cannot make the export run for ever.
    if (!exported.insert(functionDefId).second)
        return true;
    std::vector<std::int32_t> dependencies;
    short type = 0;
    bool builtIn = false;
    bool usesLibrary = false;
    const bool ok = foundation::GuardedOr(false, [&] {
        CMDBFunctionDefsSet def(&m_database);
        def.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, functionDefId);
        def.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (def.IsEOF())
            return false;
        def.WriteText(out);
        type = def.m_type;
        builtIn = functionDefId < kFirstUserFunctionDefId;
        usesLibrary = (def.m_flags & kFunctionDefExternalDll) != 0;
        def.Close();

        CMDBFunctionDefInputsSet inputs(&m_database);
        inputs.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, functionDefId);
        inputs.SetSortOrder(CMDBFunctionDefInputsTable::kOrder);
        inputs.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !inputs.IsEOF(); inputs.MoveNext())
            inputs.WriteText(out);
        inputs.Close();

        if (!builtIn && !usesLibrary) {
            struct StepRow {
                std::int32_t id;
                std::int32_t perform;
            };
            std::vector<StepRow> steps;
            CMDBFunctionStepsSet step(&m_database);
            step.SetFilterId(CMDBFunctionStepsTable::kFunctionDefId, functionDefId);
            step.SetSortOrder(CMDBFunctionStepsTable::kOrder);
            step.Open(kDaoForwardOnly | kDaoReadOnly);
            for (; !step.IsEOF(); step.MoveNext()) {
                step.WriteText(out, performName(m_database, step.m_performFunctionDefId));
                CMDBFunctionStepInputsSet arguments(&m_database);
                arguments.SetFilterId(CMDBFunctionStepInputsTable::kFunctionStepId, step.m_functionStepId);
                arguments.SetSortOrder(CMDBFunctionStepInputsTable::kOrder);
                arguments.Open(kDaoForwardOnly | kDaoReadOnly);
                for (; !arguments.IsEOF(); arguments.MoveNext())
                    arguments.WriteText(out);
                arguments.Close();
                if ((type == kFunctionDefSystem || type == kFunctionDefRuleSet || type == kFunctionDefAlert) &&
                    step.m_performFunctionDefId > kFirstUserFunctionDefId)
                    dependencies.push_back(step.m_performFunctionDefId);
            }
            step.Close();
        }
        return out.good();
    });
    if (!ok)
        return false;
    for (const auto dependency : dependencies)
        if (!ExportDefinition(dependency, out, written, exported))
            return false;
    if (!usesLibrary)
        return true;
    return foundation::GuardedOr(false, [&] {
        CMDBFunctionDLLsSet library(&m_database);
        library.SetFilterId(CMDBFunctionDLLsTable::kFunctionDefId, functionDefId);
        library.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (library.IsEOF())
            return false;
        const bool embedded = library.WriteText(out, written);
        library.Close();
        return embedded;
    });
}

bool FunctionFileWriter::ExportFunctionDefToFile(std::int32_t functionDefId, const std::string& path, int version)
{
    auto& app = foundation::App();
    bool declined = false;
    std::string reason;
    // Written beside the file and put in its place only when whole, so a failure keeps a file
    // that was there.
    const foundation::FileRewriteResult result = foundation::WriteFileThroughTemporary(
        path, foundation::TemporaryPathBeside(path),
        [&](std::ostream& out) {
            auto root = BuildFunctionExportTree(m_database, "Root", app.IsDiagnosticMode());
            root->CheckNodesInIdList({functionDefId});
            root->PruneUnchecked();
            declined = !root->HasChildren() || !WriteFunctionFile(*root, out, version, 0, false);
            return !declined;
        },
        reason);
    switch (result) {
    case foundation::FileRewriteResult::kDone:
        return true;
    case foundation::FileRewriteResult::kNotOpened:
        app.ReportFileException(path, "the file cannot be opened for writing");
        break;
    case foundation::FileRewriteResult::kNotRead:
    case foundation::FileRewriteResult::kNotWritten:
        if (!reason.empty())
            app.ReportFileException(path, reason);
        else if (!declined)
            app.ReportFileException(path, "the file could not be written; the disk may be full");
        break;
    case foundation::FileRewriteResult::kNotReplaced:
        app.ReportFileException(path, "the written file could not replace it: " + reason);
        break;
    }
    return false;
}

} // namespace files
