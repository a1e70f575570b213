/*
 * Edits one definition group through a one-page tabbed sheet. The page borrows the function
 * database from the pool for its whole lifetime, loads the group or proposes a new name on
 * activation, checks the name on leaving, and writes on apply. Id 0 stands for a group that has
 * yet to be created, and a successful save replaces it with the stored id. Saving takes the name
 * straight from the field, so it relies on the leaving check having trimmed and tested it first.
 */
#include "dialogs/definitions/selection/FunctionGroupSheet.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/DefinitionKindNames.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using definitions::DefinitionCatalog;

// Builds the widgets only; the fields stay empty until OnSetActive loads the group. Without a pool
// the database pointer stays null, and each later use tests for that.
CFunctionGroupPropertyPage::CFunctionGroupPropertyPage(std::int32_t groupId, short kind,
                                                       const dialogs::DefinitionContext& context, QWidget* parent)
    : dialogs::PropertyPage("Properties", parent), m_context(context), m_groupId(groupId), m_kind(kind)
{
    if (m_context.pool)
        m_database = m_context.pool->AcquireFunctionDatabase(kOwnerTag);
    m_box = new QGroupBox("Modify characteristics of this function group.", this);
    m_nameEdit = new QLineEdit(m_box);
    dialogs::LimitToNameColumn(m_nameEdit);
    m_nameEdit->setObjectName("name");
    m_protectBox = new QCheckBox("Protect group from changes and deletion.", m_box);
    m_descriptionEdit = new QPlainTextEdit(m_box);
    auto* form = new QFormLayout(m_box);
    form->addRow("Name:", m_nameEdit);
    form->addRow(m_protectBox);
    form->addRow("Description:", m_descriptionEdit);
    (new QVBoxLayout(this))->addWidget(m_box);
    // The clicked signal comes from the user and not from setChecked, so OnSetActive has to set
    // the read-only state of both fields itself after loading.
    connect(m_protectBox, &QCheckBox::clicked, this, [this](bool on) {
        m_nameEdit->setReadOnly(on);
        m_descriptionEdit->setReadOnly(on);
    });
}

CFunctionGroupPropertyPage::~CFunctionGroupPropertyPage()
{
    // Hands the database back under the same tag it was acquired with, and only if one was really
    // obtained.
    if (m_database && m_context.pool)
        m_context.pool->ReleaseDatabase(kOwnerTag, m_database);
}

bool CFunctionGroupPropertyPage::OnSetActive()
{
    m_box->setTitle(QString("Modify characteristics for this ") + definitions::KindName(m_kind).shortLabel + " group.");
    std::string name, description;
    bool protect = false;
    // The error texts and the protection are set first and replaced only when the group is found,
    // so a missing database or an unknown id shows a read-only "Error" entry instead of an empty
    // editable one.
    if (m_groupId != 0) {
        name = "Error";
        description = "Internal Error. Group not found.";
        protect = true;
        if (m_database)
            if (const auto group = DefinitionCatalog(*m_database).Group(m_groupId)) {
                name = group->name;
                description = group->description;
                protect = group->lock > 0;
                m_builtIn = group->lock == DefinitionCatalog::kGroupBuiltIn;
            }
    } else if (m_database) {
        // A new group starts unprotected, with an empty description and a name proposed for its
        // kind.
        name = DefinitionCatalog(*m_database).ProposeGroupName(m_kind);
    }
    m_nameEdit->setText(QString::fromStdString(name));
    m_descriptionEdit->setPlainText(QString::fromStdString(description));
    m_protectBox->setChecked(protect);
    // With the box disabled the user cannot click it, so the handler that would make the fields
    // editable again does not run.
    if (m_builtIn) {
        m_protectBox->setText("Orvanta protected group.");
        m_protectBox->setEnabled(false);
    }
    m_nameEdit->setReadOnly(protect);
    m_descriptionEdit->setReadOnly(protect);
    return true;
}

bool CFunctionGroupPropertyPage::OnKillActive()
{
    const std::string name = m_nameEdit->text().trimmed().toStdString();
    // Writes the trimmed name back because OnApply reads the field again without trimming: " Trend
    // " is checked and later saved as "Trend".
    m_nameEdit->setText(QString::fromStdString(name));
    if (!foundation::IsValidObjectName(name, true)) {
        const auto error = foundation::ObjectNameError(name, "group", true);
        if (m_context.dialogs)
            m_context.dialogs->Warn(this, error.caption, error.text);
        return false;
    }
    // The group's own id goes along with the name, but not its kind, as names are unique over
    // every kind.
    if (m_database && DefinitionCatalog(*m_database).IsGroupNameTaken(name, m_groupId)) {
        if (m_context.dialogs)
            m_context.dialogs->Warn(this, "Group Name Error",
                                    "That definition group name already exists.\n\nPlease enter a different name for "
                                    "this group.");
        return false;
    }
    return true;
}

bool CFunctionGroupPropertyPage::OnApply()
{
    const std::string name = m_nameEdit->text().toStdString();
    // An id of 0 means failure, whether the save itself failed or there is no database to save to.
    const std::int32_t id =
        m_database ? DefinitionCatalog(*m_database)
                         .SaveGroup(m_groupId, m_kind, name, m_descriptionEdit->toPlainText().toStdString(),
                                    m_protectBox->isChecked())
                   : 0;
    if (id == 0) {
        // The sheet stays open with what was typed, so the user can try again or cancel.
        if (m_context.dialogs)
            m_context.dialogs->Warn(this, "Group Not Saved",
                                    "The definition group " + foundation::QuoteText(name) +
                                        " could not be saved.\n\nPlease try again. If the problem continues, "
                                        "check that the function database can be written.");
        return false;
    }
    // Keeps the id the catalog returned. If a new group is stored as 17, GroupId() reports 17 and
    // a further apply passes 17 rather than 0, which would again ask for a new group.
    m_groupId = id;
    return true;
}

CFunctionGroupSheet::CFunctionGroupSheet(std::int32_t groupId, short kind, const dialogs::DefinitionContext& context,
                                         QWidget* parent)
    : dialogs::PropertySheet(Mode::Tabbed, "Modify Group", parent)
{
    setWindowTitle(QString("Modify ") + definitions::KindName(kind).capital + " Group");
    if (ApplyButton())
        ApplyButton()->hide();
    m_page = new CFunctionGroupPropertyPage(groupId, kind, context, this);
    AddPage(m_page);
}

CFunctionGroupSheet::~CFunctionGroupSheet()
{
    // The page must leave the sheet before it is deleted, so that the base destructor, which runs
    // afterwards, does not meet a dangling page.
    RemovePage(m_page);
    delete m_page;
}
