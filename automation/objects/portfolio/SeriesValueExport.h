#pragma once

#include "automation/AutoResult.h"

#include <string>
#include <vector>

namespace automation {

class AutomationHost;

// What the data series and group objects share to hand values to a client: the text exports they
// write.

// The columns of an export.
enum class ExportColumns {
    kGiven,       // the names handed in (empty: every field)
    kRawOfSeries, // the series' raw data fields; none is an error
    kRawOfGroup,  // the group's raw data fields; none exports every field
};

// Where an export may be written: an absolute path, or a bare name in the work directory.
// Resolved through links; the program's own files (databases and their journals, the lock file,
// the workspace) are refused wherever they lie, as is anything that is the same file as one of
// the work directory's. E_INVALIDARG for an empty, relative or refused name.
HRESULT ResolveExportTarget(const AutomationHost& host, const std::string& file, std::string& path);

// Writes the values of a series (dataId) or group through the portfolio's export, which puts the
// file in place only when it is whole: E_INVALIDARG (target), E_HANDLE, E_PENDING (a raw data
// field waits for a column update), E_OBJECT_REQUIRED (a series without raw data field), E_FAIL
// (the export failed), S_OK.
HRESULT ExportValues(AutomationHost& host, const char* tag, long dataId, long groupId, const std::string& file,
                     ExportColumns columns, const std::vector<std::string>& names, double start, double end);

} // namespace automation
