#pragma once

#include "network/components/data/DataAccess.h"

#include <vector>

namespace network {
class Random;
}

// A data-access view with a buffer of its own: the working storage of criteria, schedulers and
// controls, and a probe that keeps a copy of what it is shown.
class BufferedDataAccess : public DataAccess {
public:
    BufferedDataAccess() = default;

    using DataAccess::Configure;
    // Frees the buffer and empties the geometry, then delivers.
    virtual void Release();
    // A new zeroed buffer of n floats unless n is 0 or smaller than rows x columns; the next view
    // is not reconfigured.
    virtual void Allocate(int n);
    // Stores the shape and allocates a buffer for it.
    virtual void Configure(int rows, int columns);

    void Fill(float value);
    void CopyFrom(const float* source);
    void CopyTo(float* destination);
    // Every element to rand() x (2r / 32767) - r, r being the random range, then delivers.
    void Randomize(network::Random& random);
    // Every element to 0, without delivering.
    void Clear();

    void SetRandomRange(float range) { m_randomRange = range; }
    float GetRandomRange() const { return m_randomRange; }

protected:
    std::vector<float> m_buffer;
    float m_randomRange = 0.5f;
};
