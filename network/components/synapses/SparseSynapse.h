#pragma once

#include "network/components/synapses/Synapse.h"

#include <vector>

// A synapse with an explicit table of connections, one weight per connection (counted in table
// order): r_j += w_c x_i for every connection c from sender element i to receiver element j.
// The table is kept sorted by sender element, each row's receiver elements sorted and distinct.
class SparseSynapse : public Synapse {
public:
    struct Row {
        int from;
        std::vector<int> to;
    };

    explicit SparseSynapse(network::NetContext& context) : Synapse(context) {}

    // Adds the connection (ignored when present) and sizes the weights.
    void AddConnection(int from, int to);
    int GetConnectionCount() const;
    const std::vector<Row>& Table() const { return m_table; }

    void ResizeWeights() override;
    void Propagate() override;
    // The connection table, checked against the counts, then the weights.
    void ReadWeights(network::Stream& file, std::uint16_t version) override;
    void WriteWeights(network::Stream& file) override;
    const char* GetTypeName() const override { return "SparseSynapse"; }

private:
    void Insert(int from, int to);

    std::vector<Row> m_table;
};
