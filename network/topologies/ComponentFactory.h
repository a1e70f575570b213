#pragma once

// Makes the forward components and their backpropagation duals of the types a topology names.

#include "network/topologies/TopologyDefinition.h"

#include <memory>

class NetComponent;

namespace network {

struct NetContext;

std::unique_ptr<NetComponent> CreateComponent(ComponentType type, NetContext& context);
std::unique_ptr<NetComponent> CreateDual(ComponentType type, NetContext& context);

} // namespace network
