#pragma once

#include "network/components/synapses/Synapse.h"

// The backpropagation dual of a synapse (Synapse itself: the error passes element to element).
// It views the ring of its sender, the dual of the twin's receiver, with the twin's lag, and
// each firing steps the twin back one frame as the axon duals do.
//
// A lagged twin (a delay synapse, lag k) is stepped back 1 - k frames by BeginBackward instead of
// one, so that the sender output it pairs with each error is the one that produced it: the dual
// reads the error of k steps later, which the twin's sender output of this step caused.
class BackSynapse : public Synapse {
public:
    explicit BackSynapse(network::NetContext& context) : Synapse(context) {}

    // Links the twin and takes its lag.
    virtual void SetForwardTwin(Synapse* twin);
    void BeginBackward()
    {
        if (m_twinPlain && m_twin->GetFrameCount() == 0) {
            m_twin->SaveFrame();
            m_twin->StepFrameBack();
        } else if (m_twin) {
            MoveLaggedTwin();
        }
    }
    void EndBackward()
    {
        if (m_twinPlain)
            m_twin->RestoreFrame();
        else if (m_twin)
            m_twin->RestoreActivityPosition();
    }
    Synapse* GetForwardTwin() const { return m_twin; }
    // The twin moves by SaveFrame, StepFrameBack and RestoreFrame alone while it has no lag.
    bool MovesTwinPlainly() const { return m_twinPlain; }

    const char* GetPerformName() const override { return "performBackSynapse"; }
    const char* GetTypeName() const override { return "BackSynapse"; }
    void Fire() override;
    void StepActivityForward() override;
    void RandomizeWeights() override;

protected:
    // BeginBackward for a lagged twin or one with frame moves of its own.
    void MoveLaggedTwin();

    Synapse* m_twin = nullptr;
    bool m_twinPlain = false; // the twin's HasPlainPosition
};
