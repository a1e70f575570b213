#pragma once

#include <string>
#include <vector>

class CDaoDatabase;

namespace database {

// The title of every refusal and message about a chosen field whose row was deleted meanwhile
// (by an automation client, another window).
inline constexpr const char* kFieldDeletedTitle = "Field Deleted";
// A row naming a field whose [Fields] row is gone: Jet's "a related record is required".
inline constexpr long kFieldRowRequired = 3201;

// The text of the store's refusal of a row that names the deleted field.
std::string FieldDeletedRefusal(long fieldId);

// The first of the ids (those above 0) whose [Fields] row is gone or marked for deletion; 0 when
// every one is there. Read on the given connection: inside the caller's write scope it holds
// until the write is made.
long FirstDeletedField(CDaoDatabase& database, const std::vector<long>& fieldIds);

} // namespace database
