#pragma once

#include "prediction/PQNetwork.h"

#include <atomic>
#include <mutex>
#include <set>
#include <string>

class QWidget;

namespace dialogs {
class DialogServices;
}

namespace app {

// The user's consent to load a library that Orvanta did not install (a custom prediction
// library) into the program. The question is put through the dialog services on the main thread;
// a worker that loads such a library waits for the answer. Without a user to ask (before the main
// window is up, during the end, an automation start, a test that never opens the question) the
// library is refused. A consent holds for the rest of the run while the file stays as it was;
// a refusal is not remembered, so a later attempt asks again.
class LibraryLoadConsent : public prediction::LibraryLoadConfirmation {
public:
    explicit LibraryLoadConsent(dialogs::DialogServices& dialogs);

    // Whether the main thread takes questions now.
    void SetAsking(bool asking) { m_asking = asking; }
    bool IsAsking() const { return m_asking; }
    // The window the question belongs to (may be null).
    void SetParent(QWidget* parent) { m_parent = parent; }

    bool ConfirmLibraryLoad(const std::string& path) override;
    // The same question on the main thread, also while no worker waits (the field sheet's
    // library check); not tied to SetAsking.
    bool AskOnMainThread(const std::string& path);

private:
    // The path with the file's size and modification time: a changed file is asked for again.
    static std::string ConsentKey(const std::string& path);
    bool HasConsent(const std::string& key);

    dialogs::DialogServices& m_dialogs;
    std::atomic<bool> m_asking{false};
    QWidget* m_parent = nullptr;
    std::mutex m_mutex;
    std::set<std::string> m_consents; // guarded by m_mutex
};

} // namespace app
