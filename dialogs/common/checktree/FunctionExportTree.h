#pragma once

#include "dialogs/common/checktree/CheckTreeNode.h"

#include <memory>
#include <string>

class CKDBDatabase;

// The function export tree: "Functions", "Entry/Exit Systems" and "Alert Definitions", their
// function groups in display order and the user's definitions by selection name, every node
// unchecked. Built-in and seed definitions, rule sets and rules are left out; the diagnostic mode
// keeps all but rule sets and rules. Categories and groups without definitions do not appear; a
// read error is reported and ends that level.
std::unique_ptr<CExportFunctionTreeNode> BuildFunctionExportTree(CKDBDatabase& functionDatabase,
                                                                 const std::string& rootName, bool diagnosticMode);
