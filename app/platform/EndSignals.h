#pragma once

#include <QObject>

#include <signal.h>

#include <array>
#include <functional>

class QSocketNotifier;

namespace app {

// SIGTERM, SIGINT and SIGHUP (a desktop's log-out, `kill`, Ctrl+C in a terminal, a closed
// terminal) ask the program to end instead of ending it on the spot. The handler only writes the
// signal's number to a socket pair; the notifier on its other end hands the request to the main
// thread's event loop, where the program ends as File > Exit does. While one is alive the
// signals are its; the handlers before it come back when it goes (the latest one made serves).
class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Whether the handlers are in place (the socket pair could be made).
    bool IsInstalled() const { return m_notifier != nullptr; }

    static constexpr std::array<int, 3> kSignals = {SIGTERM, SIGINT, SIGHUP};

private:
    void Drain();

    std::function<void(int)> m_onSignal;
    int m_fds[2] = {-1, -1};
    int m_previousWriteFd = -1;
    QSocketNotifier* m_notifier = nullptr;
    std::array<struct sigaction, kSignals.size()> m_previous{};
};

} // namespace app
