#pragma once

#include "foundation/AppServices.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"

#include <exception>

namespace foundation {

// The one way a block of work reports its failure and carries on: an exception thrown by the
// body is reported through the application's reporter and the caller learns of it from the
// answer, so a failed block never ends the whole operation.
//
//     Guarded(body)                 a std::exception: a database message for a CDaoException, a
//                                   general one otherwise; answers false. Anything else passes on.
//     GuardedOr(fallback, body)     the body's answer, or the fallback after a reported failure.
//     GuardedAll(body)              also what is not a std::exception, reported as "No information
//     GuardedAllOr(fallback, body)  available." (code that runs formulas and loaded functions).
//     GuardedQuietDao(body)         a CDaoException is expected and dropped without a message (a
//                                   column an older file may already have, a table already gone);
//                                   another std::exception is a general message. Answers false only
//                                   for that reported failure.
//     GuardedWrite(refusal, body)   a write that may be refused: the reason goes to `refusal`, one
//                                   message in words, the failure's own text only to the diagnostic
//                                   log (ReportRefusedWrite); a failure without a reason is reported
//                                   as Guarded does. Answers false after either.

template <typename T, typename Body> T GuardedOr(T fallback, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        App().ReportAnyException(e);
    }
    return fallback;
}

template <typename Body> bool Guarded(Body&& body)
{
    return GuardedOr(false, [&] {
        body();
        return true;
    });
}

template <typename T, typename Body> T GuardedAllOr(T fallback, Body&& body)
{
    try {
        return body();
    } catch (const std::exception& e) {
        App().ReportAnyException(e);
    } catch (...) {
        App().ReportException(nullptr);
    }
    return fallback;
}

template <typename Body> bool GuardedAll(Body&& body)
{
    return GuardedAllOr(false, [&] {
        body();
        return true;
    });
}

template <typename Body> bool GuardedQuietDao(Body&& body)
{
    try {
        body();
        return true;
    } catch (const CDaoException&) {
        return true;
    } catch (const std::exception& e) {
        App().ReportException(&e);
    }
    return false;
}

template <typename Body> bool GuardedWrite(std::string& refusal, Body&& body)
{
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        refusal = ReportRefusedWrite(e);
    }
    return false;
}

} // namespace foundation
