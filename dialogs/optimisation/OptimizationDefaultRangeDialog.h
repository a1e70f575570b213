#pragma once

#include "database/portfolio/DefaultOptimizationRanges.h"
#include "dialogs/common/daterange/DateRangeHandler.h"
#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class NumberEntry;

// The texts of the ordering combo of a range division: six items whose index is the order of the
// training, cross-validation and testing sets; fewer sets merge the texts.
std::vector<std::string> DataSetOrderTexts(bool crossValidation, bool testing);
// The bits of the range flags that hold the index of DataSetOrderTexts.
inline constexpr std::int32_t kDataSetOrderMask = 0xF;

// The two held-out shares of a range division (cross-validation and testing, in percent) take
// together at most kMaxHeldOutPercent, so that training keeps at least 1%.
inline constexpr int kMaxHeldOutPercent = 99;
struct HeldOutShares {
    int edited; // the share the user changed
    int other;  // the other share, given way when the two would leave training nothing
};
// The shares after the edited one's box is ticked (from the typed value) or cleared.
HeldOutShares TickedShares(bool ticked, int typed, int other);
// The edited share after its typed value is left; 0 or less clears it.
int LeftShare(int typed, int other);
// The edited share after one step of its arrows (delta's sign), within 1 and what other leaves.
int SteppedShare(int typed, int other, int delta);
// Shows a share in its check box and entry: a cleared share shows the default for when it is ticked.
void ShowHeldOutShare(QCheckBox* check, NumberEntry* edit, short percent, bool editable);

// One periodicity's range as the defaults dialog holds it until OK.
struct CDefaultRangeForPeriodicity {
    foundation::PeriodicityCode code = 0;
    database::DefaultOptimizationRange range;
};

// "Modify Default Range": for each periodicity, the default range and its division into training,
// cross-validation and testing sets that new fields receive, for predictions' training or for
// signal optimisation (the mode). Every periodicity shown is kept in a list and written on OK.
class COptimizationDefaultRangeDialog : public QDialog, public CDateRangeHandler {
public:
    COptimizationDefaultRangeDialog(std::int32_t mode, const OptimisationContext& context, QWidget* parent = nullptr);
    ~COptimizationDefaultRangeDialog() override;

    struct Widgets {
        QComboBox* periodicity = nullptr;
        QLabel* barSizeLabel = nullptr;
        NumberEntry* barSize = nullptr;
        QLabel* minutesLabel = nullptr;
        QLineEdit* training = nullptr;
        QCheckBox* crossValCheck = nullptr;
        NumberEntry* crossVal = nullptr;
        QCheckBox* testingCheck = nullptr;
        NumberEntry* testing = nullptr;
        QComboBox* ordering = nullptr;
        QPushButton* restore = nullptr;
    };
    const Widgets& GetWidgets() const { return m_widgets; }
    foundation::PeriodicityCode ShownCode() const { return m_code; }

    void OnPeriodicityChange();
    void OnRestoreDefaults();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void Initialize();
    void LoadPeriodicityRange(bool restore);
    void StoreShownRange();
    void RefreshPercentControls();
    void OnPercentCheck(bool crossValidation);
    void OnPercentLeave(bool crossValidation);
    void OnPercentStep(bool crossValidation, int delta);
    void OnBarSizeLeave();
    void OnBarSizeStep(int delta);
    CDefaultRangeForPeriodicity* FindElement(foundation::PeriodicityCode code);

    std::int32_t m_mode;
    OptimisationContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    std::vector<CDefaultRangeForPeriodicity> m_list;
    foundation::PeriodicityCode m_code = foundation::kPeriodDaily;
    database::DefaultOptimizationRange m_shown;
    // "Restore Defaults for all periodicities" answered Yes: this mode's stored rows go on OK.
    bool m_deleteStoredOnOk = false;
    bool m_initialized = false;
    Widgets m_widgets;
};

} // namespace dialogs
