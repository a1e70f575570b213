#pragma once

#include "network/components/searches/Step.h"

// Adapts a modulated full synapse one sender column per update: for each receiver element i,
// weight b = (i, k) grows by c = (1 - g_b) eta_b when that keeps it positive, and the synapse's
// term of i grows by c times the modulation of b; k then moves to the next column. It stays
// disabled (only emptying the gradients) until Start.
class ColumnStep : public Step {
public:
    explicit ColumnStep(network::NetContext& context) : Step(context) {}

    void Start()
    {
        m_column = 0;
        m_disabled = false;
    }
    const char* GetTypeName() const override { return "ColumnStep"; }
    void Update(NetComponent* forward) override;
    void Reset() override;

    int GetColumn() const { return m_column; }
    bool IsDisabled() const { return m_disabled; }

private:
    int m_column = 0;
    bool m_disabled = true;
};
