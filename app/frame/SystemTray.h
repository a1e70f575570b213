#pragma once

#include <QObject>

#include <memory>
#include <string>

class QIcon;
class QMenu;
class QSystemTrayIcon;

namespace app {

// The program's icon in the desktop's notification area, shown while the main window lives only
// there. Optional: without a notification host every operation does nothing and the program
// offers no tray mode.
class CSystemTray : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxTipLength = 63;

    CSystemTray();
    ~CSystemTray() override;

    // False when the desktop has no notification area (nothing else fails then).
    bool Create(const std::string& tip, const QIcon& icon, bool hidden);
    bool IsEnabled() const { return m_icon != nullptr; }
    bool ShowIcon();
    bool HideIcon();
    bool IsHidden() const { return m_hidden; }
    std::string Tip() const;

signals:
    // "Open Orvanta" (also a double click) and "Close Background Processing".
    void openRequested();
    void closeRequested();

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<QMenu> m_menu;
    bool m_hidden = true;
};

} // namespace app
