/*
 * Builds a modal-style question about an outdated work directory and turns the user's choice into
 * a number. The constructor creates the whole form, with the widgets owned by their Qt parents.
 * The position of a radio button in m_choices is itself the answer, so texts, array and enum must
 * keep one order. The Help button stays off until SetHelpHandler supplies a function. GetAnswer is
 * meant to be read after the dialog has closed, since it looks at the dialog result first.
 */
#include "app/workdir/MigratePortfolioDialog.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Plain text format keeps QLabel from guessing that a text is rich text and interpreting its
// markup.
QLabel* PlainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

CMigratePortfolioDialog::CMigratePortfolioDialog(const std::string& folder, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Portfolio Update Required"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Your portfolio is from a previous build or version of Orvanta."), this);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(PlainLabel(QStringLiteral("This update to Orvanta includes changes that require the data "
                                                     "format of the portfolio in the following Work directory to be "
                                                     "updated:"),
                                      group));
    // The folder is shown as it is: a line edit never reads markup.
    m_folder = new QLineEdit(QString::fromStdString(folder), group);
    m_folder->setReadOnly(true);
    groupLayout->addWidget(m_folder);
    layout->addWidget(group);

    layout->addWidget(PlainLabel(QStringLiteral("Which of the following would you like to do?"), this));
    // The index here becomes the return value of GetAnswer: a button at index 1 must read as
    // kAnswerBackup, so a new choice needs its place in the enum and in kChoiceCount too.
    const QString texts[kChoiceCount] = {
        QStringLiteral("Make a new copy of this Work directory to use with this new version."),
        QStringLiteral("Convert this Work directory, making a backup copy first."),
        QStringLiteral("Convert this Work directory without making a backup."),
        QStringLiteral("Select a different Work directory to open at this time."),
    };
    for (int index = 0; index < kChoiceCount; ++index) {
        // All the buttons share the dialog as parent, which makes Qt treat them as one exclusive
        // group even with the note between them.
        auto* choice = new QRadioButton(texts[index], this);
        m_choices[static_cast<std::size_t>(index)] = choice;
        layout->addWidget(choice);
        if (index == kAnswerCopy) {
            auto* note = PlainLabel(QStringLiteral("Select this option if you are upgrading between versions and may "
                                                   "want to continue to use the previous version."),
                                    this);
            note->setIndent(fontMetrics().height());
            layout->addWidget(note);
        }
    }
    m_choices[kAnswerCopy]->setChecked(true);
    layout->addWidget(PlainLabel(QStringLiteral("If you select to convert this Work directory, you will not be able "
                                                "to use it with previous builds or versions of Orvanta."),
                                 this));

    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The handler is looked up at the click, so one set after construction is used. Asking for
    // help leaves the dialog open.
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (m_help)
            m_help(kHelpContext);
    });
    m_helpButton = buttons->button(QDialogButtonBox::Help);
    m_helpButton->setEnabled(false);
    layout->addWidget(buttons);
}

void CMigratePortfolioDialog::SetHelpHandler(std::function<void(unsigned long)> handler)
{
    m_help = std::move(handler);
    // Passing an empty function switches the button off again.
    m_helpButton->setEnabled(static_cast<bool>(m_help));
}

int CMigratePortfolioDialog::GetAnswer() const
{
    // The result is also not Accepted before the dialog has closed, so an early call yields
    // kAnswerCancel whatever is checked.
    if (result() != QDialog::Accepted)
        return kAnswerCancel;
    for (int index = 0; index < kChoiceCount; ++index)
        if (m_choices[static_cast<std::size_t>(index)]->isChecked())
            return index;
    return kAnswerCancel;
}
