#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDatabaseManager;
class CKDBDatabase;
class CUDBDatabase;

namespace dialogs {

// What a selection tree lists (the content word its host sets).
enum SelectionTreeContentFlags : std::uint32_t {
    kSelectGroups = 0x1,               // groups only; the selection is a group id
    kSelectSeries = 0x2,               // groups and series; the selection is a series id
    kSelectOneSource = 0x4,            // the source series or group with its fields
    kSelectPortfolio = 0x8,            // the whole portfolio with fields (no group placeholders)
    kSelectFunctions = 0x10,           // the function library
    kSelectOutputs = 0x100,            // each field's outputs as leaves
    kSelectViews = 0x200,              // saved views of each series
    kSelectCharts = 0x400,             // composite charts of each series
    kSelectVirtual = 0x800,            // virtual fields, in diagnostic mode only
    kSelectCommonDisplay = 0x10000,    // a group's common display fields
    kSelectSignals = 0x20000,          // the designated signals under "Signals"
    kSelectResolvedBuiltIns = 0x40000, // built-in columns only when the series resolves them
    kSelectNoneItem = 0x80000,         // a "(None)" item at the top
    kSelectOptimized = 0x1000000,      // only fields with optimisation ranges
    kSelectSignalFields = 0x2000000,   // only signal fields
    kSelectViewsOnly = 0x4000000,      // only saved views
    kSelectAnalyses = 0x8000000,       // only signal analysis fields
    kSelectStatus = 0x10000000,        // names carry " <updating>" and " <pending>"
};

// The id of the "(None)" item.
inline constexpr long kSelectionNoneId = 0x7FFFFFFF;
// Item kinds beside the output indexes 0-6: composite charts 7-10, the "create an analysis" item, views.
inline constexpr long kSelectionFirstChart = 7;
inline constexpr long kSelectionCreateAnalysis = -1;
inline constexpr long kSelectionViewKind = -2;
// Category folders (the index is the category; 0 is none).
enum SelectionCategory : int {
    kCategoryNone = -1,
    kCategoryCharts = 1,
    kCategoryRawData = 2,
    kCategoryAlerts = 3,
    kCategoryCalculations = 4,
    kCategoryPredictions = 5,
    kCategorySignals = 6,
    kCategoryAnalyses = 7,
    kCategoryViews = 8,
    kCategoryVirtual = 9,
};
inline constexpr int kCategoryCount = 10;

// What an item stands for.
struct SelectionItemData {
    long groupId = 0;
    long seriesId = 0;
    int category = kCategoryNone;
    long id = 0;   // field id, negated view id, built-in pseudo id, function id, or kSelectionNoneId
    long kind = 0; // output index, chart kind, or one of the kinds above
    bool loaded = false;
    // Containers hold other items; everything else is a leaf.
    bool IsContainer() const { return id == 0 && kind < kSelectionFirstChart; }
};

// One item of the tree.
struct SelectionNode {
    std::string text;
    int image = -1; // index into the tree's images; -1 none
    bool bold = false;
    bool expand = false;      // the load wants it expanded
    bool placeholder = false; // "<not loaded>": the children load on expansion
    SelectionItemData data;
    SelectionNode* parent = nullptr;
    std::vector<std::unique_ptr<SelectionNode>> children;

    SelectionNode* Add(std::unique_ptr<SelectionNode> child, int at = -1);
};

// The content of a selection tree, apart from the widget: what a content word lists for a source,
// loaded from the portfolio on demand (a group's or series' children when it is expanded), which
// item a reload selects, and which ids a selection stands for.
class SelectionTreeModel {
public:
    // The portfolio comes from the pool (each load acquires and releases it) or is given.
    SelectionTreeModel(CDatabaseManager* pool, CUDBDatabase* given);

    void SetSource(long seriesId, long groupId);
    long SourceSeriesId() const { return m_sourceSeries; }
    long SourceGroupId() const { return m_sourceGroup; }
    // Stores the word and fixes the default-selection mode on the first non-zero one. False
    // forgets the field, kind and category to select.
    void SetContentFlags(std::uint32_t flags, bool keepSelection);
    std::uint32_t ContentFlags() const { return m_flags; }
    int DefaultMode() const { return m_mode; }
    // The field to select; returns its series (0 when unknown). Id 0 or below clears the source of
    // the selection. A field that is gone (deleted meanwhile) selects nothing, and no other field is
    // picked in its place, until a selection is made.
    long SetSelectedFieldId(long fieldId);
    // The field asked for was gone: nothing is selected by a reload until the user selects.
    bool SelectsNothing() const { return m_selectNothing; }
    // Fields never listed.
    std::vector<long>& Exclusions() { return m_exclusions; }
    // The function database of the function library word (borrowed; without one it comes from
    // the pool).
    void SetFunctionDatabase(CKDBDatabase* functions) { m_functions = functions; }
    // The program runs in its diagnostic mode (virtual fields may be listed).
    void SetDiagnosticMode(bool on) { m_diagnostic = on; }

    // The selection a reload restores (taken from the caret item by the widget).
    void RememberSelection(const SelectionItemData& data, bool keepSelection);
    void RememberFirstVisible(long id) { m_firstVisibleId = id; }
    // Replaces the selection to restore (an empty one clears it).
    void SetSelectionToRestore(const SelectionItemData& data);

    // Clears and loads the top level for the word.
    void Reload();
    // Loads a node's children when they wait behind "<not loaded>"; true when it loaded.
    bool LoadChildren(SelectionNode* node);

    const std::vector<std::unique_ptr<SelectionNode>>& Roots() const { return m_roots; }
    // The item the load chose to select, and the one to keep in view; null when none.
    SelectionNode* ItemToSelect() const { return m_toSelect; }
    SelectionNode* ItemToShow() const { return m_toShow; }
    // A folder's remembered state per category.
    bool& CategoryExpanded(int category) { return m_categoryExpanded[static_cast<size_t>(category)]; }

    // The id an item carries for the word: group id with 0x1, series id with 0x2, else the id.
    long ValidId(const SelectionItemData& data) const;
    bool HasValidId(const SelectionItemData& data) const { return m_flags != 0 && ValidId(data) != 0; }

private:
    class Loader;

    std::unique_ptr<SelectionNode> MakeNode(const std::string& text, int image, const SelectionItemData& data) const;
    void Clear();
    void LoadFunctionLibrary();

    CDatabaseManager* m_pool;
    CUDBDatabase* m_given;
    CKDBDatabase* m_functions = nullptr;
    std::uint32_t m_flags = 0;
    int m_mode = -1;
    long m_sourceSeries = 0;
    long m_sourceGroup = 0;
    bool m_diagnostic = false;
    std::vector<long> m_exclusions;
    // The selection to restore.
    long m_selectGroup = 0;
    long m_selectSeries = 0;
    long m_selectId = 0;
    long m_selectKind = 0;
    int m_selectCategory = kCategoryNone;
    long m_firstVisibleId = 0;
    bool m_categoryExpanded[kCategoryCount] = {};
    bool m_sortViewsDescending = true;
    bool m_selectNothing = false;
    bool m_autoSelect = false; // mode 1 without a field to select: the load picks the first field
    std::vector<std::unique_ptr<SelectionNode>> m_roots;
    SelectionNode* m_toSelect = nullptr;
    SelectionNode* m_toShow = nullptr;
};

} // namespace dialogs
