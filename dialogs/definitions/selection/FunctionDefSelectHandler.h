#pragma once

#include "definitions/DefinitionCatalog.h"
#include "dialogs/definitions/DefinitionContext.h"

#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMDBDatabase;
class COrderListBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// Whether a definition of these [Flags] may be neither changed nor deleted: locked by the user,
// or installed and protected by the program (which only the diagnostic mode lets go).
bool IsProtectedDefinition(std::int32_t flags);

// The chooser of one definition of the function database: the groups of a kind (with
// "<All Groups>" and the quantisets of a source series as pseudo-groups) beside the definitions of
// the selected group, each with its description, a "MORE" button and "Display Descriptions",
// which is remembered program-wide. The browser, the copy and export dialogs and the formula
// editor's function page embed it and read the selected ids.
class CFunctionDefSelectHandler : public QWidget {
    Q_OBJECT
public:
    enum Flags : unsigned {
        kGroupDescription = 0x1,
        kAllGroups = 0x2,
        kOfferFunctionOnly = 0x10,
        kOfferSystemOnly = 0x20,
    };
    static constexpr const char* kOwnerTag = "FDSH";

    CFunctionDefSelectHandler(short kind, unsigned flags, const dialogs::DefinitionContext& context,
                              QWidget* parent = nullptr);
    ~CFunctionDefSelectHandler() override;

    // Fills the lists (the first time) or refills the groups, selecting the first real group when
    // nothing is selected.
    void Refresh();
    void SelectDefinition(std::int32_t id);
    void SetKind(short kind);
    void SetFlags(unsigned flags) { m_flags = flags; }
    unsigned GetFlags() const { return m_flags; }
    // The source series whose quantisets the pseudo-group lists; empty for none.
    void SetSource(const std::string& ticker, std::int32_t periodicity);
    void LoadSourceQuantisets();
    void ShowMoreInformation();
    void StoreDescriptionSetting();
    void ApplyDescriptionSetting();
    // The lists are laid out again on the next Refresh.
    void InvalidateLayout() { m_layoutDone = false; }

    void FillGroupList(bool keepSelection);
    void FillDefinitionList(bool keepSelection);
    virtual void OnGroupSelected();
    virtual void OnDefinitionSelected();

    // Dragging a definition over the groups.
    void BeginGroupHover();
    void HoverGroupAt(int index);
    void EndGroupHover(bool accepted);

    std::int32_t SelectedDefinitionId() const { return m_selectedDefinitionId; }
    std::int32_t SelectedGroupId() const { return m_selectedGroupId; }
    void SetSelectedGroupId(std::int32_t id) { m_selectedGroupId = id; }
    void SetSelectedDefinitionId(std::int32_t id) { m_selectedDefinitionId = id; }
    bool IsDefinitionProtected() const { return m_definitionProtected; }
    bool IsGroupProtected() const { return m_groupProtected; }
    bool IsHovering() const { return m_hovering; }
    const std::string& SelectedDefinitionName() const { return m_definitionName; }
    const std::string& SelectedGroupName() const { return m_groupName; }
    const std::string& DefinitionDescription() const { return m_definitionDescription; }
    const std::string& GroupDescription() const { return m_groupDescription; }
    void SetExcludedDefinitionId(std::int32_t id) { m_excludedDefinitionId = id; }
    std::int32_t ExcludedDefinitionId() const { return m_excludedDefinitionId; }
    short Kind() const { return m_kind; }
    bool HasDatabase() const { return m_database != nullptr; }
    CMDBDatabase* Database() const { return m_database; }

    COrderListBox* GroupList() const { return m_groupList; }
    QTreeWidget* DefinitionList() const { return m_definitionList; }
    QCheckBox* DescriptionsBox() const { return m_descriptionsBox; }
    QPushButton* MoreButton() const { return m_moreButton; }
    QLabel* GroupDescriptionText() const { return m_groupText; }
    QLabel* DefinitionDescriptionText() const { return m_definitionText; }

signals:
    void groupSelected();
    void definitionSelected();
    // A double click on a definition.
    void definitionActivated();
    void groupActivated();

protected:
    // Keeps the current rows in view when a list gets its size: the lists are filled before
    // their page is laid out, so a row scrolled to then may end outside the final viewport.
    bool eventFilter(QObject* watched, QEvent* event) override;
    const dialogs::DefinitionContext& Context() const { return m_context; }

private:
    bool IsSelectable(const definitions::DefinitionRow& row) const;
    void UpdateDescriptionPanes();

    dialogs::DefinitionContext m_context;
    CMDBDatabase* m_database = nullptr;
    short m_kind;
    unsigned m_flags;
    COrderListBox* m_groupList;
    QTreeWidget* m_definitionList;
    QLabel* m_groupText;
    QLabel* m_definitionText;
    QPushButton* m_moreButton;
    QCheckBox* m_descriptionsBox;
    std::vector<definitions::GroupRow> m_groups;           // real groups as listed
    std::vector<definitions::DefinitionRow> m_definitions; // as listed
    std::string m_sourceTicker;
    std::int32_t m_sourcePeriodicity = 0;
    std::vector<std::int32_t> m_sourceQuantisetIds;
    std::string m_definitionName;
    std::string m_groupName;
    std::string m_definitionDescription;
    std::string m_groupDescription;
    bool m_groupProtected = true;
    bool m_definitionProtected = true;
    std::int32_t m_selectedGroupId = -1;
    std::int32_t m_selectedDefinitionId = 0;
    std::int32_t m_excludedDefinitionId = 0;
    bool m_layoutDone = false;
    bool m_hovering = false;
    bool m_filling = false; // the lists are being refilled: their own signals are not answers
    int m_hoverStartGroupIndex = -1;
};
