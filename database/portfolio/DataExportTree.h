#pragma once

#include "database/common/CheckTreeNode.h"

#include <memory>

class CUDBDatabase;

// Builds the node of a data series or group of the data export tree (what the export-data node's
// constructor does). Not in fields mode: a series node (type 4), or a group node (type 3) holding
// the group's own series and then its child groups in display order, recursively. In fields mode:
// the fields node of the series or group (type 3, name + " Fields") with the sections "Date",
// "Raw Data", "Calculations", "Predictions", "Signals" and "Signal Analyses" holding the fields
// (type 7) by name; sections without fields are dropped. With uncheckNonRaw every field outside
// "Raw Data" and "Date" starts unchecked. A read error is reported and the tree keeps what was read.
std::unique_ptr<CExportDataTreeNode> BuildExportDataNode(CUDBDatabase& portfolio, long groupId, long seriesId,
                                                         bool fieldsMode, bool uncheckNonRaw);
