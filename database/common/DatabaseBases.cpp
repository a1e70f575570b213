#include "database/common/DatabaseBases.h"

#include "database/common/FieldReferences.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/dao/KDBDatabase.h"

#include <algorithm>

void CUDBTable::CreateThreeColumnIndex(const std::string& column1, const std::string& column2,
                                       const std::string& column3, bool primary)
{
    CreateIndexOn(StripColumnBrackets(column1) + "_3", {column1, column2, column3}, primary, false, true);
}

void CUDBTable::ChangeFieldType(const std::string& column)
{
    const std::string bare = StripColumnBrackets(column);
    const std::string bracketed = kdb::Bracketed(bare);
    const std::string oldName = bare + " OLD";
    foundation::Guarded([&] {
        // A widening killed part-way left the values in the old column (and perhaps the new
        // column beside it): it goes on from there instead of failing on the rename for good.
        if (!HasField(oldName))
            RenameField(bracketed, oldName);
        if (!HasField(bare))
            AddField(bare, kColumnLong);
        CDaoRecordset set(m_database);
        set.Open(kDaoForwardOnly,
                 "SELECT " + kdb::Bracketed(oldName) + "," + bracketed + " FROM " + kdb::Bracketed(GetTableName()));
        while (!set.IsEOF()) {
            set.Edit();
            foundation::DbValue old;
            set.GetFieldValueByName(oldName, old);
            // A null stays null: there is no 16-bit content to widen.
            if (old.HasValue())
                set.SetFieldValueByName(bare, foundation::DbValue(static_cast<int>(static_cast<short>(old.AsInt()))));
            set.Update();
            set.MoveNext();
        }
        set.Close();
        DeleteField(oldName);
    });
}

void CUDBRecordSet::AddNew()
{
    CKDBRecordSet::AddNew();
    m_readFieldIds.clear();
}

void CUDBRecordSet::Edit()
{
    CKDBRecordSet::Edit();
    m_readFieldIds = ReferencedFieldIds();
}

void CUDBRecordSet::Update()
{
    std::vector<long> named;
    for (const long id : ReferencedFieldIds())
        if (id > 0 && std::find(m_readFieldIds.begin(), m_readFieldIds.end(), id) == m_readFieldIds.end())
            named.push_back(id);
    if (named.empty() || !GetDatabase()) {
        CKDBRecordSet::Update();
        return;
    }
    CDaoSavepoint step(*GetDatabase(), "field_reference");
    if (const long gone = database::FirstDeletedField(*GetDatabase(), named)) {
        CancelUpdate();
        throw CDaoException(database::kFieldRowRequired, database::FieldDeletedRefusal(gone));
    }
    CKDBRecordSet::Update();
    step.Finish(true);
}
