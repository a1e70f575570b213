/*
 * Guards schema.ini with one function-local mutex, built on first use; a thread that holds it must
 * not take it again.
 */
#include "import/text/SchemaFile.h"

namespace import {
namespace {

std::mutex& schemaFile()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

std::unique_lock<std::mutex> HoldSchemaFile()
{
    return std::unique_lock<std::mutex>(schemaFile());
}

std::unique_lock<std::mutex> HoldSchemaFile(std::try_to_lock_t)
{
    return std::unique_lock<std::mutex>(schemaFile(), std::try_to_lock);
}

} // namespace import
