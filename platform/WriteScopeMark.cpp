#include "platform/WriteScopeMark.h"

#include "platform/SqliteError.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

namespace platform {
namespace {

thread_local std::vector<std::string> t_scopes;
thread_local std::vector<std::string> t_userWrites;
std::atomic<bool> g_checkOn{false};

std::atomic<bool> g_faultSet{false};
std::mutex g_faultMutex;
std::shared_ptr<const WriteScopeFault> g_fault;

} // namespace

void SetWriteScopeFault(WriteScopeFault fault)
{
    std::lock_guard lock(g_faultMutex);
    g_fault = fault ? std::make_shared<const WriteScopeFault>(std::move(fault)) : nullptr;
    g_faultSet = g_fault != nullptr;
}

void CheckWriteScopeFault(std::string_view scope)
{
    if (!g_faultSet.load(std::memory_order_relaxed))
        return;
    std::shared_ptr<const WriteScopeFault> fault;
    {
        std::lock_guard lock(g_faultMutex);
        fault = g_fault;
    }
    switch (fault ? (*fault)(scope) : InjectedRefusal::kNone) {
    case InjectedRefusal::kNone:
        return;
    case InjectedRefusal::kBusy:
        throw SqliteError(SQLITE_BUSY, SQLITE_BUSY,
                          "database is locked (refused for the test at " + std::string(scope) + ")");
    case InjectedRefusal::kDiskFull:
        throw SqliteError(SQLITE_FULL, SQLITE_FULL,
                          "database or disk is full (refused for the test at " + std::string(scope) + ")");
    }
}

void NoteWriteScopeOpened(std::string_view name)
{
    t_scopes.emplace_back(name);
}

void NoteWriteScopeClosed(std::string_view name)
{
    // The innermost of that name: nested scopes of different connections may share one.
    const auto found = std::find(t_scopes.rbegin(), t_scopes.rend(), name);
    if (found != t_scopes.rend())
        t_scopes.erase(std::next(found).base());
}

const std::vector<std::string>& OpenWriteScopes()
{
    return t_scopes;
}

UserWriteWait::UserWriteWait(std::string what)
{
    t_userWrites.push_back(std::move(what));
}

UserWriteWait::~UserWriteWait()
{
    t_userWrites.pop_back();
}

std::string ClientWriteRefusal()
{
    if (!t_scopes.empty())
        return "a write of the program (" + t_scopes.front() + ") is under way; try again once it has ended";
    if (!t_userWrites.empty())
        return "the user's " + t_userWrites.front() + " waits on the user's answer; try again once it is stored";
    return {};
}

void SetEventLoopCheck(bool on)
{
    g_checkOn = on;
}

bool EventLoopCheckOn()
{
    return g_checkOn;
}

void CheckEventLoopAllowed(std::string_view loop)
{
    if (!g_checkOn || t_scopes.empty())
        return;
    std::string scopes;
    for (const std::string& scope : t_scopes)
        scopes += (scopes.empty() ? "" : " > ") + scope;
    std::fprintf(stderr,
                 "%.*s runs while the write scope %s is open on this thread: ask first, then write, or end the "
                 "scope before the loop\n",
                 static_cast<int>(loop.size()), loop.data(), scopes.c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
