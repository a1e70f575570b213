// Selects the topology of one engine library; ORVANTA_TOPOLOGY_CODE is set per library target.

#include "network/topologies/EngineSelection.h"

#ifndef ORVANTA_TOPOLOGY_CODE
#error "ORVANTA_TOPOLOGY_CODE must name the topology code, e.g. 0x3203"
#endif

namespace network {

const TopologyDefinition& EngineTopology()
{
    // The code is checked against the topology table when the library is built and tested.
    static const TopologyDefinition& topology = *FindTopology(ORVANTA_TOPOLOGY_CODE);
    return topology;
}

} // namespace network
