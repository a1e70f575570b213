#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The result codes of the automation methods. They keep the values that scripts written against
// the program's automation interface already test for; the D-Bus adaptors send every code but
// success as a named error whose message starts with the code in hexadecimal.
namespace automation {

using HRESULT = std::uint32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = 0x80004001;
inline constexpr HRESULT E_NOINTERFACE = 0x80004002;
inline constexpr HRESULT E_POINTER = 0x80004003;
inline constexpr HRESULT E_FAIL = 0x80004005;
inline constexpr HRESULT E_PENDING = 0x8000000A;
inline constexpr HRESULT E_HANDLE = 0x80070006;
// The user did not consent (or no user is there to ask).
inline constexpr HRESULT E_ACCESSDENIED = 0x80070005;
inline constexpr HRESULT E_OUTOFMEMORY = 0x8007000E;
inline constexpr HRESULT E_INVALIDARG = 0x80070057;
// A file of that name exists already (an automation client never overwrites a file).
inline constexpr HRESULT E_FILE_EXISTS = 0x80070050;
inline constexpr HRESULT CLASS_E_NOAGGREGATION = 0x80040110;
// The program is inside a long operation started by a client; the call may be repeated later.
inline constexpr HRESULT RPC_E_CALL_REJECTED = 0x80010001;
// The object's row or record is missing, or the object is not bound yet.
inline constexpr HRESULT E_OBJECT_REQUIRED = 0x800A01A8;
// An index, name or date names no item of a collection.
inline constexpr HRESULT E_SUBSCRIPT_OUT_OF_RANGE = 0x800A0009;
// The array of a full collection refuses another item.
inline constexpr HRESULT DISP_E_BADINDEX = 0x8002000B;

inline bool Succeeded(HRESULT result)
{
    return (result & 0x80000000U) == 0;
}
inline bool Failed(HRESULT result)
{
    return !Succeeded(result);
}

// "0x800A01A8" for the code.
std::string ResultCodeText(HRESULT result);
// The last element of the D-Bus error name for the code ("ObjectRequired", "Fail", ...).
const char* ResultName(HRESULT result);
// One sentence saying what the code means to a client.
const char* ResultDescription(HRESULT result);

// Refuses an argument of a client's call: E_INVALIDARG, with the argument's name and why kept for
// the answer's message ("date: 0.0 names no date"). Kept per thread; the next refusal replaces it.
HRESULT RefuseArgument(std::string_view argument, std::string_view why);
// The text of the last refusal on this thread ("" when none), emptied.
std::string TakeArgumentRefusal();

// Refuses a call with the code and why, kept for the answer's message in place of the code's
// general description ("0x80004005: the portfolio is in use by another program"). Kept per
// thread like an argument's refusal; an empty why keeps the general description.
HRESULT RefuseCall(HRESULT code, std::string_view why);
inline HRESULT FailBecause(std::string_view why)
{
    return RefuseCall(E_FAIL, why);
}
// The reason of the last refused call on this thread ("" when none), emptied.
std::string TakeCallRefusal();

} // namespace automation
