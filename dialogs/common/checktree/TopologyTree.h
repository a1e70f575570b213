#pragma once

#include "dialogs/common/checktree/CheckTreeNode.h"

#include <memory>

class CKDBDatabase;

// The topology choice tree of topology optimisation: five network families, each split into one
// and two hidden layers, each holding the function database's topologies of that code. Every node
// starts checked. A read error is reported and the tree keeps what was read.
std::unique_ptr<CTopologyTreeNode> BuildTopologyTree(CKDBDatabase& functionDatabase);
