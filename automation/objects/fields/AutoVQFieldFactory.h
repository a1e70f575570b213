#pragma once

#include "automation/server/AutomationObjectMap.h"

#include <cstdint>
#include <memory>

class CUDBDatabase;

class CFieldEdit;

namespace automation {

class AutomationHost;
class CAutoVQField;
class CAutoVQFieldAnalysis;

// The class that serves a stored field with those origin flags, tested in the order raw data,
// prediction, optimal signal, entry/exit system, committee, signal analysis, alert, function-defined
// (a stored quantiset application carries the function-defined flag and is a calculation).
AutoClassId FieldClassForOrigin(std::uint32_t originFlags);
// The class a new field of that kind code is made with (the generic field for the rest).
AutoClassId FieldClassForKind(long kindCode);
// True for the twelve field classes.
bool IsFieldClass(AutoClassId classId);
// A new, unbound object of a field class (null for a class that is no field class).
std::shared_ptr<CAutoVQField> MakeFieldObject(AutomationHost& host, AutoClassId classId);
// The object of a stored field, of its own kind's class, bound to it (Initialize(id, 0, 0, 0));
// null when the field's row cannot be read or the binding fails. Throws the database's exceptions.
std::shared_ptr<CAutoVQField> MakeStoredFieldObject(AutomationHost& host, CUDBDatabase& database, long fieldId);
// The object of the field an input or a definition names: for a built-in source (a negative id, a
// signal of the series) a plain field object bound to it, else as MakeStoredFieldObject; null when
// the binding fails.
std::shared_ptr<CAutoVQField> MakeSourceFieldObject(AutomationHost& host, CUDBDatabase& database, long fieldId);
// True when a field row of that id exists and is not being deleted: ids that come from a client are
// checked before an edit or a series takes them.
bool StoredFieldExists(AutomationHost& host, long fieldId);
// True when the id is one of the edit's own stored outputs: a field never takes itself as input.
bool IsOwnOutput(const CFieldEdit& edit, long fieldId);
// A new signal analysis object for a field object to cache; null while the server has none.
std::shared_ptr<CAutoVQFieldAnalysis> MakeSignalAnalysisObject(AutomationHost& host);

} // namespace automation
