#pragma once

#include "dialogs/definitions/DefinitionContext.h"

#include <QDialog>
#include <QPoint>

#include <cstdint>
#include <memory>
#include <string>

class CDefinitionSheet;
class CFunctionDefSelectHandler;
class CMDBDatabase;
class QPushButton;

// The sheet that creates (id 0) or modifies a definition of a kind; null for a kind without one.
std::unique_ptr<CDefinitionSheet> CreateDefinitionSheet(short kind, QWidget* parent, std::int32_t id,
                                                        std::int32_t groupId, bool readOnly, bool usedByOthers,
                                                        const dialogs::DefinitionContext& context);

// The browser of one kind of definition ("Define Functions", "Define Entry/Exit Systems", "Define
// Alert Definitions", "Define Quantisets"): creates, modifies and deletes definitions and groups,
// reorders groups and files definitions in other groups.
class CFunctionDefSelectDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kOwnerTag = "FDSD";

    CFunctionDefSelectDialog(short kind, const dialogs::DefinitionContext& context, QWidget* parent = nullptr);
    ~CFunctionDefSelectDialog() override;

    void NewDefinition();
    void ModifyDefinition();
    void DeleteDefinition();
    void NewGroup();
    void ModifyGroup();
    void DeleteGroup();
    // False only when no real group is selected.
    bool MoveGroup(bool up);
    // Files the selected definition in the group of the group list's row (a drag of the user).
    bool DropDefinitionOnGroup(int groupRow);

    CFunctionDefSelectHandler* Handler() const { return m_handler; }
    QPushButton* Button(const char* name) const;

protected:
    // Dragging a definition from its list onto a group: press, move past the threshold, release.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum DefinitionDrag { kDragNone = 0, kDragPending = 1, kDragOutside = 2, kDragOverGroups = 3 };
    void TrackDefinitionDrag(const QPoint& global);
    void EndDefinitionDrag();
    bool FileDefinition(std::int32_t id, bool isProtected);
    void UpdateGroupButtons();
    void UpdateDefinitionButtons();
    std::string Label() const;

    short m_kind;
    dialogs::DefinitionContext m_context;
    CMDBDatabase* m_database = nullptr;
    CFunctionDefSelectHandler* m_handler;
    QPushButton* m_newGroup;
    QPushButton* m_editGroup;
    QPushButton* m_deleteGroup;
    QPushButton* m_upGroup;
    QPushButton* m_downGroup;
    QPushButton* m_newDefinition;
    QPushButton* m_editDefinition;
    QPushButton* m_deleteDefinition;
    int m_drag = kDragNone;
    QPoint m_dragStart;
    std::int32_t m_draggedId = 0;
    bool m_draggedProtected = false;
};
