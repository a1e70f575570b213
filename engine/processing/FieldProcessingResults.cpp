// The failure messages of processing results and the removal of a function's stored analyses.

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/processing/FieldProcessing.h"
#include "foundation/WriteRefusal.h"

namespace engine {

bool ReportProcessingResult(int result, std::int32_t fieldId, const std::string& operation)
{
    const char* text = nullptr;
    switch (result) {
    case kProcessBadDate:
        text = " failed due to bad date information.";
        break;
    case kProcessDataFailure:
        text = " failed while accessing data.";
        break;
    case kProcessDatabaseFailure:
        text = " failed to access database.";
        break;
    case kProcessException:
        text = " failed on exception.";
        break;
    case kProcessMemory:
        text = " failed on memory request.";
        break;
    case kProcessFailed:
    case kProcessOtherFailure:
        text = " failed for unknown reason.";
        break;
    default:
        return false;
    }
    // A write that waiting cannot mend (a full disk, a file that cannot be written) says so.
    if (const std::string reason = foundation::TakeNotedWriteRefusal(); !reason.empty()) {
        foundation::App().AddFieldMessage(fieldId, operation + " could not store its results: " + reason + ".",
                                          foundation::kMessageError, 0, foundation::DateTime::Null());
        return true;
    }
    // The message manager puts the field's name in front.
    foundation::App().AddFieldMessage(fieldId, "Internal Error. " + operation + text, foundation::kMessageError, 0,
                                      foundation::DateTime::Null());
    return true;
}

void DeleteFieldAnalyses(CUDBDatabase& database, const CFunctionOutputPtrList& outputs)
{
    for (const auto& output : outputs)
        database.DeleteWhere(tables::kFieldAnalysis, "[Field ID]", foundation::DbValue(output->m_fieldId));
}

} // namespace engine
