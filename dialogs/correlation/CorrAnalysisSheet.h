#pragma once

#include "dialogs/sheet/PropertySheet.h"
#include "dialogs/trading/TradingContext.h"
#include "fieldmodel/parts/FieldOutputEdit.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <memory>

class CFieldEdit;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class CCorrNewTypePage;
class CCorrFieldsPage;
class CCorrOptionsPage;

// The settings of a field's correlation analysis: a three-page wizard for a field without one,
// a two-page sheet (fields, options) whose OK applies the changes for a field that has one. It
// works on its own copy of the settings and writes them into the field's current output only
// when they pass; a change marks the settings with the recalculation bit.
class CCorrAnalysisSheet : public PropertySheet {
public:
    static constexpr short kDirectionOtherFields = 0x0100; // this field as an input for others
    static constexpr short kRecalculate = 0x1000;

    // The working settings the pages edit.
    struct Settings {
        CUDBFieldCorrelationFieldList fields;
        foundation::DateTime start{0.0}; // empty: the beginning of the data
        foundation::DateTime end{0.0};   // empty: the end of the data
        short flags = 0;
        short lead = 0;
        short minimumLead = 0;
        short percentOfRange = 0;
        short samplesInAdvance = 0;
    };

    CCorrAnalysisSheet(const TradingContext& context, QWidget* parent, CFieldEdit& fieldEdit);
    ~CCorrAnalysisSheet() override;

    // Asks about a group of mixed periodicities first (No ends as cancelled), then runs the sheet
    // through the context.
    int DoModal();
    // The question of a group with mixed periodicities; false when the user declined.
    bool ConfirmMixedData();

    // The first (true) or last date of the data common to the analysed field and the listed ones.
    foundation::DateTime GetCommonDateRange(bool first);
    std::int32_t CommonPeriodFlags();
    // True, after a warning, when the data have no common range.
    bool CheckCommonDateRange();
    // The list changed: the common range is computed again when next asked.
    void ResetCommonRange() { m_rangeComputed = false; }
    // Writes the working settings into the field's current output; false (after a warning) keeps
    // the sheet open.
    bool ApplySettings();
    // Lets go of the listed fields whose rows were deleted since they were chosen (by a client,
    // another window), telling the user once; true when there was one.
    bool DropDeletedFields();

    bool IsNewAnalysis() const { return m_newAnalysis; }
    bool WasApplied() const { return m_applied; }
    Settings& Working() { return m_settings; }
    CFieldEdit& FieldEdit() const { return m_fieldEdit; }
    CUDBDatabase* GetDatabase() const;
    const TradingContext& Context() const { return m_context; }
    DialogServices& Dialogs() const { return *m_context.dialogs; }

    CCorrNewTypePage* NewTypePage() const { return m_typePage.get(); }
    CCorrFieldsPage* FieldsPage() const { return m_fieldsPage.get(); }
    CCorrOptionsPage* OptionsPage() const { return m_optionsPage.get(); }

protected:
    // Centred over the nearest shown window it belongs to (the field sheet that opens it may not
    // be shown yet), else on its screen.
    void showEvent(QShowEvent* event) override;

private:
    TradingContext m_context;
    CFieldEdit& m_fieldEdit;
    bool m_newAnalysis = true;
    std::unique_ptr<CCorrNewTypePage> m_typePage;
    std::unique_ptr<CCorrFieldsPage> m_fieldsPage;
    std::unique_ptr<CCorrOptionsPage> m_optionsPage;
    bool m_rangeComputed = false;
    bool m_applied = false;
    Settings m_settings;
    foundation::DateTime m_commonFirst{0.0};
    foundation::DateTime m_commonLast{0.0};
    std::int32_t m_commonPeriod = 0;
    std::unique_ptr<database::PortfolioHold> m_hold;
};

} // namespace dialogs
