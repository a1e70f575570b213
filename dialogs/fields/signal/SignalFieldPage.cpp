/*
 * Holds what several signal-field pages share: attachment to a sheet and its edit, the visited and
 * active marks, the wizard title and the common checks. Attach comes first, because the title, the
 * button call and the checks all read the pointers it stores. The checks tell the user about a
 * problem themselves and return whether the caller may go on. Those that look up fields by
 * themselves take a short database hold from the trading context, and CheckTradingStyleFields
 * works on the database it is given.
 */
#include "dialogs/fields/signal/SignalFieldPage.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/sheet/PropertySheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "processing/PortfolioHold.h"

#include <algorithm>

namespace dialogs {

namespace {

// A field with either of these values in its [Pending Update Type] column is left out of the group
// check in CheckInputsDefined.
constexpr short kPendingDeletion = 3;
constexpr short kPendingGroupUpdate = 256;
// Built-in field ids are negative and count downwards, so the first is the largest: -5 lies in the
// range, while 0 and -24 do not.
constexpr long kFirstBuiltIn = -1;
constexpr long kLastBuiltIn = -23;

} // namespace

SignalFieldPage::SignalFieldPage(const TradingContext& context, const QString& title, QWidget* parent)
    : PropertyPage(title, parent), m_context(context)
{
}

// The page owns neither pointer, so both must stay valid while it is in use. The title is built
// last because an override of SetWizardTitle may call GetWizardTitlePrefix, which reads the edit.
void SignalFieldPage::Attach(SignalSheetLink* sheet, CFieldEdit* edit, bool wizard)
{
    m_sheet = sheet;
    m_edit = edit;
    m_wizard = wizard;
    if (wizard) {
        SetWizardTitle();
        SetTitle(QString::fromStdString(m_wizardTitle));
    }
}

bool SignalFieldPage::OnSetActive()
{
    m_active = true;
    m_visited = true;
    return true;
}

// Leaving clears only the active mark; the visited mark stays until ResetVisited, so a page can
// tell that it was shown before.
bool SignalFieldPage::OnKillActive()
{
    m_active = false;
    return true;
}

void SignalFieldPage::SetWizardButtons(unsigned buttons)
{
    // Outside a wizard, or without a sheet, the request is dropped, so pages can call this without
    // testing first.
    if (m_wizard && Sheet())
        Sheet()->SetWizardButtons(buttons);
}

std::string SignalFieldPage::GetWizardTitlePrefix() const
{
    std::string label = "Calculate a Value";
    const CFieldOutputEdit* output = m_edit ? m_edit->GetCurrentOutput() : nullptr;
    if (output) {
        // The order of the table is the priority, since the first matching flag ends the search:
        // an output with both the committee and the prediction flag is titled "Create a
        // Committee". With no match, or no output, "Calculate a Value" remains.
        static const std::pair<std::uint32_t, const char*> kLabels[] = {
            {kOriginCommittee, "Create a Committee"},
            {kOriginEntryExit, "Apply an Entry/Exit System"},
            {kOriginOptimalSignal, "Generate an Optimal Signal"},
            {kOriginPrediction, "Predict a Value"},
            {kOriginSignalAnalysis, "Create Signal Analysis Fields"},
            {kOriginQuantiset, "Apply a Quantiset"},
            {kOriginAlert, "Generate an Alert"}};
        for (const auto& [flag, text] : kLabels)
            if (output->m_originFlags & flag) {
                label = text;
                break;
            }
    }
    return label + " for " + (m_edit ? m_edit->GetParentName(true) : std::string()) + ": ";
}

bool SignalFieldPage::CheckOutputCapacity()
{
    if (!m_edit)
        return true;
    // The edit's outputs and the fields already on the data are counted together. With 240 fields,
    // 5 outputs make 245 and pass, while 6 make 246, which is no longer below the limit, and bring
    // up the warning.
    if (static_cast<int>(m_edit->GetOutputs().size()) + m_edit->GetFieldCountOnData() < kFieldLimit)
        return true;
    // A nonzero m_dataID means the edit belongs to a single series; otherwise it belongs to a
    // group, and the advice is worded for several series.
    const std::string text =
        m_edit->GetParentName(true) +
        (m_edit->m_dataID != 0
             ? " contains too many fields\nto add additional outputs.\n\nBefore adding additional outputs,\ndelete any "
               "fields you are no longer\nusing in this data series."
             : " contains one or more data series\nthat have too many fields to add additional outputs.\n\nBefore "
               "adding additional outputs, delete any fields\nyou are no longer using in these data series.");
    Dialogs().Warn(this, "Cannot Add Additional Output", text);
    return false;
}

// Returns whether the caller may go on. A missing edit or an empty id list gives false without a
// message, whereas a database that cannot be held gives true, so the check does not block the user
// then.
bool SignalFieldPage::CheckInputsDefined(const std::vector<long>& ids, bool nameSingle, bool askToContinue)
{
    if (!m_edit || ids.empty())
        return false;
    processing::PortfolioHold db(m_context.pool, m_context.given, "FP:WICDNA");
    if (!db)
        return true;
    // Stays true on each way out of the block except a "No" to the question at its end.
    bool answer = true;
    foundation::GuardedAll([&] {
        // For a single series only ids that are not positive are looked up. Each one that does not
        // resolve gets its own warning, and the result stays true whatever askToContinue says.
        if (m_edit->m_dataID != 0) {
            for (const long id : ids) {
                if (id > 0 || db.get()->ResolveBuiltInFieldId(m_edit->m_dataID, id) != 0)
                    continue;
                const std::string name = CUDBDatabase::GetBuiltInFieldName(id);
                Dialogs().Warn(this, name + " Not Defined",
                               "A " + name + " is not currently defined for the \"" +
                                   db.get()->GetSeriesOrGroupName(m_edit->m_dataID, 0, true, false) +
                                   "\" data series.\n\nThis field will not calculate correctly until this field is "
                                   "specified.");
            }
            return;
        }
        // For a group, each input is turned into a name and that name is searched on every series,
        // because the series hold fields of their own with different ids.
        CIDList series;
        db.get()->GetGroupSeriesIds(m_edit->m_groupID, series, true);
        CIDList missingInputs, missingSeries;
        for (const long id : ids) {
            std::string name;
            if (id <= kFirstBuiltIn && id >= kLastBuiltIn) {
                name = "<" + CUDBDatabase::GetBuiltInFieldName(id) + ">";
            } else if (id > 0) {
                CDaoRecordset set(db.get());
                set.m_filter = "[Field ID] = ?";
                set.m_filterParams = {foundation::DbValue(static_cast<std::int32_t>(id))};
                // The columns are read by position below, so their order here must stay name, data
                // id, group id, pending type.
                set.Open(kScan, "SELECT [Name], [Data ID], [Group ID], [Pending Update Type] FROM [Fields]");
                if (set.IsEOF())
                    continue;
                const long dataId = static_cast<long>(set.GetFieldVariantByIndex(1).AsDouble());
                const long groupId = static_cast<long>(set.GetFieldVariantByIndex(2).AsDouble());
                const auto pending = static_cast<short>(set.GetFieldVariantByIndex(3).AsDouble());
                // Only a field defined on this same group is checked by name. A field of one
                // series, of another group, or with a pending mark is passed over without a
                // message.
                if (pending == kPendingDeletion || (dataId == 0 && pending == kPendingGroupUpdate) || dataId != 0 ||
                    groupId != m_edit->m_groupID)
                    continue;
                name = set.GetFieldVariantByIndex(0).AsText();
            } else {
                // Reached by 0 and by ids below the last built-in one, which have no name to
                // search for.
                continue;
            }
            for (const long seriesId : series) {
                if (db.get()->FindSeriesFieldId(seriesId, name, true) != 0)
                    continue;
                // Both lists hold an entry once: two inputs missing on the same three series give
                // two inputs and three series, not six of each.
                if (std::find(missingSeries.begin(), missingSeries.end(), seriesId) == missingSeries.end())
                    missingSeries.push_back(seriesId);
                if (std::find(missingInputs.begin(), missingInputs.end(), id) == missingInputs.end())
                    missingInputs.push_back(id);
            }
        }
        if (missingInputs.empty() || missingSeries.empty())
            return;
        std::string text = "The ";
        // With nameSingle, only the first missing input is named, even when several are missing.
        if (nameSingle || missingInputs.size() == 1)
            text += db.get()->GetQualifiedFieldName(missingInputs.front(), false, true) +
                    " field is not defined for all of the data series in this group.";
        else
            text += "following fields are not defined for all of the data series in this group:" +
                    db.get()->DescribeFieldList(missingInputs, true, false);
        text += "\n\nThis definition will not be applied to the following data series until\nall of the required "
                "fields are created:" +
                db.get()->DescribeSeriesList(missingSeries, true) +
                "\n\nNote: If you have just created these fields, they may take a moment to become available.";
        // Only this question can turn the answer to false; without askToContinue the user is just
        // informed.
        if (askToContinue)
            answer = Dialogs().AskYesNo(this, "Input Not Available For All Data",
                                        text + "\n\nContinue saving this field?", DialogServices::Icon::Warning);
        else
            Dialogs().Tell(this, "Input Not Available For All Data", text);
    });
    return answer;
}

bool SignalFieldPage::CheckTradingStyleFields(CUDBDatabase& database, const CUDBTradingStyleData& style)
{
    if (!m_edit || database.TradingFieldsResolve(style, m_edit->m_dataID, m_edit->m_groupID))
        return true;
    Dialogs().Ask(this, "Trading Style Not Available",
                  std::string("The fields required for the selected trading style\nare not available for this ") +
                      (m_edit->m_dataID != 0 ? "data series" : "group") +
                      ".\n\nPlease use a different trading style for processing this field.",
                  DialogServices::Icon::Error, DialogServices::Buttons::Ok);
    return false;
}

std::string SignalFieldPage::GetFieldInfo(long fieldId, CUDBFieldTypeInfo& info)
{
    processing::PortfolioHold db(m_context.pool, m_context.given, "FP:FIFFID");
    if (!db)
        return {};
    // An empty string is also the result when no database is at hand, so callers should test the
    // name before they use info.
    return foundation::GuardedAllOr<std::string>({}, [&] { return db.get()->GetFieldNameAndTypeInfo(fieldId, info); });
}

} // namespace dialogs
