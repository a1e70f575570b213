#include "import/text/SchemaFile.h"

namespace import {

std::unique_lock<std::mutex> HoldSchemaFile()
{
    static std::mutex schemaFile;
    return std::unique_lock<std::mutex>(schemaFile);
}

} // namespace import
