#pragma once

#include <exception>
#include <string>

namespace foundation {

// Why a write was refused, in words a user or a client reads after "because": "the portfolio is
// in use by another program" for a lock that could not be had. Empty when the failure says nothing
// a reader could act on (a fault of the program itself); the caller then keeps its own text.
// The database is named as the reader knows it ("portfolio", "function database").
std::string WriteRefusalReason(const std::exception& failure, const std::string& database = "portfolio");

// Every database failure raised on this thread notes its code here, so that a caller that only
// learns "failed" (a guard reported the failure and answered false) can still say why. Taking the
// note empties it; "" when no failure with a reason was raised since the last take.
void NoteDatabaseFailure(long errorCode, int engineCode = 0);
std::string TakeNotedWriteRefusal(const std::string& database = "portfolio");

// Whether the failure is a passing conflict: a lock another program (or the program's own writers
// past the patience) held. Work refused so goes back in line and is done once the file is free;
// a full disk or a file that cannot be written is not mended by waiting.
bool IsPassingRefusal(const std::exception& failure);
bool IsPassingRefusalCode(long errorCode);

// What an operation that writes answers its caller: whether it was done, and when its write was
// refused, why (WriteRefusalReason's words, or the failure's own text when it has none).
struct WriteOutcome {
    bool done = false;
    std::string refusal; // empty unless the write was refused
    explicit operator bool() const { return done; }
};

// Reports a failed write: with a reason, one message in the user's words (RefusedWriteText) and the
// failure's own text (the operation that failed) only in the diagnostic log; without one (a fault
// of the program) it is reported as any failure. Returns the reason ("" without one), which the
// caller may tell in its box or answer besides.
std::string ReportRefusedWrite(const std::exception& failure, const std::string& database = "portfolio");
// "The change was not stored because <reason>."
std::string RefusedWriteText(const std::string& reason);
// The failure's own text in the diagnostic log (kept only in the diagnostic mode).
void LogFailureText(const std::exception& failure);

} // namespace foundation
