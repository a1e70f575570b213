#include "dialogs/service/ServiceUpdateDialog.h"

#include "dialogs/service/ServiceSettingsDialog.h"
#include "files/service/ServiceHost.h"
#include "files/service/ServiceManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

CServiceUpdateDialog::CServiceUpdateDialog(CServiceManager& engine, DialogServices& dialogs, bool diagnostic,
                                           QWidget* parent)
    : QDialog(parent), m_engine(engine), m_dialogs(dialogs)
{
    setWindowTitle("Update Solution Service");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("You have selected to update the Orvanta Solution Service.", this));
    layout->addWidget(
        new QLabel("This operation requires you to be connected to the Internet and may take several minutes.", this));
    m_hide = new QCheckBox("Do not display this introductory dialog in the future.", this);
    m_hide->setChecked(engine.Host().GetSetting(CServiceManager::kHideIntroKey, "") == "True");
    layout->addWidget(m_hide);
    auto* buttons = new QHBoxLayout;
    auto* start = new QPushButton("Start Update", this);
    auto* settings = new QPushButton("Modify Settings", this);
    auto* cancel = new QPushButton("Cancel", this);
    auto* clear = new QPushButton("Clear Registration", this);
    clear->setVisible(diagnostic);
    start->setDefault(true);
    buttons->addWidget(clear);
    buttons->addStretch();
    for (QPushButton* button : {start, settings, cancel})
        buttons->addWidget(button);
    layout->addLayout(buttons);
    connect(start, &QPushButton::clicked, this, [this] { StartUpdate(); });
    connect(settings, &QPushButton::clicked, this, [this] { ModifySettings(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear, &QPushButton::clicked, this, [this] { ClearRegistrationAndClose(); });
}

void CServiceUpdateDialog::StartUpdate()
{
    if (m_hide->isChecked())
        m_engine.Host().SetSetting(CServiceManager::kHideIntroKey, "True");
    accept();
}

void CServiceUpdateDialog::ModifySettings()
{
    CServiceSettingsDialog settings(m_engine, m_dialogs, this);
    settings.exec();
}

void CServiceUpdateDialog::ClearRegistrationAndClose()
{
    m_clearRegistration = true;
    reject();
}

} // namespace dialogs
