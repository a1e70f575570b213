#pragma once

#include "automation/objects/AutoVQCollection.h"

#include <string>

namespace automation {

class AutomationHost;

// One definition of the function database (function, entry/exit system, alert or quantiset).
// Holds the definition's id only; name and type are read at each call.
class CAutoVQFunction : public CAutoVQObject {
public:
    // The automation values of the definition types.
    enum FunctionType : long { kFunction = 0, kEntryExitSystem = 1, kAlert = 2, kQuantiset = 3 };
    // The stored [Type] of the definitions.
    enum StoredType : short { kStoredFunction = 0, kStoredEntryExit = 1, kStoredAlert = 4, kStoredQuantiset = 5 };
    // The function file version written by Export.
    static constexpr int kExportFunctionFileVersion = 2;

    explicit CAutoVQFunction(AutomationHost& host) : m_host(host) {}

    AutoClassId ClassId() const override { return AutoClassId::kFunction; }
    long BoundId() const override { return m_definitionId; }

    HRESULT get_Name(std::string& name) const;
    HRESULT get_NameInFormula(std::string& name) const;
    HRESULT get_Type(long& type) const;
    // Writes the definition (a quantiset as a quantiset file) into a new file of the client-file
    // folder; fileName is a bare name and an existing file is never replaced.
    HRESULT Export(const std::string& fileName) const;
    HRESULT get_ID(long& id) const;
    HRESULT put_ID(long id);

    static long AutomationType(long storedType);

private:
    AutomationHost& m_host;
    long m_definitionId = 0;
};

// The definitions of one type, found by number, by name in selection or by name in formula.
class CAutoVQFunctionCollection : public CAutoVQCollection<CAutoVQFunction> {
public:
    explicit CAutoVQFunctionCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kFunctionCollection, Lookup::Name), m_host(host)
    {
    }
    HRESULT FindByName(const std::string& name, ItemPtr& item) override;

private:
    AutomationHost& m_host;
};

} // namespace automation
