/*
 * Reads groups, series, fields, saved views and library functions from the databases and hangs
 * them as SelectionNode trees under m_roots; the bits of the content word decide what is listed.
 * Reload drops the old nodes, holds the database and runs a Loader, whose methods descend from
 * group to series to fields until a placeholder stops them. LoadChildren later continues from such
 * a placeholder. Nodes are compared with the remembered m_select values while they are made, which
 * leaves m_toSelect and m_toShow pointing into the tree. The selection must therefore be set
 * before Reload, and both pointers last no longer than the nodes.
 */
#include "dialogs/common/selection/SelectionTreeModel.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

#include <algorithm>
#include <array>
#include <set>

namespace dialogs {

namespace {

// Images of the tree's bitmap.
enum Image : int {
    // The numbers are positions in the bitmap, so they must keep their order. Nodes such as
    // "(None)" and the messages are made with -1 instead.
    kImageTopGroup = 0,
    kImageGroupPlaceholder = 1,
    kImageGroup = 2,
    kImageSeries = 3,
    kImageServiceGroup = 4,
    kImageFolder = 5,
    kImageOwnField = 6,
    kImageSeriesField = 7,
    kImagePlaceholderField = 8,
    kImageServiceField = 9,
    kImageOutput = 10,
    kImageChart = 11,
    kImageView = 12,
    kImageInformation = 13,
    kImageSeriesPlaceholder = 14,
};

// Text of the single child under a node whose children have not been read; LoadChildren throws
// that child away.
constexpr const char* kNotLoaded = "<not loaded>";
const std::string kPortfolioTag = "STC:LPF";
const std::string kSourceTag = "STC:LSF";
const std::string kChildrenTag = "STC:LIC";
const std::string kFieldTag = "STC:SSFID";
// Used both to acquire and to release the function database, so the two calls name the same user.
const std::string kFunctionsTag = "STC:LVF";
// Definitions listed in the library: functions ([Type] 0) whose flags' low byte is below this.
constexpr std::int32_t kFunctionFlagsBound = 64;
constexpr std::int32_t kLowByte = 0xFF;
constexpr short kFunctionType = 0;

// Indexed by category, and the category numbers also give the order of the headings. A category
// added without a name here would leave a null pointer, which cannot become a std::string in
// CategoryFolder.
constexpr std::array<const char*, kCategoryCount> kCategoryNames = {"",
                                                                    "Composite Charts",
                                                                    "Raw Data",
                                                                    "Alerts",
                                                                    "Calculations",
                                                                    "Predictions",
                                                                    "Signals",
                                                                    "Signal Analyses",
                                                                    "Previous Views",
                                                                    "BWMode: Virtual Fields"};

// The designated signals and the built-in columns of the common display fields.
constexpr std::array<long, 3> kDesignatedSignals = {kBuiltInFieldPrimarySignal, kBuiltInFieldSecondarySignal,
                                                    kBuiltInFieldServiceSignal};
constexpr std::array<long, 4> kDataInformation = {kBuiltInFieldDisplayDate, kBuiltInFieldStartDate,
                                                  kBuiltInFieldEndDate, kBuiltInFieldTotalSamples};
constexpr std::array<long, 8> kTickInformation = {
    kBuiltInFieldTickPrice, kBuiltInFieldTickVolume, kBuiltInFieldTickTime, kBuiltInFieldBidPrice,
    kBuiltInFieldBidSize,   kBuiltInFieldAskPrice,   kBuiltInFieldAskSize,  kBuiltInFieldBidAskTime};
// Looked up by name among the group's fields; a name that is not found is left out.
constexpr std::array<const char*, 6> kCommonData = {"Close", "High", "Low", "Open", "Volume", "Open Interest"};

// The kind goes into the node's data and is the only thing that tells one chart of a series from
// another, as their id is 0.
struct Chart {
    long kind;
    const char* text;
    bool needsOpen;
};
constexpr std::array<Chart, 4> kCharts = {{{7, "High/Low/Open/Close Chart", true},
                                           {8, "Japanese Candlestick Chart", true},
                                           {9, "High/Low/Close Area Chart", false},
                                           {10, "High/Low/Close Bar Chart", false}}};

// The index is the output's kind. Every listed field offers the first kPlainOutputs entries, and
// predictions offer all of them, so outputs for predictions alone belong behind the fourth.
constexpr std::array<const char*, 7> kOutputs = {"Value",
                                                 "Change in Value",
                                                 "Percent Change in Value",
                                                 "Individual Input Fields",
                                                 "Raw Prediction Output",
                                                 "Error in Prediction Value",
                                                 "Error in Raw Prediction Output"};
constexpr int kPlainOutputs = 4;

// The view saved when a chart or spreadsheet closes.
constexpr const char* kLastView = "' LAST '";
// With kFieldTypeSignal, one of the two field types that Fields lists.
constexpr short kCalculationType = 30;
// The input order under which a signal analysis names the signal it analyses.
constexpr short kAnalysedSignalOrder = -1;

// The first non-zero word fixes the default-selection mode.
int ModeOfWord(std::uint32_t flags)
{
    // In mode 1 Fields may pick a field by itself, in mode 2 Series picks the source series, and
    // in mode 3 Group picks the source group. The order of the tests is the precedence: a word
    // with both kSelectCommonDisplay and kSelectPortfolio gives 3, not 2.
    if (flags & kSelectViewsOnly)
        return 1;
    if (flags & kSelectViews)
        return 2;
    if (flags & kSelectCommonDisplay)
        return 3;
    if (flags & kSelectSeries)
        return 2;
    if (flags & kSelectGroups)
        return 3;
    if (flags & kSelectPortfolio)
        return 2;
    return 1;
}

} // namespace

SelectionNode* SelectionNode::Add(std::unique_ptr<SelectionNode> child, int at)
{
    child->parent = this;
    // Taken before the move, which empties child. The pointer stays good when children grows,
    // because the vector moves the owning pointers and not the nodes.
    SelectionNode* raw = child.get();
    // With three children, at 1 inserts as the second child, while -1 or 3 appends.
    if (at < 0 || at >= static_cast<int>(children.size()))
        children.push_back(std::move(child));
    else
        children.insert(children.begin() + at, std::move(child));
    return raw;
}

// One load: walks the portfolio through a held database and hangs the nodes in.
class SelectionTreeModel::Loader {
public:
    // A Loader works on a database that its caller holds, so it must not outlive that hold. The
    // content word is copied and stays the same for the whole load.
    Loader(SelectionTreeModel& model, CUDBDatabase* db) : m_model(model), m_db(db), m_flags(model.m_flags) {}

    std::unique_ptr<SelectionNode> Group(long groupId, SelectionNode* parent);
    std::unique_ptr<SelectionNode> Series(long seriesId, SelectionNode* parent, bool force);
    void GroupChildren(SelectionNode* node);
    void FieldsAndExtras(long seriesId, long groupId, SelectionNode* parent);
    std::unique_ptr<SelectionNode> NoneItem() const
    {
        SelectionItemData data;
        data.id = kSelectionNoneId;
        return m_model.MakeNode("(None)", -1, data);
    }

private:
    bool Has(std::uint32_t bit) const { return (m_flags & bit) != 0; }
    SelectionNode* CategoryFolder(SelectionNode* parent, int category);
    SelectionNode* Folder(SelectionNode* parent, const std::string& text, int at = -1);
    int Fields(long seriesId, long groupId, SelectionNode* parent);
    int Views(long seriesId, SelectionNode* parent);
    int Charts(long seriesId, SelectionNode* parent);
    void BuiltIn(long pseudoId, long seriesId, long groupId, SelectionNode* parent, int category, bool asFolder,
                 int image = kImagePlaceholderField);
    bool HasOptimizationRanges(long fieldId);
    // The signal analysis fields of the series or group that analyse the signal.
    std::vector<std::pair<long, std::string>> AnalysesOfSignal(long signalId, long seriesId, long groupId);
    bool GroupHoldsSelectedSeries(long groupId);
    void Select(SelectionNode* node, const SelectionItemData& data);

    SelectionTreeModel& m_model;
    CUDBDatabase* m_db;
    std::uint32_t m_flags;
    std::set<long> m_groupsOfSeries;
    // Kept apart from the set because an empty set is a valid answer and must not cause a second
    // read.
    bool m_groupsOfSeriesRead = false;
};

void SelectionTreeModel::Loader::Select(SelectionNode* node, const SelectionItemData& data)
{
    // Despite the name, this sets the node to scroll to, not the one to select. The test for 0 is
    // needed because m_firstVisibleId is 0 when the top row had no valid id, and folders would
    // match it.
    if (m_model.ValidId(data) != 0 && m_model.ValidId(data) == m_model.m_firstVisibleId)
        m_model.m_toShow = node;
}

std::unique_ptr<SelectionNode> SelectionTreeModel::Loader::Group(long groupId, SelectionNode* parent)
{
    const std::string name = m_db->GetSeriesOrGroupName(0, groupId, false, false);
    // A group without a name is left out: the callers add nothing for a null node.
    if (name.empty())
        return nullptr;
    SelectionItemData data;
    data.groupId = groupId;
    const int image = groupId == database::GroupRow::kTopGroupId                               ? kImageTopGroup
                      : (m_db->GetGroupFlags(groupId) & database::GroupRow::kFlagServiceGroup) ? kImageServiceGroup
                                                                                          : kImageGroup;
    auto node = m_model.MakeNode(name, image, data);
    node->parent = parent;
    // When groups can be chosen, the remembered group is selected. Otherwise mode 3 falls back on
    // the source group.
    if (Has(kSelectGroups)) {
        if (groupId == m_model.m_selectGroup)
            m_model.m_toSelect = node.get();
        Select(node.get(), data);
    } else if (m_model.m_mode == 3 && groupId == m_model.m_sourceGroup) {
        m_model.m_toSelect = node.get();
    }
    // Four ways to fill a group: a single source shows its fields, a group list is read down to
    // the last level, a group on the path to the selected series is opened, and the rest wait
    // behind a placeholder.
    if (Has(kSelectOneSource)) {
        FieldsAndExtras(0, groupId, node.get());
    } else if (Has(kSelectGroups)) {
        GroupChildren(node.get());
    } else if (m_model.m_selectSeries != 0 && !m_model.m_toSelect && GroupHoldsSelectedSeries(groupId)) {
        // Reading the children now puts the selected series into the tree without a click. Once a
        // node has been selected, other groups that hold the same series stay closed.
        GroupChildren(node.get());
        node->expand = true;
    } else {
        SelectionItemData none;
        auto placeholder = m_model.MakeNode(kNotLoaded, kImageGroupPlaceholder, none);
        // OnExpanded and LoadChildren test this mark; the child below only makes the group
        // expandable.
        node->placeholder = true;
        node->Add(std::move(placeholder));
    }
    return node;
}

bool SelectionTreeModel::Loader::GroupHoldsSelectedSeries(long groupId)
{
    if (!m_groupsOfSeriesRead) {
        // Raised before the read, so the database is asked once per Loader, whatever comes back.
        m_groupsOfSeriesRead = true;
        foundation::Guarded([&] {
            std::vector<long> pending;
            m_db->GetSeriesGroupIds(m_model.m_selectSeries, pending, false);
            // The groups above them hold the series too.
            while (!pending.empty()) {
                const long group = pending.back();
                pending.pop_back();
                // A group reached twice is not followed again, so shared parents cost nothing and
                // a loop in the parent ids ends. For a series in group 12 with parents 5 and then
                // 1, the set becomes 12, 5, 1, and Group opens all three.
                if (!m_groupsOfSeries.insert(group).second)
                    continue;
                const auto row = m_db->ReadGroupRow(group);
                if (row && row->parentId != 0)
                    pending.push_back(row->parentId);
            }
        });
    }
    return m_groupsOfSeries.count(groupId) != 0;
}

void SelectionTreeModel::Loader::GroupChildren(SelectionNode* node)
{
    const long groupId = node->data.groupId;
    foundation::Guarded([&] {
        if (!Has(kSelectOneSource)) {
            if (Has(kSelectPortfolio))
                Fields(0, groupId, node);
            if (!Has(kSelectGroups)) {
                // The field folders added above stand in front. With two of them the sort starts
                // at index 2 and leaves them alone.
                const size_t firstSeries = node->children.size();
                for (long member : m_db->ReadGroupMemberIds(groupId))
                    if (auto series = Series(member, node, false))
                        node->Add(std::move(series));
                // Compares the bytes of the texts, so capitals come before small letters; series
                // of equal name keep the order of the member list.
                std::stable_sort(node->children.begin() + static_cast<long>(firstSeries), node->children.end(),
                                 [](const auto& a, const auto& b) { return a->text < b->text; });
            }
        }
        // Child groups follow the series, in the order the database gives them. Group calls this
        // method again for some of them, which is how the tree gets deeper.
        CIDList children;
        m_db->GetChildGroupIds(groupId, children, false);
        for (long child : children)
            if (auto group = Group(child, node))
                node->Add(std::move(group));
    });
    // Set even for a group without children, so that LoadChildren does not read it again.
    node->data.loaded = true;
}

std::unique_ptr<SelectionNode> SelectionTreeModel::Loader::Series(long seriesId, SelectionNode* parent, bool force)
{
    const std::string name = m_db->GetSeriesOrGroupName(seriesId, 0, false, false);
    if (name.empty())
        return nullptr;
    SelectionItemData data;
    data.seriesId = seriesId;
    // A series that belongs to several groups carries the group under which this node is listed;
    // as the root it carries 0.
    data.groupId = parent ? parent->data.groupId : 0;
    auto node = m_model.MakeNode(name, kImageSeries, data);
    node->parent = parent;
    // When series can be chosen, the remembered one is selected. Otherwise mode 2 selects the
    // source series, but only if no field is wanted, so that it does not take the field's place.
    if (Has(kSelectSeries)) {
        if (seriesId == m_model.m_selectSeries)
            m_model.m_toSelect = node.get();
        Select(node.get(), data);
    } else if (m_model.m_mode == 2 && seriesId == m_model.m_sourceSeries && m_model.m_selectId == 0) {
        m_model.m_toSelect = node.get();
    }
    // Series carry children only in the words that list fields.
    if (!Has(kSelectOneSource) && !Has(kSelectPortfolio))
        return node;
    // The selected series is read at once because its fields must exist before one of them can be
    // selected. The others wait until the user opens them, which keeps a large portfolio quick to
    // show.
    if (Has(kSelectOneSource) || force || seriesId == m_model.m_selectSeries) {
        FieldsAndExtras(seriesId, 0, node.get());
        node->expand = true;
    } else {
        node->placeholder = true;
        node->Add(m_model.MakeNode(kNotLoaded, kImageSeriesPlaceholder, SelectionItemData{}));
    }
    return node;
}

SelectionNode* SelectionTreeModel::Loader::Folder(SelectionNode* parent, const std::string& text, int at)
{
    // A heading takes over the group and series of its parent, so a selected heading still tells
    // its source and nodes below it can read the group from it.
    SelectionItemData data;
    data.groupId = parent->data.groupId;
    data.seriesId = parent->data.seriesId;
    auto folder = m_model.MakeNode(text, kImageFolder, data);
    // Besides the font, this marks a heading: CategoryFolder and the tree's OnExpanded test it.
    folder->bold = true;
    return parent->Add(std::move(folder), at);
}

SelectionNode* SelectionTreeModel::Loader::CategoryFolder(SelectionNode* parent, int category)
{
    int insertAt = 0;
    for (size_t i = 0; i < parent->children.size(); ++i) {
        const SelectionNode& child = *parent->children[i];
        // Children that are not category headings take no part in the search or the order.
        if (!child.bold || child.data.category < 0 || child.data.id != 0)
            continue;
        // An existing heading is reused, so fields that arrive in name order still gather under
        // one heading per category.
        if (child.data.category == category)
            return parent->children[i].get();
        // Headings stay in ascending order. With categories 2 and 5 present, category 4 gets index
        // 1 and the order becomes 2, 4, 5; category 1 would get index 0.
        if (child.data.category < category)
            insertAt = static_cast<int>(i) + 1;
    }
    SelectionNode* folder = Folder(parent, kCategoryNames[static_cast<size_t>(category)], insertAt);
    // Must be set before the next search, which finds the folder by this number.
    folder->data.category = category;
    return folder;
}

void SelectionTreeModel::Loader::FieldsAndExtras(long seriesId, long groupId, SelectionNode* parent)
{
    // Counts charts, views and fields for the message below. Built-in signals and common display
    // fields are not counted.
    int added = 0;
    // Where ordinary entries go: the parent itself, or "Other Display Fields" once the common
    // fields have a folder of their own.
    SelectionNode* rest = parent;
    foundation::Guarded([&] {
        if (Has(kSelectCommonDisplay) && seriesId == 0) {
            SelectionNode* common = Folder(parent, "Common Display Fields");
            common->expand = true;
            for (long signal : kDesignatedSignals)
                BuiltIn(signal, 0, groupId, common, kCategoryNone, true);
            SelectionNode* commonData = Folder(common, "Common Data");
            for (const char* name : kCommonData)
                if (const long id = m_db->FindGroupFieldId(groupId, name); id != 0) {
                    // The values are group, series, category, id, kind and the loaded mark. The
                    // mark is true for such leaves, as they have nothing to load.
                    SelectionItemData data{groupId, 0, kCategoryNone, id, 0, true};
                    commonData->Add(m_model.MakeNode(name, kImagePlaceholderField, data));
                }
            SelectionNode* information = Folder(common, "Data Information");
            for (long id : kDataInformation)
                BuiltIn(id, 0, groupId, information, kCategoryNone, false, kImageInformation);
            SelectionNode* ticks = Folder(common, "Streaming Tick Information");
            for (long id : kTickInformation)
                BuiltIn(id, 0, groupId, ticks, kCategoryNone, false, kImageInformation);
            rest = Folder(parent, "Other Display Fields");
        }
        if (Has(kSelectCharts) && seriesId != 0)
            added += Charts(seriesId, rest);
        if (Has(kSelectViews) && !Has(kSelectPortfolio) && seriesId != 0)
            added += Views(seriesId, rest);
        if (Has(kSelectSignals)) {
            const bool service =
                seriesId != 0 && (m_db->GetSeriesFlags(seriesId) & database::SeriesRow::kFlagServiceSeries) != 0;
            // A group offers the signals unless the whole portfolio is listed. A series offers
            // them as soon as one designated signal resolves to a real field; the service signal
            // counts only for a service series.
            const bool offered =
                (!Has(kSelectPortfolio) && seriesId == 0) ||
                (seriesId != 0 && (m_db->ResolveBuiltInFieldId(seriesId, kDesignatedSignals[0]) != 0 ||
                                   m_db->ResolveBuiltInFieldId(seriesId, kDesignatedSignals[1]) != 0 ||
                                   (service && m_db->ResolveBuiltInFieldId(seriesId, -kBuiltInServiceSignal) != 0)));
            if (offered) {
                // A list of signal fields is flat, so the built-in signals stand beside the fields
                // there and under a heading elsewhere.
                SelectionNode* signals = Has(kSelectSignalFields) ? rest : CategoryFolder(rest, kCategorySignals);
                BuiltIn(kDesignatedSignals[0], seriesId, groupId, signals, kCategorySignals, false);
                BuiltIn(kDesignatedSignals[1], seriesId, groupId, signals, kCategorySignals, false);
                // The service signal is added only for the service group itself or a series
                // flagged as a service series.
                const bool serviceGroup = seriesId == 0 && groupId == m_db->GetServiceGroupId(1, false);
                if (serviceGroup || service)
                    BuiltIn(-kBuiltInServiceSignal, seriesId, groupId, signals, kCategorySignals, false);
            }
        }
        if (!Has(kSelectViewsOnly))
            added += Fields(seriesId, groupId, rest);
    });
    // Only a single source says that it is empty; in the portfolio the series just has no
    // children.
    if (added == 0 && Has(kSelectOneSource)) {
        const char* text = Has(kSelectViewsOnly)   ? "No previous views available."
                           : Has(kSelectOptimized) ? "No optimization ranges defined."
                           : Has(kSelectAnalyses)  ? "No signal analysis fields defined."
                                                   : "No fields defined.";
        // Id 0 makes this a message: the list counts no valid id for it.
        SelectionItemData data{groupId, seriesId, kCategoryNone, 0, 0, true};
        rest->Add(m_model.MakeNode(text, -1, data));
    }
    // Restores the headings as the user left them. Only direct children of rest are headings of
    // this kind, so deeper folders are not touched.
    if (Has(kSelectOneSource))
        for (auto& child : rest->children)
            if (child->bold && child->data.category >= 0 && child->data.category < kCategoryCount &&
                m_model.m_categoryExpanded[child->data.category])
                child->expand = true;
    parent->data.loaded = true;
}

int SelectionTreeModel::Loader::Charts(long seriesId, SelectionNode* parent)
{
    // All charts need these three fields; without one of them not even the heading is made.
    if (m_db->FindSeriesFieldId(seriesId, "Close", true) == 0 || m_db->FindSeriesFieldId(seriesId, "High", true) == 0 ||
        m_db->FindSeriesFieldId(seriesId, "Low", true) == 0)
        return 0;
    const bool open = m_db->FindSeriesFieldId(seriesId, "Open", true) != 0;
    SelectionNode* folder = CategoryFolder(parent, kCategoryCharts);
    // Tells the chart heading from the headings of fields, whose kind stays 0.
    folder->data.kind = kSelectionFirstChart;
    int added = 0;
    for (const Chart& chart : kCharts) {
        // A series without an Open field keeps kinds 9 and 10, and the method returns 2 instead of
        // 4.
        if (chart.needsOpen && !open)
            continue;
        SelectionItemData data{parent->data.groupId, seriesId, kCategoryCharts, 0, chart.kind, true};
        SelectionNode* node = folder->Add(m_model.MakeNode(chart.text, kImageChart, data));
        // Charts share id 0, so the remembered one is found by its kind and series.
        if (m_model.m_selectKind == chart.kind && m_model.m_selectSeries == seriesId)
            m_model.m_toSelect = node;
        ++added;
    }
    return added;
}

int SelectionTreeModel::Loader::Views(long seriesId, SelectionNode* parent)
{
    int added = 0;
    SelectionNode* home = nullptr;
    SelectionNode* chartViews = nullptr;
    SelectionNode* sheetViews = nullptr;
    bool lastInChart = false;
    bool lastInSheet = false;
    for (const database::SavedViewRow& view : m_db->ReadSeriesViews(seriesId, m_model.m_sortViewsDescending)) {
        // Made at the first view, so a series without views gets no heading.
        if (!home)
            home = Has(kSelectViewsOnly) ? parent : CategoryFolder(parent, kCategoryViews);
        const bool chart = view.source == database::SavedViewRow::kSourceChart;
        // A reference, so the folder made below is kept in chartViews or sheetViews for the rows
        // that follow.
        SelectionNode*& folder = chart ? chartViews : sheetViews;
        if (!folder) {
            // Chart views are inserted at 0 and spreadsheet views appended, so the charts come
            // first whichever kind is read first.
            folder = Folder(home, chart ? "Chart Views" : "Spreadsheet Views", chart ? 0 : -1);
            folder->data.kind = kSelectionViewKind;
            folder->data.category = kCategoryViews;
            if (Has(kSelectViewsOnly))
                folder->expand = true;
        }
        std::string text = view.name;
        if (text == kLastView) {
            bool& seen = chart ? lastInChart : lastInSheet;
            // One such view is shown for charts and one for spreadsheets. Later ones are skipped
            // and not counted.
            if (seen)
                continue;
            seen = true;
            text = "* Most Recent View";
        }
        // The id is negated to keep views apart from fields, which share the same member: view 41
        // is stored as -41.
        SelectionItemData data{parent->data.groupId, seriesId,           kCategoryViews,
                               -view.dataViewId,     kSelectionViewKind, true};
        // Each view goes in front of the earlier ones, so the list shows the reverse of the order
        // read: rows A, B, C appear as C, B, A.
        SelectionNode* node = folder->Add(m_model.MakeNode(text, kImageView, data), 0);
        if (data.id == m_model.m_selectId)
            m_model.m_toSelect = node;
        ++added;
    }
    return added;
}

void SelectionTreeModel::Loader::BuiltIn(long pseudoId, long seriesId, long groupId, SelectionNode* parent,
                                         int category, bool asFolder, int image)
{
    // This word lists only built-ins that stand for a real field of the series. For a group there
    // is no series to resolve against, so they are all listed.
    if (Has(kSelectResolvedBuiltIns) && seriesId != 0 && m_db->ResolveBuiltInFieldId(seriesId, pseudoId) == 0)
        return;
    const std::string name = CUDBDatabase::GetBuiltInFieldName(pseudoId);
    SelectionItemData data{groupId, seriesId, category, pseudoId, 0, true};
    if (!asFolder) {
        // The angle brackets set a built-in entry apart from a stored field of the same name.
        SelectionNode* node = parent->Add(m_model.MakeNode("<" + name + ">", image, data));
        if (pseudoId == m_model.m_selectId && m_model.m_selectKind == 0)
            m_model.m_toSelect = node;
        return;
    }
    SelectionNode* folder = Folder(parent, name);
    // Without this the signal's folder would count as a heading and be drawn and treated like one.
    folder->bold = false;
    // Selecting this leaf gives the signal's pseudo id; the folder itself has id 0.
    folder->Add(m_model.MakeNode("Current Value of Signal", kImagePlaceholderField, data));
    for (const auto& [analysisId, analysisName] : AnalysesOfSignal(pseudoId, seriesId, groupId)) {
        SelectionItemData analysis{groupId, seriesId, kCategoryAnalyses, analysisId, 0, true};
        SelectionNode* node = folder->Add(m_model.MakeNode(analysisName, kImagePlaceholderField, analysis));
        if (analysisId == m_model.m_selectId && m_model.m_selectKind == 0)
            m_model.m_toSelect = node;
    }
    // With id 0, this entry can be recognised only by its kind.
    SelectionItemData create{groupId, seriesId, category, 0, kSelectionCreateAnalysis, true};
    folder->Add(m_model.MakeNode("(Create an analysis of this signal...)", -1, create));
}

std::vector<std::pair<long, std::string>> SelectionTreeModel::Loader::AnalysesOfSignal(long signalId, long seriesId,
                                                                                       long groupId)
{
    std::vector<std::pair<long, std::string>> found;
    std::vector<std::pair<long, std::string>> analyses;
    // Collects the candidates by name first: signal analyses that are neither fixed nor excluded.
    // Their definitions are then read one by one below.
    for (const database::FieldRow& field : m_db->ReadFieldRowsByName(seriesId, groupId))
        if ((field.originFlags & kOriginSignalAnalysis) && !(field.originFlags & kOriginFixed) &&
            !ContainsId(m_model.m_exclusions, field.fieldId))
            analyses.emplace_back(field.fieldId, field.name);
    for (const auto& [id, name] : analyses) {
        CIDList definitions;
        m_db->CollectDefinitionFieldIds(id, definitions, true);
        bool analysesSignal = false;
        // The flag stays up for the remaining definitions, so an analysis is listed once even if
        // several of its inputs match.
        for (long definition : definitions) {
            // The analysed signal is the definition's input of order -1.
            for (const database::FieldInputEntry& input : m_db->ReadDefinitionInputs(definition)) {
                if (analysesSignal)
                    break;
                // The input may name the signal directly, or a stored field of another source.
                // Such a field counts when the field of the same name in this series or group is
                // the signal. Ids of 0 and below are compared directly only.
                if (input.order == kAnalysedSignalOrder &&
                    (input.inputFieldId == signalId ||
                     (input.inputFieldId > 0 &&
                      m_db->FindSameNamedField(input.inputFieldId, seriesId, groupId) == signalId)))
                    analysesSignal = true;
            }
        }
        if (analysesSignal)
            found.emplace_back(id, name);
    }
    return found;
}

bool SelectionTreeModel::Loader::HasOptimizationRanges(long fieldId)
{
    return m_db->HasFieldOptimization(fieldId);
}

int SelectionTreeModel::Loader::Fields(long seriesId, long groupId, SelectionNode* parent)
{
    int added = 0;
    const std::int32_t seriesFlags = seriesId != 0 ? m_db->GetSeriesFlags(seriesId) : 0;
    // These words list a single sort of field, so headings would add nothing and the fields go
    // straight under the parent.
    const bool flat = Has(kSelectOptimized) || Has(kSelectSignalFields) || Has(kSelectAnalyses);
    for (const database::FieldRow& field : m_db->ReadFieldRowsByName(seriesId, groupId)) {
        const std::uint32_t origin = field.originFlags;
        const long id = field.fieldId;
        // A field being deleted (by another window or a client) is gone for every list, as for
        // the pane, while its row waits to be removed.
        if (field.pendingUpdateType == kPendingDelete)
            continue;
        // Fixed fields need both the virtual word and the diagnostic setting; either one alone
        // leaves them out.
        if ((origin & kOriginFixed) && !(Has(kSelectVirtual) && m_model.m_diagnostic))
            continue;
        if (Has(kSelectPortfolio) && (origin & kOriginPlaceholder))
            continue;
        if (Has(kSelectOptimized)) {
            // The ranges are looked up at the field that defines this one; a field with no
            // definition field is asked itself.
            if (!HasOptimizationRanges(field.definitionFieldId != 0 ? field.definitionFieldId : id))
                continue;
        } else if (Has(kSelectSignalFields)) {
            if (field.type != kFieldTypeSignal)
                continue;
        } else if (Has(kSelectAnalyses) && !(origin & kOriginSignalAnalysis)) {
            continue;
        }
        // Applies to every word, on top of the special filters above. Excluded ids are dropped
        // here too.
        if ((field.type != kCalculationType && field.type != kFieldTypeSignal) || ContainsId(m_model.m_exclusions, id))
            continue;

        // The first match wins, so the order matters. A signal-typed field that is a signal
        // analysis goes to the analyses, and an alert of signal type goes to the signals.
        const int category = (origin & kOriginRawData)          ? kCategoryRawData
                             : (origin & kOriginFixed)          ? kCategoryVirtual
                             : (origin & kOriginPrediction)     ? kCategoryPredictions
                             : (origin & kOriginSignalAnalysis) ? kCategoryAnalyses
                             : field.type == kFieldTypeSignal   ? kCategorySignals
                             : (origin & kOriginAlert)          ? kCategoryAlerts
                                                                : kCategoryCalculations;
        std::string suffix;
        if (!Has(kSelectCommonDisplay)) {
            // The first state that applies is shown. A field that is both updating and in error
            // reads "<updating>" with the status word and "<error>" without it. The comparison
            // with kOriginHeldBack also holds when a higher bit is set.
            if (field.pendingUpdateType != kPendingNone && Has(kSelectStatus))
                suffix = " <updating>";
            else if (origin >= kOriginHeldBack)
                suffix = " <error>";
            else if (field.processingType != 0 && Has(kSelectStatus))
                suffix = " <pending>";
            else if ((origin & kOriginPrediction) && m_db->GetAnalysisStateFlags(id) != 0)
                suffix = " <failed>";
        }
        // Mark and suffix come together: "Close" that is pending reads "* Close <pending>".
        // GetSelectedFieldName removes a suffix only behind the mark, so neither may be used
        // alone.
        const std::string text = suffix.empty() ? field.name : "* " + field.name + suffix;
        // The tests run from the special to the general. A placeholder that has inputs is not
        // drawn as one, and any other field of a group counts as its own.
        const int image = ((origin & kOriginBit1000000) && (seriesFlags & database::SeriesRow::kFlagServiceSeries))
                              ? kImageServiceField
                          : ((origin & kOriginPlaceholder) && !(origin & kOriginHasInputs))   ? kImagePlaceholderField
                          : (seriesId == 0 || (origin & (kOriginRawData | kOriginHasInputs))) ? kImageOwnField
                                                                                              : kImageSeriesField;
        // For a series groupId is 0, and the parent supplies the group under which the series is
        // listed.
        SelectionItemData data{groupId != 0 ? groupId : parent->data.groupId, seriesId, category, id, 0, true};
        SelectionNode* home = flat ? parent : CategoryFolder(parent, category);
        SelectionNode* node = home->Add(m_model.MakeNode(text, image, data));
        ++added;

        if (m_model.m_mode == 1 && m_model.m_autoSelect) {
            // Takes the lowest category, and within it the first field read. Fields of categories
            // 4, 2, 2 select the first and then the second; the third is not lower and changes
            // nothing.
            if (!m_model.m_toSelect || category < m_model.m_toSelect->data.category) {
                m_model.m_toSelect = node;
                // With the id recorded, the next Reload finds this field again instead of picking
                // anew.
                m_model.m_selectId = id;
                m_model.m_selectCategory = category;
            }
        } else if (id == m_model.m_selectId && m_model.m_selectCategory != 0 && m_model.m_selectKind == 0) {
            // Kind 0 asks for the field itself; a higher kind is matched among the outputs below.
            m_model.m_toSelect = node;
        }
        Select(node, data);

        if (Has(kSelectOutputs)) {
            const int outputs = (origin & kOriginPrediction) && !(origin & kOriginPlaceholder)
                                    ? static_cast<int>(kOutputs.size())
                                    : kPlainOutputs;
            for (int kind = 0; kind < outputs; ++kind) {
                // Every output keeps the field's id and differs only in its kind.
                SelectionItemData output = data;
                output.kind = kind;
                SelectionNode* leaf =
                    node->Add(m_model.MakeNode(kOutputs[static_cast<size_t>(kind)], kImageOutput, output));
                // Kind 0 is left to the field's own node, so the "Value" leaf is not selected
                // here.
                if (id == m_model.m_selectId && kind > 0 && kind == m_model.m_selectKind &&
                    m_model.m_selectCategory != 0)
                    m_model.m_toSelect = leaf;
            }
        }
    }
    return added;
}

// ---- the model ----

SelectionTreeModel::SelectionTreeModel(CDatabaseManager* pool, CUDBDatabase* given) : m_pool(pool), m_given(given) {}

std::unique_ptr<SelectionNode> SelectionTreeModel::MakeNode(const std::string& text, int image,
                                                            const SelectionItemData& data) const
{
    // The parent is not set here; SelectionNode::Add does that when the node is hung in.
    auto node = std::make_unique<SelectionNode>();
    node->text = text;
    node->image = image;
    node->data = data;
    return node;
}

void SelectionTreeModel::SetSource(long seriesId, long groupId)
{
    m_sourceSeries = seriesId;
    m_sourceGroup = groupId;
    // The first source also becomes the series to open and select. A series already remembered is
    // kept when the source changes.
    if (m_selectSeries == 0)
        m_selectSeries = seriesId;
}

void SelectionTreeModel::SetContentFlags(std::uint32_t flags, bool keepSelection)
{
    // Forgets the field but not the series and group, so the tree can still open at the same
    // place.
    if (!keepSelection) {
        m_selectNothing = false;
        m_selectId = 0;
        m_selectKind = 0;
        m_selectCategory = kCategoryNone;
    }
    const int oldMode = m_mode;
    // Needs the old word and so must run before m_flags is replaced. Going from one source to the
    // whole portfolio selects the source series rather than a field.
    if ((m_flags & kSelectOneSource) && (flags & kSelectPortfolio))
        m_mode = 2;
    m_flags = flags;
    // Holds for the first non-zero word only; later words keep the mode, apart from the change
    // above.
    if (m_mode < 0 && flags != 0)
        m_mode = ModeOfWord(flags);
    // A new mode resets the headings, all open in mode 1 and all closed otherwise. With the mode
    // unchanged, the user's own state is kept.
    if (m_mode != oldMode)
        for (bool& expanded : m_categoryExpanded)
            expanded = m_mode == 1;
}

long SelectionTreeModel::SetSelectedFieldId(long fieldId)
{
    m_selectId = fieldId;
    m_selectKind = 0;
    m_selectCategory = kCategoryNone;
    m_selectNothing = false;
    // No stored field has such an id, so nothing is looked up. The id itself stays remembered, for
    // example -41 for a saved view.
    if (fieldId <= 0) {
        m_selectSeries = 0;
        m_selectGroup = 0;
        return 0;
    }
    long dataId = 0;
    long groupId = 0;
    database::PortfolioHold hold(m_pool, m_given, kFieldTag);
    if (hold)
        hold.get()->GetFieldName(fieldId, &dataId, &groupId, true, false);
    // This is also reached when the database could not be held, since both ids are still 0 then.
    if (dataId == 0 && groupId == 0) {
        // Deleted meanwhile: picking the first field instead would put a field the user never
        // chose in its place.
        m_selectId = 0;
        // Keeps Reload from turning on the automatic choice, which an id of 0 would otherwise
        // allow in mode 1.
        m_selectNothing = true;
        return 0;
    }
    m_selectSeries = dataId;
    m_selectGroup = groupId;
    return dataId;
}

void SelectionTreeModel::RememberSelection(const SelectionItemData& data, bool keepSelection)
{
    m_selectNothing = false;
    // Only gaps are filled, so what the host asked for wins. If field 120 was set and the caret is
    // on 95, 120 stays.
    if (m_selectGroup == 0)
        m_selectGroup = data.groupId;
    if (m_selectSeries == 0)
        m_selectSeries = data.seriesId;
    // Series and group are remembered even without keepSelection, so the tree opens at the same
    // place while the field is chosen anew.
    if (keepSelection && m_selectId == 0) {
        m_selectId = data.id;
        m_selectKind = data.kind;
        m_selectCategory = data.category;
    }
}

void SelectionTreeModel::SetSelectionToRestore(const SelectionItemData& data)
{
    // Unlike RememberSelection, this replaces everything, so empty data forgets the old selection.
    m_selectNothing = false;
    m_selectGroup = data.groupId;
    m_selectSeries = data.seriesId;
    m_selectId = data.id;
    m_selectKind = data.kind;
    m_selectCategory = data.category;
}

void SelectionTreeModel::Clear()
{
    m_roots.clear();
    // Both point into the roots just destroyed, so they have to be reset together with them.
    m_toSelect = nullptr;
    m_toShow = nullptr;
}

void SelectionTreeModel::Reload()
{
    Clear();
    if (m_flags == 0)
        return;
    // Decided once, before loading: Fields sets m_selectId with its first pick, yet a later field
    // of a lower category must still be able to replace it.
    m_autoSelect = m_mode == 1 && m_selectId == 0 && !m_selectNothing;
    if (m_flags & kSelectFunctions) {
        LoadFunctionLibrary();
        return;
    }
    const bool oneSource = (m_flags & kSelectOneSource) != 0;
    // The hold covers the whole load, including the second read for the root below.
    database::PortfolioHold hold(m_pool, m_given, oneSource ? kSourceTag : kPortfolioTag);
    if (hold) {
        Loader loader(*this, hold.get());
        std::unique_ptr<SelectionNode> root;
        foundation::Guarded([&] {
            // Lists of groups or of the portfolio start at the top group. With a single source, a
            // series takes precedence over a group.
            if (!oneSource)
                root = loader.Group(database::GroupRow::kTopGroupId, nullptr);
            else if (m_sourceSeries > 0)
                root = loader.Series(m_sourceSeries, nullptr, false);
            else
                root = loader.Group(m_sourceGroup, nullptr);
        });
        if (root) {
            // The root is shown expanded, so its children are there from the start.
            root->expand = true;
            // Group may have left the root with a placeholder. As the root is expanded without a
            // click, and OnExpanded is silent while the items are built, the children are read
            // here.
            if (root->placeholder) {
                root->placeholder = false;
                root->children.clear();
                foundation::Guarded([&] {
                    if (root->data.seriesId != 0)
                        loader.FieldsAndExtras(root->data.seriesId, 0, root.get());
                    else
                        loader.GroupChildren(root.get());
                });
            }
            m_roots.push_back(std::move(root));
        }
        if (m_flags & kSelectNoneItem)
            m_roots.push_back(loader.NoneItem());
    } else if (m_flags & kSelectNoneItem) {
        // Made by hand because a Loader needs a database; the "(None)" choice is there even when
        // none can be held.
        SelectionItemData data;
        data.id = kSelectionNoneId;
        m_roots.push_back(MakeNode("(None)", -1, data));
    }
    // Switched off so that folders opened later by LoadChildren do not move the selection.
    m_autoSelect = false;
}

bool SelectionTreeModel::LoadChildren(SelectionNode* node)
{
    if (!node || node->data.loaded || !node->placeholder)
        return false;
    // Cleared before the database is asked, so the same node cannot start a second load.
    node->placeholder = false;
    node->children.clear();
    database::PortfolioHold hold(m_pool, m_given, kChildrenTag);
    if (hold) {
        Loader loader(*this, hold.get());
        // A node with a series id is a series, otherwise a group. The word then decides between
        // reading fields and reading member series and child groups.
        const bool series = node->data.seriesId != 0;
        if (series && (m_flags & (kSelectOneSource | kSelectPortfolio)))
            loader.FieldsAndExtras(node->data.seriesId, 0, node);
        else if (!series && (m_flags & kSelectOneSource))
            loader.FieldsAndExtras(0, node->data.groupId, node);
        else if (!series)
            loader.GroupChildren(node);
    }
    // Set even if the database could not be held. The node then stays without children until the
    // next Reload, and the caller still removes its placeholder item.
    node->data.loaded = true;
    return true;
}

void SelectionTreeModel::LoadFunctionLibrary()
{
    CKDBDatabase* db = m_functions;
    // Only a database taken from the pool here is given back below; one that was set in
    // m_functions stays with its owner.
    const bool acquired = !db && m_pool;
    if (acquired)
        db = m_pool->AcquireFunctionDatabase(kFunctionsTag, kAcquireNoMessageBox);
    // Without a database the tree stays empty, without even the root.
    if (!db)
        return;
    SelectionItemData none;
    auto root = MakeNode("Optimizable Functions", kImageInformation, none);
    root->expand = true;
    // The library's functions of a group (all groups: -1), sorted by their names.
    auto addDefinitions = [&](SelectionNode* folder, long groupId) {
        CMDBFunctionDefsSet defs(db);
        if (groupId >= 0)
            defs.SetFilterTwoIds(CMDBFunctionDefsTable::kType, kFunctionType, CMDBFunctionDefsTable::kFunctionGroupId,
                                 groupId);
        else
            defs.SetFilterId(CMDBFunctionDefsTable::kType, kFunctionType);
        defs.SetSortOrder(CMDBFunctionDefsTable::kNameInSelection);
        defs.Open();
        // Only the low byte counts: flags 0x0120 give 32 and are listed, 0x0141 give 65 and are
        // not.
        for (; !defs.IsEOF(); defs.MoveNext())
            if ((defs.m_flags & kLowByte) < kFunctionFlagsBound) {
                // The id is that of the function definition, which GetSelectedFunctionId returns.
                SelectionItemData data{0, 0, kCategoryVirtual, defs.m_functionDefId, 0, true};
                folder->Add(MakeNode(defs.m_nameInSelection, kImageOwnField, data));
            }
        defs.Close();
    };
    foundation::Guarded([&] {
        auto all = MakeNode("All Functions", kImageFolder, none);
        all->bold = true;
        SelectionNode* allFolder = root->Add(std::move(all));
        // A function is listed here and again under its group, so the same id can occur twice in
        // the tree.
        addDefinitions(allFolder, -1);
        CMDBFunctionGroupsSet groups(db);
        groups.SetFilterId(CMDBFunctionGroupsTable::kType, kFunctionType);
        groups.SetSortOrder(CMDBFunctionGroupsTable::kOrder);
        groups.Open();
        for (; !groups.IsEOF(); groups.MoveNext()) {
            auto folder = MakeNode(groups.m_name, kImageFolder, none);
            folder->bold = true;
            // The folder is filled before it is hung in, so a group without listed functions can
            // simply be dropped.
            addDefinitions(folder.get(), groups.m_functionGroupId);
            if (!folder->children.empty())
                root->Add(std::move(folder));
        }
        groups.Close();
    });
    // Comes after the record sets of the block above have ended, as they work on this database.
    if (acquired)
        m_pool->ReleaseDatabase(kFunctionsTag, db);
    m_roots.push_back(std::move(root));
}

long SelectionTreeModel::ValidId(const SelectionItemData& data) const
{
    // The word decides which id counts. Field 95 of series 7 in group 3 gives 0 in a list of
    // groups and 0 in a list of series, because it is not a series node itself, and 95 in the
    // other lists. Callers take 0 as no valid id.
    if (m_flags & kSelectGroups)
        return data.seriesId == 0 ? data.groupId : 0;
    if (m_flags & kSelectSeries)
        return data.seriesId != 0 && data.id == 0 && data.category < 0 ? data.seriesId : 0;
    return data.id;
}

} // namespace dialogs
