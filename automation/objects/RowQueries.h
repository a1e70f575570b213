#pragma once

#include "foundation/dao/DbValue.h"

#include <string>
#include <vector>

class CDaoDatabase;

// The small reads of the automation objects: one query with bound values, read forward only.
// They throw the database's exceptions; the callers report them.
namespace automation {

// The first column of every row, as whole numbers.
std::vector<long> ReadIds(CDaoDatabase& database, const std::string& sql,
                          const std::vector<foundation::DbValue>& params = {});
// The first column of the first row; empty (found false) without rows.
foundation::DbValue ReadFirst(CDaoDatabase& database, const std::string& sql,
                              const std::vector<foundation::DbValue>& params, bool* found = nullptr);

} // namespace automation
