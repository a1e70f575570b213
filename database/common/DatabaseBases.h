#pragma once

// The intermediate bases of the three databases' tables and record sets. They add nothing but
// the database they belong to; CUDBTable carries the column helpers of the portfolio tables.

#include "foundation/dao/KDBRecordSet.h"
#include "foundation/dao/KDBTable.h"

#include <vector>

// Base of the function database's table classes.
class CMDBTable : public CKDBTable {
public:
    using CKDBTable::CKDBTable;
};

// Base of the function database's record sets.
class CMDBRecordSet : public CKDBRecordSet {
public:
    using CKDBRecordSet::CKDBRecordSet;
};

// Base of the symbol database's record sets (it has no table classes: it is only read).
class CTDBRecordSet : public CKDBRecordSet {
public:
    using CKDBRecordSet::CKDBRecordSet;
};

// Base of the portfolio database's record sets.
class CUDBRecordSet : public CKDBRecordSet {
public:
    using CKDBRecordSet::CKDBRecordSet;

    void AddNew() override;
    void Edit() override;
    // A row that comes to name a field whose [Fields] row is gone is refused (CDaoException 3201,
    // nothing written), checked with the write under one write lock: whichever operation writes
    // it (a view, a function's inputs, a correlation's fields, an import) passes here.
    void Update() override;

protected:
    // The field ids the row names; none for a table without field references.
    virtual std::vector<long> ReferencedFieldIds() const { return {}; }

private:
    // What the edited row named as it was read: an edit that keeps a reference is no new one.
    std::vector<long> m_readFieldIds;
};

// Base of the portfolio database's table classes.
class CUDBTable : public CKDBTable {
public:
    using CKDBTable::CKDBTable;

    bool AddLongField(const std::string& name) { return AddField(StripColumnBrackets(name), kColumnLong); }
    bool AddDateField(const std::string& name) { return AddField(StripColumnBrackets(name), kColumnDate); }
    bool AddDoubleField(const std::string& name) { return AddField(StripColumnBrackets(name), kColumnDouble); }
    bool AddShortField(const std::string& name) { return AddField(StripColumnBrackets(name), kColumnShort); }

    // Index named after the first column and "_3". Throws.
    void CreateThreeColumnIndex(const std::string& column1, const std::string& column2, const std::string& column3,
                                bool primary);

    // Widens a 16-bit integer column to 32 bits, keeping its values. A failure is reported and
    // ends the operation; what was done so far stays, and a later call finishes it.
    void ChangeFieldType(const std::string& column);
};
