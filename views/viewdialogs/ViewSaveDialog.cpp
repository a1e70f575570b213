#include "views/viewdialogs/ViewSaveDialog.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/Guarded.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

CViewSaveDialog::CViewSaveDialog(CUDBDatabase* database, dialogs::DialogServices& dialogs, long dataId, short kind,
                                 bool rename, QWidget* parent)
    : QDialog(parent), m_database(database), m_dialogs(dialogs), m_dataId(dataId), m_kind(kind), m_rename(rename)
{
    setWindowTitle(rename ? tr("Rename View") : tr("Save View"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(tr("Please enter a name for this view."), this);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(tr("Name:"), group));
    m_combo = new QComboBox(group);
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(260);
    row->addWidget(m_combo, 1);
    layout->addWidget(group);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CViewSaveDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CViewSaveDialog::reject);
    connect(m_combo, &QComboBox::editTextChanged, this, [this](const QString& text) {
        m_name = text.toStdString();
        m_ok->setEnabled(!text.isEmpty());
    });
    FillNames();
}

void CViewSaveDialog::FillNames()
{
    m_combo->clear();
    if (!m_database)
        return;
    if (!m_rename) {
        foundation::Guarded([&] {
            for (const database::SavedViewRow& view : m_database->ReadSeriesViewsOfSource(m_dataId, m_kind))
                if (view.name != viewmodel::LastViewName)
                    m_combo->addItem(QString::fromStdString(view.name));
        });
        if (m_combo->count() == 0)
            m_combo->addItem(m_kind == viewmodel::kKindChart ? tr("My Chart") : tr("My Spreadsheet"));
    }
    m_combo->setCurrentIndex(m_combo->count() > 0 ? 0 : -1);
    m_name = m_combo->currentText().toStdString();
    m_ok->setEnabled(!m_name.empty());
}

void CViewSaveDialog::SetViewName(const std::string& name, const std::string& oldName)
{
    m_oldName = oldName;
    if (m_rename) {
        m_combo->clear();
        m_combo->addItem(QString::fromStdString(oldName));
    }
    if (!name.empty())
        m_combo->setEditText(QString::fromStdString(name));
    m_name = m_combo->currentText().toStdString();
    m_ok->setEnabled(!m_name.empty());
}

bool CViewSaveDialog::IsNameUsed(const std::string& name) const
{
    if (!m_database)
        return false;
    return m_database->DataViewExists(m_dataId, name, m_kind);
}

void CViewSaveDialog::accept()
{
    m_name = m_combo->currentText().toStdString();
    if (m_name.empty())
        return;
    if (m_rename && m_name != m_oldName && IsNameUsed(m_name)) {
        m_dialogs.Warn(this, "Name Already in Use", "That name is already being used for another view of this type.");
        return;
    }
    QDialog::accept();
}
