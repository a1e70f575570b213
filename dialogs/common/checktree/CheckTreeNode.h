#pragma once

// The check-tree nodes live with the storage layer, which builds and walks the export trees too.
#include "database/common/CheckTreeNode.h"
