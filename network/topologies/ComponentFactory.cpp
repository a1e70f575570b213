#include "network/topologies/ComponentFactory.h"

#include "network/components/axons/BackAxon.h"
#include "network/components/axons/BackBiasAxon.h"
#include "network/components/axons/BackContextAxon.h"
#include "network/components/synapses/BackFullSynapse.h"
#include "network/components/axons/BackGammaAxon.h"
#include "network/components/axons/BackIntegratorAxon.h"
#include "network/components/axons/BackLaguarreAxon.h"
#include "network/components/axons/BackTDNNAxon.h"
#include "network/components/axons/BackTanhAxon.h"
#include "network/components/axons/BiasAxon.h"
#include "network/components/axons/ContextAxon.h"
#include "network/components/synapses/FullSynapse.h"
#include "network/components/axons/GammaAxon.h"
#include "network/components/axons/IntegratorAxon.h"
#include "network/components/axons/LaguarreAxon.h"
#include "network/components/axons/TDNNAxon.h"
#include "network/components/axons/TanhAxon.h"

namespace network {

std::unique_ptr<NetComponent> CreateComponent(ComponentType type, NetContext& context)
{
    switch (type) {
    case ComponentType::Axon:
        return std::make_unique<Axon>(context);
    case ComponentType::BiasAxon:
        return std::make_unique<BiasAxon>(context);
    case ComponentType::TanhAxon:
        return std::make_unique<TanhAxon>(context);
    case ComponentType::ContextAxon:
        return std::make_unique<ContextAxon>(context);
    case ComponentType::IntegratorAxon:
        return std::make_unique<IntegratorAxon>(context);
    case ComponentType::TDNNAxon:
        return std::make_unique<TDNNAxon>(context);
    case ComponentType::GammaAxon:
        return std::make_unique<GammaAxon>(context);
    case ComponentType::LaguarreAxon:
        return std::make_unique<LaguarreAxon>(context);
    case ComponentType::FullSynapse:
        return std::make_unique<FullSynapse>(context);
    }
    return nullptr;
}

std::unique_ptr<NetComponent> CreateDual(ComponentType type, NetContext& context)
{
    switch (type) {
    case ComponentType::Axon:
        return std::make_unique<BackAxon>(context);
    case ComponentType::BiasAxon:
        return std::make_unique<BackBiasAxon>(context);
    case ComponentType::TanhAxon:
        return std::make_unique<BackTanhAxon>(context);
    case ComponentType::ContextAxon:
        return std::make_unique<BackContextAxon>(context);
    case ComponentType::IntegratorAxon:
        return std::make_unique<BackIntegratorAxon>(context);
    case ComponentType::TDNNAxon:
        return std::make_unique<BackTDNNAxon>(context);
    case ComponentType::GammaAxon:
        return std::make_unique<BackGammaAxon>(context);
    case ComponentType::LaguarreAxon:
        return std::make_unique<BackLaguarreAxon>(context);
    case ComponentType::FullSynapse:
        return std::make_unique<BackFullSynapse>(context);
    }
    return nullptr;
}

} // namespace network
