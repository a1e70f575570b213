/*
 * Translates result codes into the hexadecimal text, name and sentence sent to clients, and keeps
 * the reason for a refusal until the answer is built. A refusing function stores its text and
 * returns the code in one step; the matching Take function later hands the text over and clears
 * it. Argument and call refusals have separate slots, so one does not overwrite the other.
 */
#include "automation/AutoResult.h"

#include <array>
#include <cstdio>
#include <utility>

namespace automation {

namespace {

struct ResultText {
    HRESULT code;
    const char* name;
    const char* description;
};

// The array size must match the number of rows: with fewer rows, the remaining elements would hold
// code 0 and null texts.
constexpr std::array<ResultText, 15> kResults = {{
    {S_OK, "Ok", "The call succeeded."},
    {S_FALSE, "False", "The call succeeded without a result."},
    {E_NOTIMPL, "NotImplemented", "The method does not apply to this object."},
    {E_NOINTERFACE, "NoInterface", "The object does not offer that interface."},
    {E_POINTER, "Pointer", "No place was given for the result."},
    {E_FAIL, "Fail", "The operation failed."},
    {E_PENDING, "Pending", "The values wait for processing."},
    {E_HANDLE, "Handle",
     "The work directory or its databases are not available, the object is not this client's, or the field is "
     "locked against changes."},
    {E_ACCESSDENIED, "AccessDenied", "The user did not allow it, or no user is there to ask."},
    {E_OUTOFMEMORY, "OutOfMemory", "Not enough memory."},
    {E_INVALIDARG, "InvalidArgument", "An argument was rejected."},
    {E_FILE_EXISTS, "FileExists", "A file of that name exists already."},
    {RPC_E_CALL_REJECTED, "Busy", "Orvanta is busy with a long operation; try again later."},
    {E_OBJECT_REQUIRED, "ObjectRequired", "The object's record is missing or the object is not bound."},
    {E_SUBSCRIPT_OUT_OF_RANGE, "SubscriptOutOfRange", "No item of the collection has that index or name."},
}};

// The slots belong to the thread, so a reason has to be taken on the thread that refused.
thread_local std::string t_argumentRefusal;
thread_local std::string t_callRefusal;

const ResultText* Find(HRESULT result)
{
    for (const ResultText& entry : kResults)
        if (entry.code == result)
            return &entry;
    // Null means the code has no row; the callers then fall back to the texts of a general
    // failure.
    return nullptr;
}

} // namespace

std::string ResultCodeText(HRESULT result)
{
    // Ten characters and the terminator fit: E_FAIL becomes "0x80004005", and S_FALSE is padded to
    // "0x00000001".
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

const char* ResultName(HRESULT result)
{
    // This code and DISP_E_BADINDEX have no row in kResults, so they are answered before the
    // search, here and in ResultDescription.
    if (result == CLASS_E_NOAGGREGATION)
        return "NoAggregation";
    if (result == DISP_E_BADINDEX)
        return "BadIndex";
    const ResultText* entry = Find(result);
    return entry ? entry->name : "Fail";
}

const char* ResultDescription(HRESULT result)
{
    if (result == CLASS_E_NOAGGREGATION)
        return "The class cannot be aggregated.";
    if (result == DISP_E_BADINDEX)
        return "The collection is full.";
    const ResultText* entry = Find(result);
    return entry ? entry->description : "The operation failed.";
}

HRESULT RefuseArgument(std::string_view argument, std::string_view why)
{
    t_argumentRefusal.assign(argument);
    t_argumentRefusal += ": ";
    t_argumentRefusal += why;
    return E_INVALIDARG;
}

std::string TakeArgumentRefusal()
{
    // Emptying the slot while reading it keeps an old reason from appearing in the answer to a
    // later call.
    return std::exchange(t_argumentRefusal, std::string());
}

HRESULT RefuseCall(HRESULT code, std::string_view why)
{
    // Assigning even an empty reason clears the one left by an earlier refusal.
    t_callRefusal.assign(why);
    return code;
}

std::string TakeCallRefusal()
{
    return std::exchange(t_callRefusal, std::string());
}

} // namespace automation
