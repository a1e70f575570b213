#pragma once

#include "dialogs/definitions/DefinitionContext.h"
#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include <cstdint>
#include <string>

class CMDBDatabase;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

// "Properties" of one definition group: its name (unique over every kind), description and
// protection. A new group gets the first free proposed name.
class CFunctionGroupPropertyPage : public dialogs::PropertyPage {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "FGPP";

    CFunctionGroupPropertyPage(std::int32_t groupId, short kind, const dialogs::DefinitionContext& context,
                               QWidget* parent = nullptr);
    ~CFunctionGroupPropertyPage() override;

    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    std::int32_t GroupId() const { return m_groupId; }
    QLineEdit* NameEdit() const { return m_nameEdit; }
    QPlainTextEdit* DescriptionEdit() const { return m_descriptionEdit; }
    QCheckBox* ProtectBox() const { return m_protectBox; }

private:
    dialogs::DefinitionContext m_context;
    CMDBDatabase* m_database = nullptr;
    QGroupBox* m_box;
    QLineEdit* m_nameEdit;
    QCheckBox* m_protectBox;
    QPlainTextEdit* m_descriptionEdit;
    std::int32_t m_groupId;
    short m_kind;
    bool m_builtIn = false;
};

// "Modify Group": creates or modifies one definition group.
class CFunctionGroupSheet : public dialogs::PropertySheet {
    Q_OBJECT
public:
    CFunctionGroupSheet(std::int32_t groupId, short kind, const dialogs::DefinitionContext& context,
                        QWidget* parent = nullptr);
    // The sheet gives its pages back; this one is its own and goes with it.
    ~CFunctionGroupSheet() override;

    std::int32_t GroupId() const { return m_page->GroupId(); }
    CFunctionGroupPropertyPage* Page() const { return m_page; }

private:
    CFunctionGroupPropertyPage* m_page;
};
