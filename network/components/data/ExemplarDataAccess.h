#pragma once

#include "network/components/data/NormalizingDataAccess.h"

// The view through which a host feeds data exemplar by exemplar (the learning network feeds the
// desired signal to its criterion through one). With the incoming flag set (the default) the host
// function fills the data, which are then mapped by x x scale + offset when normalising; with it
// clear the data are mapped by (x - offset) / scale and handed to the host.
class ExemplarDataAccess : public NormalizingDataAccess {
public:
    using HostFunction = void (*)(float* data, int rows, int columns, void* user);

    ExemplarDataAccess() = default;

    void SetCallback(HostFunction function, void* user)
    {
        m_host = function;
        m_user = user;
    }
    void SetIncoming(bool incoming) { m_incoming = incoming; }
    bool GetIncoming() const { return m_incoming; }

    void Transfer() override;

private:
    HostFunction m_host = nullptr;
    void* m_user = nullptr;
    bool m_incoming = true;
};
