/*
 * Puts an icon with a two-entry menu into the notification area and turns menu clicks and double
 * clicks into signals. Create builds the icon and its menu; until it succeeds, m_icon stays null,
 * which IsEnabled reports and the other calls check for.
 */
#include "app/frame/SystemTray.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace app {

CSystemTray::CSystemTray() = default;

CSystemTray::~CSystemTray()
{
    if (m_icon)
        m_icon->hide();
}

bool CSystemTray::Create(const std::string& tip, const QIcon& icon, bool hidden)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(QString::fromStdString(tip.substr(0, kMaxTipLength)));
    m_menu = std::make_unique<QMenu>();
    QAction* open = m_menu->addAction(tr("Open Orvanta"));
    QFont bold = open->font();
    bold.setBold(true);
    open->setFont(bold);
    m_menu->addSeparator();
    QAction* close = m_menu->addAction(tr("Close Background Processing"));
    connect(open, &QAction::triggered, this, &CSystemTray::openRequested);
    connect(close, &QAction::triggered, this, &CSystemTray::closeRequested);
    // The icon does not take ownership of the menu, so m_menu has to keep it.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            emit openRequested();
    });
    m_hidden = hidden;
    if (!hidden)
        m_icon->show();
    return true;
}

bool CSystemTray::ShowIcon()
{
    if (!m_icon)
        return false;
    m_icon->show();
    m_hidden = false;
    return true;
}

bool CSystemTray::HideIcon()
{
    // With no icon there is nothing on show, so hiding counts as done, whereas ShowIcon reports
    // failure.
    if (!m_icon)
        return true;
    m_icon->hide();
    m_hidden = true;
    return true;
}

std::string CSystemTray::Tip() const
{
    return m_icon ? m_icon->toolTip().toStdString() : std::string();
}

} // namespace app
