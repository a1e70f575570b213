#pragma once

#include "dialogs/sheet/PropertyPage.h"

#include <array>
#include <functional>

class CFieldComponentEdit;
class CFieldEdit;
class QCheckBox;
class QLabel;

namespace dialogs {

class NumberEntry;

// A page of the network dialog for one network component of a prediction field: its processing
// elements or memory taps, its momentum and step size, or the learning criteria. Values go into
// the field edit at once; a change that invalidates the trained network asks first and raises the
// change level to retrain.
class CNeuralComponentPage : public PropertyPage {
public:
    // What the component's type code offers to edit.
    enum class Kind { Processing, Momentum, Memory, MemoryOnly, Criterion, NoParameters };
    static Kind KindOf(std::uint16_t typeCode, bool hiddenLayer);

    CNeuralComponentPage(CFieldEdit& edit, int index, QWidget* parent = nullptr);

    Kind GetKind() const { return m_kind; }
    bool OnSetActive() override;
    bool OnKillActive() override;
    void RefreshControls(bool locked);

    struct Controls {
        NumberEntry* size = nullptr; // processing elements or memory taps
        NumberEntry* momentum = nullptr;
        NumberEntry* stepSize = nullptr;
        std::array<QCheckBox*, 4> criteria{};
    };
    const Controls& GetControls() const { return m_controls; }

    // Called when the page becomes active (the dialog redraws its picture).
    std::function<void()> onActivated;

    // The shown form of a momentum or step size: rounded to whole thousandths when within 0.0001
    // of one, eight decimals, trimmed.
    static std::string RateText(double value);

private:
    CFieldComponentEdit* Component() const;
    void OnSizeLeave();
    void OnSizeStep(int delta);
    bool ApplySize(int value);
    void OnRateLeave(bool momentum);
    void OnRateStep(bool momentum, int delta);
    void StoreRate(bool momentum, double value);
    void OnCriterion(int bit);

    CFieldEdit& m_edit;
    int m_index;
    Kind m_kind;
    bool m_initialised = false;
    bool m_locked = false;
    std::array<QString, 2> m_shownRates;
    Controls m_controls;
};

} // namespace dialogs
