#pragma once

#include "network/components/axons/Axon.h"

#include <memory>

// The backpropagation dual of an axon. The learning network wires one dual per forward axon into
// a plane that runs in the reverse direction; firing it carries the error back one sample at a
// time, and every firing steps the forward twin back one frame so that successive firings see
// successively earlier samples. Counts mirror the twin's: the input count is the twin's output
// count (the error received), the output count the twin's input count (the error passed on).
// Weighted duals accumulate the gradient of each twin parameter (the descent direction) in their
// own weight array, which a gradient search consumes.
//
// The duals of memory and context axons keep a memory component that views the dual's own ring
// lagged by one step: the error it computed for the following time step.
class BackAxon : public Axon {
public:
    static constexpr int kDelay = 1;

    explicit BackAxon(network::NetContext& context) : Axon(context) {}
    ~BackAxon() override;

    // The twin returns to the position it had before BeginBackward.
    void EndBackward()
    {
        if (m_twinPlain)
            m_twin->RestoreFrame();
        else if (m_twin)
            m_twin->RestoreActivityPosition();
    }
    // Links the twin and, when the counts do not yet mirror it, takes its shape and reallocates.
    virtual void SetForwardTwin(Axon* twin);
    // The twin remembers its position and steps back onto the frame of the last sample.
    void BeginBackward()
    {
        if (m_twinPlain) {
            m_twin->SaveFrame();
            m_twin->StepFrameBack();
        } else if (m_twin) {
            m_twin->SaveActivityPosition();
            m_twin->StepActivityBack();
        }
    }
    // The twin keeps at least n frames (and at least as many as this dual).
    void SetBackpropFrames(int n);
    Axon* GetForwardTwin() const { return m_twin; }
    // The twin moves by SaveFrame, StepFrameBack and RestoreFrame alone (see HasPlainPosition).
    bool MovesTwinPlainly() const { return m_twinPlain; }

    const char* GetPerformName() const override { return "performBackAxon"; }
    const char* GetTypeName() const override { return "BackAxon"; }
    void Fire() override;
    void StepActivityForward() override;
    // Draws as every component does, then empties the gradient sums.
    void RandomizeWeights() override;
    void SetInputCount(int) override {}
    void SetOutputCount(int) override {}
    void NotifyActivityProbe() override;
    void ReallocateActivity() override;
    // Tells the record the twin's rows and columns and the twin's external state.
    void FetchExternalData() override;
    // The error (own frame) with the twin's frame, shape, state, weights and beta.
    void ComputeExternally() override;
    void AddExternalParameters(network::ComponentCall& call) const override;
    // With a memory component: the memory moves with the dual, is cleared by ResetMemory and is
    // written to weight files ("%d " output count and the values, read back from version 124).
    void ResetMemory() override;
    bool HasPlainPosition() const override { return false; }
    void SaveActivityPosition() override;
    void RestoreActivityPosition() override;
    void StepActivityBack() override;
    void ReadParameters(network::Stream& file, std::uint16_t version) override;
    void WriteParameters(network::Stream& file) override;

    NetComponent* Memory() const { return m_memory.get(); }

protected:
    // Gives the dual its memory component (duals of memory and context axons).
    void CreateMemory();

    Axon* m_twin = nullptr;
    bool m_twinPlain = false; // the twin's HasPlainPosition
    std::unique_ptr<NetComponent> m_memory;
};
