#pragma once

#include "automation/AutoResult.h"

#include <string>

class CFieldEdit;

namespace automation {

class AutomationHost;

// Writes a quantiset file that holds one stored field (and every field it needs) into the
// client-file folder: a quantiset definition made from the field for the time of the export, and
// removed again. fileName is a bare name and an existing file is never replaced; an empty name
// names the quantiset after the series' ticker and the field's first output.
HRESULT ExportFieldQuantiset(AutomationHost& host, long fieldId, const CFieldEdit& edit, const std::string& fileName,
                             const std::string& quantisetName);

} // namespace automation
