#include "database/portfolio/DataExportTree.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/Guarded.h"

#include <algorithm>
#include <array>

namespace {

const char* const kDateName = "Date";

enum Section {
    kSectionDate,
    kSectionRaw,
    kSectionCalculations,
    kSectionPredictions,
    kSectionSignals,
    kSectionAnalyses,
    kSectionCount
};
constexpr std::array<const char*, kSectionCount> kSectionNames = {"Date",        "Raw Data", "Calculations",
                                                                  "Predictions", "Signals",  "Signal Analyses"};

Section SectionOf(const std::string& name, std::uint32_t origin, short type)
{
    if (name == kDateName)
        return kSectionDate;
    if ((origin & kOriginRawData) != 0)
        return kSectionRaw;
    if ((origin & kOriginPrediction) != 0)
        return kSectionPredictions;
    if ((origin & kOriginSignalAnalysis) != 0)
        return kSectionAnalyses;
    if (type == kFieldTypeSignal)
        return kSectionSignals;
    return kSectionCalculations;
}

void AddFieldSections(CUDBDatabase& portfolio, CExportDataTreeNode& node, bool uncheckNonRaw)
{
    std::array<CExportDataTreeNode*, kSectionCount> sections{};
    for (int s = 0; s < kSectionCount; ++s) {
        sections[s] = new CExportDataTreeNode(CExportDataTreeNode::kSection, kSectionNames[s]);
        node.AddChild(sections[s]);
    }
    foundation::Guarded([&] {
        CUDBFieldsSet set(&portfolio);
        if (node.m_seriesId != 0)
            set.SetFilterIdAndNotId(CUDBFieldsTable::kDataID, node.m_seriesId, CUDBFieldsTable::kPendingUpdateType,
                                    kPendingDelete);
        else
            set.SetFilterId(CUDBFieldsTable::kGroupID, node.m_groupId);
        set.SetSortOrder(CUDBFieldsTable::kName);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext()) {
            if ((set.m_originFlags & kOriginFixed) != 0)
                continue;
            const Section section = SectionOf(set.m_name, set.m_originFlags, set.m_type);
            auto* field = new CExportDataTreeNode(CExportDataTreeNode::kField, set.m_name);
            field->m_seriesId = node.m_seriesId;
            field->m_groupId = node.m_groupId;
            if (uncheckNonRaw && section != kSectionRaw && section != kSectionDate)
                field->m_state = kCheckUnchecked;
            sections[section]->AddChild(field);
        }
        set.Close();
    });
    for (CExportDataTreeNode* section : sections)
        if (section->GetFirstChild() == nullptr)
            section->UnlinkAndDelete();
}

} // namespace

namespace {

// groupPath holds the groups being built above this one, so that a damaged group tree whose
// parents form a loop ends instead of recursing for ever.
std::unique_ptr<CExportDataTreeNode> BuildNode(CUDBDatabase& portfolio, long groupId, long seriesId, bool fieldsMode,
                                               bool uncheckNonRaw, CIDList& groupPath)
{
    const std::string name = portfolio.GetSeriesOrGroupName(seriesId, seriesId != 0 ? 0 : groupId, true, false);
    auto node = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kGroup, name);
    node->m_state = kCheckChecked;
    node->m_seriesId = seriesId;
    node->m_groupId = groupId;
    if (fieldsMode) {
        node->m_name += " Fields";
        AddFieldSections(portfolio, *node, uncheckNonRaw);
    } else if (seriesId != 0) {
        node->m_typeCode = CExportDataTreeNode::kSeries;
    } else {
        CIDList series;
        portfolio.GetGroupSeriesIds(groupId, series, false);
        for (long id : series)
            node->AddChild(BuildNode(portfolio, groupId, id, false, uncheckNonRaw, groupPath).release());
        CIDList children;
        portfolio.GetChildGroupIds(groupId, children, false);
        groupPath.push_back(groupId);
        for (long child : children)
            if (std::find(groupPath.begin(), groupPath.end(), child) == groupPath.end())
                node->AddChild(BuildNode(portfolio, child, 0, false, uncheckNonRaw, groupPath).release());
        groupPath.pop_back();
    }
    return node;
}

} // namespace

std::unique_ptr<CExportDataTreeNode> BuildExportDataNode(CUDBDatabase& portfolio, long groupId, long seriesId,
                                                         bool fieldsMode, bool uncheckNonRaw)
{
    CIDList groupPath;
    return BuildNode(portfolio, groupId, seriesId, fieldsMode, uncheckNonRaw, groupPath);
}
