#pragma once

#include <string>

class CDatabaseManager;
class CUDBDatabase;

namespace dialogs {

class DialogServices;
class OptionsServices;

// The main frame's status-bar progress that long grid fills show.
class AnalysisProgress {
public:
    virtual ~AnalysisProgress() = default;
    virtual void BeginProgress(const std::string& text, long steps) = 0;
    virtual void StepProgress(long steps) = 0;
    virtual void EndProgress() = 0;
};

// Where the analysis windows get their services (all borrowed): the portfolio database (the given
// one, else one acquired from the pool around each use), the boxes, the program-wide settings and
// the options sheet's services, and the frame's progress (may be null).
struct AnalysisContext {
    CDatabaseManager* pool = nullptr;
    CUDBDatabase* given = nullptr;
    DialogServices* dialogs = nullptr;
    OptionsServices* options = nullptr;
    AnalysisProgress* progress = nullptr;
    bool diagnosticMode = false; // the "bwmode" switch
};

} // namespace dialogs
