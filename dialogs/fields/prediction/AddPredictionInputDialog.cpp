/*
 * Offers to add a prediction input again with different preprocessing. The constructor only builds
 * the controls; names and the current preprocessing are filled in when the dialog is first shown.
 * The flags go in through the constructor, and OK replaces them with the code of the chosen entry,
 * while Cancel leaves them alone. The list texts, kCodes and ItemOfFlags describe the same four
 * entries and must keep the same order.
 */
#include "dialogs/fields/prediction/AddPredictionInputDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace dialogs {

namespace {

const std::string kTag = "APID";
// The preprocessing codes by list entry: "Percent Change", "Change", "None", "Conditional".
constexpr std::array<std::uint32_t, 4> kCodes = {4, 2, 0, 8};

// The reverse of kCodes. Only the low byte counts, so 0x104 is read as 4 and selects "Percent
// Change"; an unknown code selects "None".
int ItemOfFlags(std::uint32_t flags)
{
    switch (flags & 0xFF) {
    case 4:
        return 0;
    case 2:
        return 1;
    case 8:
        return 3;
    default:
        return 2;
    }
}

} // namespace

CAddPredictionInputDialog::CAddPredictionInputDialog(long fieldId, std::uint32_t processingFlags,
                                                     CDatabaseManager* pool, CUDBDatabase* given, QWidget* parent,
                                                     foundation::HelpService* help)
    : QDialog(parent), m_processingFlags(processingFlags), m_fieldId(fieldId), m_pool(pool), m_given(given)
{
    setWindowTitle("Add Prediction Input");
    Controls& c = m_controls;
    c.fieldName = new QLabel(this);
    c.dataLabel = new QLabel("Data Series:", this);
    c.dataName = new QLabel(this);
    // Names may come from imported files: never read as markup.
    for (QLabel* label : {c.fieldName, c.dataName})
        label->setTextFormat(Qt::PlainText);
    c.preprocessing = new QComboBox(this);
    c.preprocessing->addItems({"Percent Change", "Change", "None", "Conditional"});
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("The following field has already been added with its default preprocessing.", this), 0,
                    0, 1, 2);
    auto* hint = new QLabel("If you would like to add this field with different preprocessing, you can change the "
                            "preprocessing of the input here.",
                            this);
    hint->setWordWrap(true);
    grid->addWidget(hint, 1, 0, 1, 2);
    grid->addWidget(new QLabel("Field Name:", this), 2, 0);
    grid->addWidget(c.fieldName, 2, 1);
    grid->addWidget(c.dataLabel, 3, 0);
    grid->addWidget(c.dataName, 3, 1);
    grid->addWidget(new QLabel("Preprocessing:", this), 4, 0);
    grid->addWidget(c.preprocessing, 4, 1);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    OfferHelpTopic(buttons->button(QDialogButtonBox::Help), help, DialogHelpTopic(656));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddPredictionInputDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddPredictionInputDialog::reject);
}

void CAddPredictionInputDialog::showEvent(QShowEvent* event)
{
    // Filled in before the base handles the event. The flag keeps a second show from resetting an
    // entry the user has already chosen.
    if (!m_initialized)
        Initialize();
    QDialog::showEvent(event);
}

void CAddPredictionInputDialog::Initialize()
{
    m_initialized = true;
    Controls& c = m_controls;
    // These texts remain if the database cannot be held, so the dialog still opens and can be
    // used.
    std::string name = "(selected field)";
    std::string data = "(selected data)";
    database::PortfolioHold db(m_pool, m_given, kTag, 0);
    if (db) {
        foundation::Guarded([&] {
            long dataId = 0;
            long groupId = 0;
            // The call also fills in the two ids, which the next line needs, so the order matters.
            name = db.get()->GetFieldName(m_fieldId, &dataId, &groupId);
            data = db.get()->GetSeriesOrGroupName(dataId, groupId, true, false);
            // A data id of 0 means the field belongs to a group, so the label must not speak of a
            // series.
            if (dataId == 0)
                c.dataLabel->setText("Group:");
        });
    }
    // Released as soon as the names are read, so the database is not held while the user decides.
    db.Release();
    // Plain-text labels show "&" as it is; doubling it is only for mnemonic-bearing controls.
    c.fieldName->setText(QString::fromStdString(name));
    c.dataName->setText(QString::fromStdString(data));
    c.preprocessing->setCurrentIndex(ItemOfFlags(m_processingFlags));
}

void CAddPredictionInputDialog::accept()
{
    const int item = m_controls.preprocessing->currentIndex();
    // Qt reports -1 when no entry is selected; that counts as entry 2, "None", with code 0.
    // Choosing "Conditional", entry 3, stores 8.
    m_processingFlags = kCodes[static_cast<std::size_t>(item < 0 ? 2 : item)];
    QDialog::accept();
}

} // namespace dialogs
