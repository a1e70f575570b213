#pragma once

class CDatabaseManager;
class CUDBDatabase;

namespace foundation {
class HelpService;
class ProgressService;
}

namespace dialogs {

class DialogServices;
class OptionsServices;

// Where the analysis windows get their services (all borrowed): the portfolio database (the given
// one, else one acquired from the pool around each use), the boxes, the program-wide settings and
// the options sheet's services, and the frame's progress (may be null).
struct AnalysisContext {
    CDatabaseManager* pool = nullptr;
    CUDBDatabase* given = nullptr;
    DialogServices* dialogs = nullptr;
    OptionsServices* options = nullptr;
    foundation::ProgressService* progress = nullptr; // the frame's, for long grid fills
    bool diagnosticMode = false;                     // the "bwmode" switch
    foundation::HelpService* help = nullptr;         // what Help buttons open; none: they stand disabled
};

} // namespace dialogs
