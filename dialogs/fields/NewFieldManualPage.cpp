/*
 * Lets the user create a field for hand-entered values by naming it and choosing a format.
 * Activation converts the shared edit to raw data, resets its output format to the default and
 * then fills the format list. Finish passes the chosen format id and the name box to
 * FinishNewFieldName, which checks the name and marks the edit for saving.
 */
#include "dialogs/fields/NewFieldManualPage.h"

#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

CNewFieldManualPage::CNewFieldManualPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::NewManual, tr("Create a New Field: Enter Name"), context, parent)
{
    auto* layout = new QVBoxLayout(this);
    for (const char* text : {"This page will allow you to create a new field that will hold values that you would "
                             "like to enter manually.",
                             "Manually entered fields can be used to hold any numerical data. This is useful for "
                             "entering values directly from a newspaper or other publication."}) {
        auto* label = new QLabel(tr(text));
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* group = new QGroupBox(tr("Enter a name for the new field, then press Finish to create the field."));
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(tr("Enter a name for this field.")), 0, 0, 1, 2);
    m_name = new QComboBox;
    m_name->setEditable(true);
    grid->addWidget(m_name, 1, 0, 1, 2);
    grid->addWidget(new QLabel(tr("Select a format for this field.")), 2, 0, 1, 2);
    m_formats = new QComboBox;
    auto* newFormat = new QPushButton(tr("New..."));
    grid->addWidget(m_formats, 3, 0);
    grid->addWidget(newFormat, 3, 1, Qt::AlignLeft);
    layout->addWidget(group);
    layout->addStretch();
    connect(newFormat, &QPushButton::clicked, this, [this] { ManageFormats(*m_formats); });
}

void CNewFieldManualPage::SetWizardTitle()
{
    // Without an edit the parent name is empty and the title simply has a gap there.
    const std::string parent = Edit() ? Edit()->GetParentName(true) : std::string();
    SetTitleText(QString::fromStdString("Create a Field for " + parent + ": Select Name"));
}

bool CNewFieldManualPage::OnSetActive()
{
    if (CFieldEdit* edit = Edit()) {
        // Runs at each activation, so returning to this page also puts the format back to the
        // default. The list is filled last, once the edit has its type and format.
        edit->ConvertToRawData();
        SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardFinish);
        edit->SetOutputFormatToDefault();
        FillFormatList(*m_formats);
    }
    return CFieldPage::OnSetActive();
}

bool CNewFieldManualPage::OnWizardFinish()
{
    const int index = std::max(m_formats->currentIndex(), 0);
    // With no current entry, index -1 becomes 0 and the first format is used; an empty list gives
    // id 0. The id is thus not the -1 with which the name page tells FinishNewFieldName to leave
    // the format alone.
    const long formatId = m_formats->count() > 0 ? m_formats->itemData(index).toLongLong() : 0;
    return FinishNewFieldName(*this, *m_name, formatId);
}

} // namespace dialogs
