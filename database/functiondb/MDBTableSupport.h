#pragma once

#include <string>

class CKDBTable;

// Column helpers of the function database's table classes.
namespace database {

// Adds a nullable column (the name with or without brackets). CKDBTable::AddField reports a
// failure itself and answers false; here a column that was not added also throws, so that the
// Guarded(...) frame of the table class fails the table instead of counting it as created (or
// upgraded) without that column.
void AddColumn(CKDBTable& table, const std::string& name, short type, long size = 0, long attributes = 0);
// Text(255) with variable length.
void AddTextColumn(CKDBTable& table, const std::string& name, long attributes = 0);
void AddMemoColumn(CKDBTable& table, const std::string& name);
// An upgrade step's column: added unless the table has it already, so that an upgrade that was
// interrupted before the new version was stored can run again.
void AddMissingColumn(CKDBTable& table, const std::string& name, short type, long size = 0, long attributes = 0);

} // namespace database
