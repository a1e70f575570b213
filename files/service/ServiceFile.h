#pragma once

#include "foundation/time/DateTime.h"

#include <memory>
#include <string>
#include <vector>

// Kinds of the records of the service definition file.
enum ServiceFileKind : int {
    kServiceCompleteData = 1,
    kServiceUpdateData = 2,
    kServiceSolution = 3,
    kServiceNotes = 4,
};

// One downloadable file of the service definition file.
struct CServiceFile {
    int kind = 0;
    std::string path; // below the download folder and the base address, "/" separated
    std::string key;  // the ticker, or "bwgroup" for the service group
    foundation::DateTime firstDate{0.0};
    foundation::DateTime versionDate{0.0};
    foundation::DateTime reloadDate{0.0};
};
using CServiceFilePtrList = std::vector<std::unique_ptr<CServiceFile>>;
