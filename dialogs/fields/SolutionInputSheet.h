#pragma once

#include "dialogs/fields/FieldSheet.h"

namespace dialogs {

// The small sheet in which the wizard's quantiset end page lets the user change the input
// assignments of a quantiset application. It works on a copy of the wizard's edit, so that the
// wizard's unsaved choices are kept; on OK the caller copies it back (CFieldEdit::CopyFrom).
class CSolutionInputSheet : public CFieldSheet {
    Q_OBJECT
public:
    CSolutionInputSheet(const FieldContext& context, QWidget* parent, CFieldEdit& source);

    bool IsWizard() const override { return false; }
    CFieldEdit& Source() const { return m_source; }
    // The inputs page starts on the input of the index when it first shows (a double click on an
    // input of the end page); an index past the inputs is ignored.
    void StartAtInput(int index);

private:
    void ApplyStartInput();

    CFieldEdit& m_source;  // the wizard's edit, not owned
    int m_startInput = -1; // none pending
};

} // namespace dialogs
