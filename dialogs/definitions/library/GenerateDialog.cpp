#include "dialogs/definitions/library/GenerateDialog.h"

#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "definitions/FolderPathTokens.h"
#include "definitions/FunctionDefEdit.h"
#include "definitions/library/DllTemplateWriter.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "foundation/AppServices.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kDefaultSize = 10;
constexpr int kSmallestSize = 2;

// The text of a result of the generator, and whether it is a failure.
std::string ResultText(int result)
{
    const std::string installed = foundation::App().GetInstallDirectory() + "Function DLLs/";
    const std::string user = foundation::App().GetUserFunctionDllDirectory();
    switch (result) {
    case definitions::kDllTemplateDone:
        return "The files have been created or updated.\n\nPress the Edit/Compile button to edit the project.";
    case definitions::kDllTemplateNoFolder:
        return "The directory associated with the project could not be created.";
    case definitions::kDllTemplateCodeFailed:
        return "The code file could not be created or modified.\n\nPlease verify this file is not open in another "
               "application.";
    case definitions::kDllTemplateNoTemplates:
        return "The template files could not be found to create your project.\n\nTemplates expected to be in:\n" +
               installed + "\n\nPlease verify the Quellmar is installed properly on this computer.";
    case definitions::kDllTemplateProjectFailed:
        return "The project file could not be created or modified.\n\nPlease verify this file is not open in another "
               "application.";
    case definitions::kDllTemplateHeaderFailed:
        return "The header file required for the project could not be copied from:\n" + installed +
               "vqdll.h\nto the user function DLL path:\n" + user +
               "vqdll.h\n\nPlease verify you have access to the target directory.";
    default:
        return "An internal error occurred while trying to generate the project.";
    }
}

} // namespace

CGenerateDialog::CGenerateDialog(CFunctionDefEdit* edit, const dialogs::DefinitionContext& context, QWidget* parent)
    : QDialog(parent), m_edit(edit), m_context(context)
{
    setWindowTitle("Generate Template");
    m_project = new QLineEdit(this);
    m_project->setReadOnly(true);
    m_code = new QLineEdit(this);
    m_code->setReadOnly(true);
    auto* files = new QGroupBox("The following files will be created or updated:", this);
    auto* fileForm = new QFormLayout(files);
    fileForm->addRow("Project:", m_project);
    fileForm->addRow("Code:", m_code);

    auto* options = new QGroupBox("Select from the following optional code segments:", this);
    m_buffer = new QCheckBox("Generate sample code to maintain a buffer of recent values.", options);
    m_byInput = new QRadioButton("Set buffer size based on this input:", options);
    m_inputs = new QComboBox(options);
    m_fixed = new QRadioButton("Use constant buffer size:", options);
    m_size = new dialogs::NumberEntry(dialogs::NumberColumn::Integer, options, dialogs::NumberEntry::Arrows::Hidden);
    auto* up = new QToolButton(options);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(options);
    down->setArrowType(Qt::DownArrow);
    m_all = new QRadioButton("Include all previous values.", options);
    m_sampleBox = new QCheckBox("Generate sample code demonstrating a simple moving average.", options);
    auto* group = new QButtonGroup(this);
    for (QRadioButton* button : {m_byInput, m_fixed, m_all})
        group->addButton(button);
    auto* grid = new QGridLayout(options);
    grid->addWidget(m_buffer, 0, 0, 1, 4);
    grid->addWidget(m_byInput, 1, 0);
    grid->addWidget(m_inputs, 1, 1, 1, 3);
    grid->addWidget(m_fixed, 2, 0);
    grid->addWidget(m_size, 2, 1);
    grid->addWidget(up, 2, 2);
    grid->addWidget(down, 2, 3);
    grid->addWidget(m_all, 3, 0, 1, 4);
    grid->addWidget(m_sampleBox, 4, 0, 1, 4);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CGenerateDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (m_context.HasHelp()) {
        m_help = buttons->addButton(QDialogButtonBox::Help);
        m_help->setEnabled(m_context.IsHelpInstalled(dialogs::DefinitionHelpContext(m_edit)));
        connect(m_help, &QPushButton::clicked, this,
                [this] { m_context.ShowHelp(dialogs::DefinitionHelpContext(m_edit)); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files);
    layout->addWidget(options);
    layout->addWidget(buttons);

    for (QAbstractButton* button : {static_cast<QAbstractButton*>(m_buffer), static_cast<QAbstractButton*>(m_byInput),
                                    static_cast<QAbstractButton*>(m_fixed), static_cast<QAbstractButton*>(m_all)})
        connect(button, &QAbstractButton::clicked, this, &CGenerateDialog::UpdateControls);
    connect(up, &QToolButton::clicked, this, [this] { OnDeltaPosBufferSize(1); });
    connect(down, &QToolButton::clicked, this, [this] { OnDeltaPosBufferSize(-1); });

    if (m_edit) {
        m_project->setText(QString::fromStdString(CollapseFolderPath(m_edit->GetProjectFileName())));
        m_code->setText(QString::fromStdString(CollapseFolderPath(m_edit->GetCodeFileName())));
        const auto& inputs = m_edit->GetInputs();
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const short type = inputs[i]->GetType();
            if (type == kFunctionInputInteger) {
                m_hasIntegerConstants = true;
                m_inputs->addItem(QString::fromStdString(inputs[i]->GetName()), static_cast<int>(i));
            } else if (type != kFunctionInputFloat) {
                m_hasDataInputs = true;
            }
        }
        if (m_hasDataInputs || m_edit->UsesDateInformation())
            m_buffer->setChecked(true);
        if (m_hasIntegerConstants)
            m_inputs->setCurrentIndex(0);
    }
    m_size->SetText(QString::number(kDefaultSize));
    UpdateControls();
}

void CGenerateDialog::UpdateControls()
{
    const bool possible = m_hasDataInputs || (m_edit && m_edit->UsesDateInformation());
    const bool byInput = possible && m_hasIntegerConstants;
    const bool ticked = m_buffer->isChecked();
    if (possible) {
        if (byInput && !m_fixed->isChecked() && !m_all->isChecked() && !m_byInput->isChecked())
            m_byInput->setChecked(true);
        if (!byInput && !m_all->isChecked())
            m_fixed->setChecked(true);
    }
    m_buffer->setEnabled(possible);
    m_byInput->setEnabled(byInput && ticked);
    m_fixed->setEnabled(possible && ticked);
    m_all->setEnabled(possible && ticked);
    m_inputs->setEnabled(byInput && ticked && m_byInput->isChecked());
    m_size->setEnabled(possible && ticked && m_fixed->isChecked());
    // The sample reads the newest values of a buffer of known size.
    m_sampleBox->setEnabled(m_hasDataInputs && !m_all->isChecked());
    if (!ticked && m_sampleBox->isChecked())
        m_sampleBox->setChecked(false);
}

void CGenerateDialog::OnDeltaPosBufferSize(int delta)
{
    const std::optional<double> typed = m_size->Value();
    if (!typed)
        return;
    int size = static_cast<int>(*typed);
    if (delta > 0)
        ++size;
    else if (size > kSmallestSize)
        --size;
    m_size->SetText(QString::number(size));
}

void CGenerateDialog::accept()
{
    if (!dialogs::CheckNumberEntries(this, m_context.dialogs, windowTitle().toStdString()))
        return;
    m_bufferChoice = definitions::kDllBufferNone;
    m_bufferInputPosition = -1;
    m_sample = false;
    if (m_buffer->isChecked()) {
        if (m_byInput->isChecked()) {
            m_bufferChoice = definitions::kDllBufferByInput;
            if (m_inputs->currentIndex() >= 0)
                m_bufferInputPosition = m_inputs->currentData().toInt();
        } else if (m_all->isChecked()) {
            m_bufferChoice = definitions::kDllBufferGrowing;
        } else {
            const int size = static_cast<int>(m_size->ValueOr(kDefaultSize));
            m_bufferChoice = size >= kSmallestSize ? size : kDefaultSize;
            m_size->SetText(QString::number(m_bufferChoice));
        }
        // A ticked but disabled sample box (growing buffers) asks for nothing.
        m_sample = m_sampleBox->isChecked() && m_sampleBox->isEnabled();
    }
    if (m_edit) {
        const int result = m_edit->GenerateDllTemplate(m_bufferChoice, m_bufferInputPosition, m_sample);
        if (m_context.dialogs)
            m_context.dialogs->Tell(
                this, result == definitions::kDllTemplateDone ? "Generation Successful" : "Generation Failed",
                ResultText(result),
                result == definitions::kDllTemplateDone ? dialogs::DialogServices::Icon::Information
                                                        : dialogs::DialogServices::Icon::Error);
    }
    QDialog::accept();
}

QLineEdit* CGenerateDialog::SizeText() const
{
    return m_size->Edit();
}
