#pragma once

#include "automation/AutoResult.h"

class CFieldEdit;
class CFieldInputEdit;

namespace automation {

class AutomationHost;

// What a client sets as an input's constant is held to what the field's function can compute, as
// the inputs page holds what a user types: a constant that sizes a window, a count of bars back
// or a look-ahead must be a whole number in the range its definition gives it.

// S_OK when value may stand as the input's constant in the edit, E_INVALIDARG when it lies outside
// its input's range. Without a function database there is no range to hold it to.
HRESULT CheckInputConstant(AutomationHost& host, const CFieldEdit& edit, const CFieldInputEdit& input, double value);

// The same for every constant the edit holds and, where the edit optimises its inputs, the
// optimisation range of each optimised one, through the edits nested in its inputs: a constant set
// before the function changed may no longer fit. Run before a save.
HRESULT CheckEditConstants(AutomationHost& host, const CFieldEdit& edit);

// A field computed by a definition (a calculation, an alert, an entry/exit system) is stored only
// with a definition that the function database holds: E_INVALIDARG without one, before anything
// is written. Without a function database nothing can be told and S_OK is answered.
HRESULT CheckEditDefinition(AutomationHost& host, const CFieldEdit& edit);

} // namespace automation
