// The SQL translator over any text: it answers a statement or throws SqlError, nothing else.

#include "fuzz/FuzzEntries.h"

#include "foundation/dao/DaoSql.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

int fuzz::SqlTranslator(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto statement = foundation::daosql::Translate(text);
        // A translated statement is never empty: SQLite would run nothing.
        if (statement.sql.text.empty())
            __builtin_trap();
    } catch (const foundation::daosql::SqlError&) {
    }
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::SqlTranslator)
