#pragma once

// The topology an engine library is built for. Each engine library defines it in its own small
// source, so the exported interface and the network classes are compiled once for all of them.

#include "network/topologies/TopologyDefinition.h"

namespace network {

const TopologyDefinition& EngineTopology();

} // namespace network
