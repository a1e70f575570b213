#pragma once

#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class NumberEntry;

// "Modify Genetic Algorithm Settings": how the genetic algorithm runs for one purpose (a
// prediction's training optimisation, its postprocessing, or signal optimisation), for one field
// edit or, without one, the stored defaults of "Field Genetic". Nothing is stored before OK.
class CGeneticSettingsDialog : public QDialog {
public:
    // The bit of a stored settings word that says "use the defaults" (the other bits are not the
    // user's then).
    static constexpr std::uint32_t kUseDefaults = 0x10000000;

    CGeneticSettingsDialog(short type, CFieldEdit* edit, const OptimisationContext& context, QWidget* parent,
                           bool restoreOnOpen);
    ~CGeneticSettingsDialog() override;

    // The brief defaults (the [Field ID] -1 row) are in play; an opener may set it before the run.
    bool m_brief = false;
    // Set by every store: whether the stored settings changed.
    bool SettingsChanged() const { return m_settingsChanged; }
    std::int32_t Seed() const { return m_seed; }

    // Stores the defaults in place of the settings being edited, without showing the dialog; true
    // when the settings changed.
    bool ResetToDefaults();

    struct Controls {
        QGroupBox* outer = nullptr;
        QComboBox* algorithm = nullptr;
        NumberEntry* population = nullptr;
        NumberEntry* crossover = nullptr;
        NumberEntry* mutation = nullptr;
        QCheckBox* timeCheck = nullptr;
        NumberEntry* time = nullptr;
        QCheckBox* generationsCheck = nullptr;
        NumberEntry* generations = nullptr;
        QCheckBox* improvementCheck = nullptr;
        NumberEntry* improvement = nullptr;
        QPushButton* adjustSeed = nullptr;
        QPushButton* restore = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    void OnRestoreDefaults();
    void OnAdjustSeed();
    void accept() override;
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();
    void Initialize();
    void LoadFieldSettings();
    void LoadStoredDefaults();
    void ShowSettings(const CUDBFieldGeneticData& record, bool wholeForm);
    void RestoreDefaults(bool wholeForm, std::uint32_t algorithmBit);
    void OnAlgorithmChange();
    void UpdateCriterion(QCheckBox* check, NumberEntry* edit);
    CUDBFieldGeneticData CollectSettings();
    void ReadControls(CUDBFieldGeneticData& record) const;
    bool SaveSettings(const CUDBFieldGeneticData& record);
    std::optional<CUDBFieldGeneticData> ReadDefaultsRow();
    CUDBFieldGeneticData ComputedDefaults() const;
    CUDBFieldGeneticData* FieldRecord() const;
    std::uint32_t FieldFlags() const;
    bool IsLocked() const;

    short m_type;
    CFieldEdit* m_edit;
    OptimisationContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    std::int32_t m_seed = 1;
    CUDBFieldGeneticData m_snapshot;
    bool m_restoreOnOpen;
    bool m_settingsChanged = false;
    bool m_initialized = false;
    Controls m_controls;
};

// The genetic settings as an optimisation settings dialog reaches them: its "Genetic Settings"
// button, and the restoring of their defaults that its "Restore Defaults" may leave pending.
struct GeneticSettingsLink {
    short type;                  // the purpose, a "[Type]" of CUDBFieldGeneticData
    bool brief = false;          // the brief search's defaults are in play
    bool restorePending = false; // the genetic defaults are restored on OK, or when the dialog opens

    // Runs the genetic settings dialog (through run) over parent, which restores the defaults
    // first when that is pending; true when the user changed the settings.
    bool Open(CFieldEdit* edit, const OptimisationContext& context, QWidget* parent,
              const std::function<int(QDialog&)>& run);
    // Asks whether to restore the defaults and whether the genetic ones go with them; false when
    // the user cancels.
    bool AskRestore(const OptimisationContext& context, QWidget* parent);
    // On OK: restores the genetic defaults when that is still pending; true when they changed.
    bool ApplyPendingRestore(CFieldEdit* edit, const OptimisationContext& context, QWidget* parent) const;
};

} // namespace dialogs
