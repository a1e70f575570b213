#pragma once

#include "network/components/synapses/Unsupervised.h"

// Records prototypes: the first M exemplars after a clear become the weight rows (scaled to unit
// length with the inner-product flag); it then answers each exemplar's distance to every
// prototype (Euclidean), or its inner product with them.
class PrototypeUnsupervised : public Unsupervised {
public:
    explicit PrototypeUnsupervised(network::NetContext& context) : Unsupervised(context) {}

    void Learn() override;
    void Propagate() override;
    void EndEpoch() override;
    void ClearActivity() override;
    const char* GetTypeName() const override { return "PrototypeUnsupervised"; }

    void SetInnerProduct(bool on) { m_innerProduct = on; }
    bool IsRecording() const { return m_recording; }
    int GetRowCounter() const { return m_row; }

private:
    bool m_recording = true;
    bool m_innerProduct = false;
    int m_row = 0;
};
