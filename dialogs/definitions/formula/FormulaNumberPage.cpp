/*
 * Checks the typed text and puts it as a number into the current node. OnSetActive fills the field
 * from the node and clears the edited mark; typing sets it, so IsEdited tells a typed value from
 * one that was only shown. Insert tests the text in stages, each refusal giving a warning and
 * false, and touches the node only once the number has been parsed.
 */
#include "dialogs/definitions/formula/FormulaNumberPage.h"

#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>
#include <optional>

namespace {

constexpr short kIntegerSlot = 2;
constexpr const char* kNumberErrorTitle = "Numeric Value Error";

} // namespace

CFormulaNumberPage::CFormulaNumberPage(const dialogs::DefinitionContext& context, QWidget* parent)
    : CFormulaPage("Numeric Constant", context, parent)
{
    auto* group = new QGroupBox("Insert a numeric constant into the formula.", this);
    m_prompt = new QLineEdit(group);
    m_prompt->setReadOnly(true);
    m_prompt->setFrame(false);
    m_value = new QLineEdit(group);
    m_value->setObjectName("value");
    m_insert = new QPushButton("Insert", group);
    m_insert->setObjectName("insert");
    m_insert->setDefault(true);
    auto* row = new QHBoxLayout(group);
    row->addWidget(m_prompt);
    row->addWidget(m_value);
    row->addWidget(m_insert);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addStretch();
    // setText emits this signal too; m_filling keeps the page's own filling from counting as an
    // edit.
    connect(m_value, &QLineEdit::textChanged, this, [this] {
        if (!m_filling)
            m_edited = true;
    });
    connect(m_value, &QLineEdit::returnPressed, this, [this] { Insert(); });
    connect(m_insert, &QPushButton::clicked, this, [this] { Insert(); });
}

void CFormulaNumberPage::OnSetActive()
{
    if (!m_edit)
        return;
    const CFunctionDefFormulaEdit* node = m_edit->GetCurrentNode();
    m_insert->setText(InsertText());
    m_prompt->setText(node->GetSlotType() == kIntegerSlot ? "Enter an integer:" : "Enter a numeric value:");
    m_filling = true;
    m_value->setText(QString::fromStdString(foundation::FormatDoubleFull(node->GetValue())));
    m_filling = false;
    m_edited = false;
}

bool CFormulaNumberPage::Insert()
{
    if (!m_edit)
        return false;
    const bool integer = m_edit->GetCurrentNode()->GetSlotType() == kIntegerSlot;
    std::string text = m_value->text().toStdString();
    auto warn = [&](const char* message) {
        if (m_context.dialogs)
            m_context.dialogs->Warn(this, kNumberErrorTitle, message);
        // Lets a refusal be a single return statement; the result is false with or without a
        // dialog service.
        return false;
    };
    if (text.empty())
        return warn("Please specify a numeric value to insert into the function.");
    const auto first = text.find_first_not_of(" \t");
    // Trims blanks and tabs: in " 42 " the first kept character is at 1 and the last at 2, so the
    // length is 2. Text of blanks alone becomes empty, since substr from npos would throw.
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    const char* invalid = integer ? "Please specify a valid integer to insert into the function."
                                  : "Please specify a valid number to insert into the function.";
    // The C locale's conversion: "." is the decimal separator whatever the user's locale.
    // An exponent without its sign ("1e3") counts as positive, as the conversion reads it.
    std::string checked = text;
    if (const auto e = checked.find_first_of("eE");
        e != std::string::npos && e + 1 < checked.size() && std::isdigit(static_cast<unsigned char>(checked[e + 1])))
        checked.insert(e + 1, "+");
    // The added sign serves this check alone: "1e3" is checked as "1e+3" but parsed as typed.
    if (!foundation::IsNumericText(checked, '.'))
        return warn(invalid);
    // An integer slot refuses any decimal point, so "2.0" fails just as "2.5" does.
    if (integer && text.find('.') != std::string::npos)
        return warn(invalid);
    // Formula numbers are written with "." in every locale; one beyond a double ("1e400") is none.
    const std::optional<double> value = foundation::ParseNumber(text);
    if (!value)
        return warn(invalid);
    // Reached only with an accepted value, so a refused entry keeps its edited mark. It is cleared
    // before the insertion refreshes the formula.
    m_edited = false;
    InsertAndAdvance(m_edit->SetCurrentNumber(*value));
    return true;
}
