#pragma once

#include "network/components/criteria/L2Criterion.h"

class ModulatedFullSynapse;

// A squared-error criterion whose error is the element-wise product d y. While recording, each
// error computation also writes the desired vector into the next column of a target synapse's
// modulation matrix (one column per exemplar, until the columns run out); the recording ends
// with the epoch and restarts with a clear.
class L2RecordingCriterion : public L2Criterion {
public:
    explicit L2RecordingCriterion(network::NetContext& context) : L2Criterion(context) {}

    void ComputeError() override;
    void EndEpoch() override;
    void ClearActivity() override;
    const char* GetTypeName() const override { return "L2RecordingCriterion"; }

    void SetTargetSynapse(ModulatedFullSynapse* target) { m_target = target; }
    bool IsRecording() const { return m_recording; }
    int GetColumn() const { return m_column; }

private:
    bool m_recording = true;
    int m_column = 0;
    ModulatedFullSynapse* m_target = nullptr;
};
