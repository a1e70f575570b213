#include "dialogs/service/ServiceReminderDialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

CServiceReminderDialog::CServiceReminderDialog(const std::string& caption, const std::string& text, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QString::fromStdString(caption));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QString::fromStdString(text), this);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    layout->addWidget(label);
    m_check = new QCheckBox("Do not show me this &reminder again.", this);
    layout->addWidget(m_check);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton("&Yes", this);
    auto* no = new QPushButton("&No", this);
    yes->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
    connect(yes, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(no, &QPushButton::clicked, this, [this] { Answer(false); });
}

void CServiceReminderDialog::Answer(bool yes)
{
    done(yes ? QDialog::Accepted : QDialog::Rejected);
}

void CServiceReminderDialog::done(int result)
{
    m_doNotShowAgain = m_check->isChecked();
    QDialog::done(result);
}

} // namespace dialogs
