#pragma once

#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/trading/TradingContext.h"

#include <string>
#include <vector>

class CFieldEdit;
class CUDBDatabase;
class CUDBTradingStyleData;
struct CUDBFieldTypeInfo;

namespace dialogs {

class DialogServices;

// What the signal, committee and optimal-signal pages ask of the field sheet that owns them.
class SignalSheetLink {
public:
    virtual ~SignalSheetLink() = default;
    virtual bool IsWizard() const = 0;
    // The wizard arranges the pages after the shown one (a committee page's Next).
    virtual void RebuildPagesAfterCurrent() {}
};

// The shared part of the signal-field pages: attachment to a sheet and its field edit, the
// first-activation mark, the wizard title and buttons, and the checks that several pages word
// alike (room for another output, inputs defined on every series of a group, the trading fields
// a style needs).
class SignalFieldPage : public PropertyPage {
public:
    // The most fields a data series holds; an output may be added while the count stays below.
    static constexpr int kFieldLimit = 246;

    SignalFieldPage(const TradingContext& context, const QString& title, QWidget* parent = nullptr);

    void Attach(SignalSheetLink* sheet, CFieldEdit* edit, bool wizard);
    virtual void SetWizardTitle() {}
    virtual void ResetVisited() { m_visited = false; }
    virtual void RefreshIfVisited() {}

    bool OnSetActive() override;
    bool OnKillActive() override;

    bool IsVisited() const { return m_visited; }
    bool IsActive() const { return m_active; }
    bool IsWizardPage() const { return m_wizard; }
    CFieldEdit* Edit() const { return m_edit; }
    const std::string& WizardTitle() const { return m_wizardTitle; }

    // "Calculate a Value for ACME: " and its kin, by the current output's kind.
    std::string GetWizardTitlePrefix() const;
    bool CheckOutputCapacity();
    // For a group field: each listed input must exist on every series of the group.
    bool CheckInputsDefined(const std::vector<long>& ids, bool nameSingle, bool askToContinue);
    // The trading fields the style names exist for the field's series or group.
    bool CheckTradingStyleFields(CUDBDatabase& database, const CUDBTradingStyleData& style);
    std::string GetFieldInfo(long fieldId, CUDBFieldTypeInfo& info);

protected:
    void SetWizardButtons(unsigned buttons);
    DialogServices& Dialogs() const { return *m_context.dialogs; }

    TradingContext m_context;
    SignalSheetLink* m_sheet = nullptr; // not owned
    CFieldEdit* m_edit = nullptr;       // the sheet's edit; not owned
    bool m_visited = false;
    bool m_wizard = false;
    bool m_active = false;
    std::string m_wizardTitle;
};

} // namespace dialogs
