/*
 * Creates columns for the table classes, taking names with or without brackets. The text and
 * add-if-missing helpers end in AddColumn, which strips the brackets and turns a false answer from
 * the table into an exception; the memo helper does the same check itself.
 */
#include "database/functiondb/MDBTableSupport.h"

#include "foundation/dao/KDBTable.h"

#include <stdexcept>

namespace database {

namespace {
[[noreturn]] void notAdded(const CKDBTable& table, const std::string& name)
{
    throw std::runtime_error("The column " + CKDBTable::StripColumnBrackets(name) +
                             " could not be added to the table " + table.GetTableName() + ".");
}
} // namespace

void AddColumn(CKDBTable& table, const std::string& name, short type, long size, long attributes)
{
    if (!table.AddField(CKDBTable::StripColumnBrackets(name), type, size, attributes))
        notAdded(table, name);
}

void AddTextColumn(CKDBTable& table, const std::string& name, long attributes)
{
    AddColumn(table, name, kColumnText, 255, kColumnVariableLength | attributes);
}

void AddMemoColumn(CKDBTable& table, const std::string& name)
{
    if (!table.AddMemoField(name))
        notAdded(table, name);
}

void AddMissingColumn(CKDBTable& table, const std::string& name, short type, long size, long attributes)
{
    // The check uses the stripped name, the same form under which AddColumn creates the column.
    if (!table.HasField(CKDBTable::StripColumnBrackets(name)))
        AddColumn(table, name, type, size, attributes);
}

} // namespace database
