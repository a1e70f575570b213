#include "app/services/LibraryLoadConsent.h"

#include "app/platform/QtMainThreadDispatcher.h"
#include "app/services/DialogServices.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>

namespace app {

namespace {

// How often a waiting worker looks whether the main thread still takes questions.
constexpr std::chrono::milliseconds kWaitSlice{10};

} // namespace

LibraryLoadConsent::LibraryLoadConsent(DialogServices& dialogs) : m_dialogs(dialogs) {}

std::string LibraryLoadConsent::ConsentKey(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path file = fs::weakly_canonical(path, error);
    if (error)
        file = fs::path(path).lexically_normal();
    std::string key = file.generic_string();
    const auto size = fs::file_size(file, error);
    key += '\n' + std::to_string(error ? 0 : size);
    const auto time = fs::last_write_time(file, error);
    key += '\n' + std::to_string(error ? 0 : time.time_since_epoch().count());
    return key;
}

bool LibraryLoadConsent::HasConsent(const std::string& key)
{
    std::lock_guard lock(m_mutex);
    return m_consents.count(key) > 0;
}

bool LibraryLoadConsent::AskOnMainThread(const std::string& path)
{
    const std::string key = ConsentKey(path);
    if (HasConsent(key))
        return true;
    const bool agreed =
        m_dialogs.AskYesNo(m_parent, "Load Prediction Library?",
                           "The following prediction library was not installed with Orvanta:\n" + path +
                               "\n\nLoading it runs its code inside Orvanta. Load it only when you trust where it "
                               "came from.\n\nLoad this library?",
                           DialogServices::Icon::Warning);
    if (agreed) {
        std::lock_guard lock(m_mutex);
        m_consents.insert(key);
    }
    return agreed;
}

bool LibraryLoadConsent::ConfirmLibraryLoad(const std::string& path)
{
    if (HasConsent(ConsentKey(path)))
        return true;
    if (!m_asking)
        return false;
    if (QtMainThreadDispatcher::IsMainThread())
        return AskOnMainThread(path);
    auto answer = std::make_shared<std::promise<bool>>();
    auto abandoned = std::make_shared<std::atomic<bool>>(false);
    std::future<bool> future = answer->get_future();
    QtMainThreadDispatcher::Post(
        [this, answer, abandoned, path] { answer->set_value(!*abandoned && m_asking && AskOnMainThread(path)); });
    // The program may stop taking questions (it ends): the library is then refused.
    while (future.wait_for(kWaitSlice) != std::future_status::ready)
        if (!m_asking) {
            *abandoned = true;
            return false;
        }
    return future.get();
}

} // namespace app
