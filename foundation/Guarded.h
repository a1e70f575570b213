#pragma once

#include "foundation/AppServices.h"

#include <exception>

namespace foundation {

// Runs one block of database work: an exception is reported through the application's reporter
// (database or general message, whichever fits) and the caller learns of it from the answer, so
// a failed block never ends the whole operation.
template <typename Body> bool Guarded(Body&& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        App().ReportAnyException(e);
        return false;
    }
}

} // namespace foundation
