// Deletion of fields the user selected: works out what the deletion takes with it (related outputs,
// group definitions, fields that lose their inputs, inputs nobody needs any more), explains it in
// questions, refuses what cannot go safely, and only then deletes.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/MessageService.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/UserQuestions.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSavepoint.h"
#include "foundation/text/StringHelpers.h"

using foundation::App;
using foundation::TaskHandle;
using foundation::UserQuestions;
using Answer = UserQuestions::Answer;
using Buttons = UserQuestions::Buttons;
using Icon = UserQuestions::Icon;

namespace {

constexpr const char* kUpdateName = "RDF";
constexpr int kTopSteps = 4;
// Dependants that lose their input: rows requiring the field as an input of any type.
constexpr long kInputReference = 0x100;
// Users of a field's outputs that keep a deletion from going ahead.
constexpr long kUserReference = 0x11;
constexpr long kAnyDependencyType = 0xF;
constexpr const char* kPassTaskName = "Selected Fields";
// The one write scope of the deletion itself.
constexpr const char* kDeleteScope = "delete_fields";

// The row of a selected definition as the questions need it.
struct SelectedRow {
    bool found = false; // present and not pending deletion
    long dataId = 0;
    long groupId = 0;
    std::string name;
    std::uint32_t origin = 0;
    long definitionFieldId = 0;
};

// The kind word of a field in the questions, with its article.
struct KindWord {
    // The article carries its own trailing blank, so article and word can be joined directly, as
    // in "an optimal signal".
    std::string word;
    std::string article;
};

// The first matching bit wins: a field with both the prediction and the committee bit is called a
// prediction. Anything without one of the three bits is a calculation.
KindWord kindOf(std::uint32_t origin)
{
    if (origin & kOriginPrediction)
        return {"prediction", "a "};
    if (origin & kOriginOptimalSignal)
        return {"optimal signal", "an "};
    if (origin & kOriginCommittee)
        return {"committee", "a "};
    return {"calculation", "a "};
}

// Progress of one pass: a child task of the top task with one step per entry; an empty pass
// advances the top task instead.
class Pass {
public:
    Pass(TaskHandle top, int kind, std::size_t entries)
        : m_top(top), m_task(entries > 0 ? App().AddTask(top, kind, kPassTaskName, static_cast<int>(entries)) : 0)
    {
    }
    // With entries the child task shows the progress. An empty pass has no child task, so the top
    // task is moved on here.
    ~Pass()
    {
        if (!m_task)
            App().AdvanceTaskProgress(m_top, 1);
    }
    // A copy would run the destructor a second time and advance the top task twice.
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;

    // The stop is asked of the pass's own task, or of the top task if the pass is empty.
    bool Stopped() const { return App().ShouldTaskStop(m_task.Handle() ? m_task.Handle() : m_top, false); }
    void Step() const
    {
        if (m_task)
            App().AdvanceTaskProgress(m_task, 1);
    }

private:
    TaskHandle m_top;
    foundation::TaskScope m_task; // none for an empty pass
};

} // namespace

// Holds the update scope and the top task around the whole run. The inner block ends both before
// the outcome is returned.
foundation::WriteOutcome CUDBDatabase::DeleteFieldsWithConfirmation(const CIDList& selected, bool confirmAll,
                                                                    UserQuestions* window)
{
    foundation::WriteOutcome outcome;
    {
        const foundation::UpdateScope update(kUpdateName);
        const foundation::TaskScope top(
            App().AddTask(0, kTaskFieldDependencies, "Selected Fields For Deletion", kTopSteps));
        outcome = deleteSelectedFields(selected, confirmAll, window, top);
    }
    return outcome;
}

// Steps 1 to 8 gather, refuse and ask; DeleteField is first called in step 9. A return before that
// therefore deletes nothing and gives an empty outcome without a refusal reason. A refusal in step
// 4 ends the whole run, including the fields that had passed before it.
foundation::WriteOutcome CUDBDatabase::deleteSelectedFields(const CIDList& selected, bool confirmAll,
                                                            UserQuestions* window, TaskHandle top)
{
    auto& app = App();
    // A stop asked for by an answer; the task display's own stop is asked of each pass's task.
    bool stopped = false;
    // Without a window the fallback answers, and each fallback given below is the one that goes
    // ahead. The refusals set stopped whatever the answer is, so they hold without a window too.
    auto ask = [&](const std::string& title, const std::string& text, Icon icon, Buttons buttons, Answer fallback) {
        return window ? window->Ask(title, text, icon, buttons) : fallback;
    };

    // Definitions are what the questions go through. The toDelete list serves the checks in steps
    // 1 to 3 and is not what gets deleted: step 9 works from confirmed, the dependants and the
    // spare inputs. The protectedIds are ignored as users, and touchedSeries are the series
    // flagged at the end.
    CIDList definitions, toDelete, dependants, protectedIds, confirmed, toConfirm, touchedSeries;

    // 1. The selection: each field by its primary output, the instances of group-level fields,
    // the fields that take them as inputs and the series they belong to.
    {
        Pass pass(top, kTaskDeletionCheck, selected.size());
        for (long id : selected) {
            if (pass.Stopped())
                break;
            long field = id;
            // Outputs of one calculation are handled once. If 41 and 42 are selected and both have
            // primary output 40, definitions gets 40 a single time. If the primary no longer
            // exists, the selected field stands for itself.
            const long primary = GetDefinitionFieldId(id, true, false);
            if (primary > 0 && FieldExists(primary, true))
                field = primary;
            if (AddUniqueId(definitions, field)) {
                AddUniqueId(toDelete, field);
                long dataId = 0;
                long groupId = 0;
                GetFieldName(field, &dataId, &groupId, true, true);
                // A field with a group and no series is a group-level field; its copies in the
                // series go with it.
                if (dataId == 0 && groupId != 0) {
                    CIDList instances;
                    GetGroupFieldInstances(field, instances, true);
                    for (long instance : instances)
                        AddUniqueId(toDelete, instance);
                }
                // Collected for the field itself, before it is known which of these dependants are
                // going anyway.
                CollectDependentFields(field, dependants, kInputReference, kAnyDependencyType);
                if (dataId != 0)
                    AddUniqueId(touchedSeries, dataId);
            }
            pass.Step();
        }
        // Asked once more after the loop, while the pass's task still exists, so that a stop
        // during the last entry counts.
        stopped = pass.Stopped();
    }
    if (stopped)
        return {};

    // 2. Dependants that go anyway (their definition is being deleted) are no loss.
    {
        Pass pass(top, kTaskDeletionCheck, dependants.size());
        CIDList kept;
        for (long dependant : dependants) {
            if (pass.Stopped())
                break;
            // The toDelete list holds primary outputs, so a dependant is compared by its own
            // primary. If 52 belongs to 50 and 50 is being deleted, 52 is dropped from the list of
            // losses.
            const long primary = GetDefinitionFieldId(dependant, true, false);
            if (!ContainsId(toDelete, primary > 0 ? primary : dependant))
                kept.push_back(dependant);
            pass.Step();
        }
        stopped = pass.Stopped();
        // After a stop this list is incomplete, but the return below keeps it from being used.
        dependants = std::move(kept);
    }
    if (stopped)
        return {};

    // 3. What goes together may use each other: the linked outputs and their definitions are left
    // out of the "in use" checks.
    {
        Pass pass(top, kTaskDeletionCheck, toDelete.size());
        for (long field : toDelete) {
            if (pass.Stopped())
                break;
            CIDList linked;
            (void)GetLinkedFieldIds(field, linked);
            // No linked outputs means the field stands alone, and it is protected by itself.
            if (linked.empty())
                linked.push_back(field);
            for (long member : linked) {
                AddUniqueId(protectedIds, member);
                // Adds the definitions of each member, so that two fields deleted together do not
                // block each other in steps 4 and 5.
                CollectDefinitionFieldIds(member, protectedIds, true);
            }
            pass.Step();
        }
        stopped = pass.Stopped();
    }
    if (stopped)
        return {};

    // 4. One selected definition at a time: the refusals and the individual questions.
    bool askedIndividually = false;
    // Set once any selected field has related outputs; the wording of the question in step 6
    // depends on it.
    bool relatedOutputs = false;
    {
        Pass pass(top, kTaskFieldDependencies, definitions.size());
        for (long field : definitions) {
            if (pass.Stopped()) {
                stopped = true;
                break;
            }
            // Counted before the checks, because the body leaves by continue or break in several
            // places.
            pass.Step();
            SelectedRow row;
            // An early return leaves found false, which stands for a row that is missing or
            // already pending deletion.
            foundation::Guarded([&] {
                CUDBFieldsSet set(this);
                set.SetFilterId(CUDBFieldsTable::kFieldID, field);
                set.Open(kFirstRowReadOnly);
                if (set.IsEOF() || set.m_pendingUpdateType == kPendingDelete)
                    return;
                row = {true,
                       set.m_dataID,
                       set.m_groupID,
                       set.m_name,
                       static_cast<std::uint32_t>(set.m_originFlags),
                       set.m_definitionFieldID};
            });
            // There is nothing to check without a row, so the field goes straight to the common
            // question of step 6.
            if (!row.found) {
                toConfirm.push_back(field);
                continue;
            }
            CIDList linked;
            (void)GetLinkedFieldIds(field, linked);
            const bool plural = linked.size() > 1;
            relatedOutputs = relatedOutputs || plural;
            const std::string phrase =
                "The " + foundation::QuoteText(row.name) + " field" + (plural ? " and its related output fields" : "");
            const KindWord kind = kindOf(row.origin);
            const bool groupLevel = row.dataId == 0 && row.groupId != 0;

            // Here the field stands for several fields of the same name in the series below. The
            // answer is not looked at: the run ends after the message.
            if (linked.empty() && groupLevel && GroupHasFieldInstance(row.groupId, row.name)) {
                ask("Delete Field",
                    phrase + " is a placeholder for\nmultiple underlying " + kind.word +
                        "s and cannot be deleted safely.\n\nPlease delete the individual " + kind.word +
                        "s as desired.",
                    Icon::Warning, Buttons::OkCancel, Answer::Ok);
                stopped = true;
                break;
            }

            if (row.origin & kOriginBit1000000) {
                bool held = false;
                if (row.dataId != 0) {
                    // A series field is held if its own series has the service flag, a group field
                    // if any series gathered for its group has it.
                    held = (GetSeriesFlags(row.dataId) & CUDBDataSet::kFlagServiceSeries) != 0;
                } else if (row.groupId != 0) {
                    CIDList series;
                    GetGroupSeriesIds(row.groupId, series, true);
                    for (long dataId : series)
                        held = held || (GetSeriesFlags(dataId) & CUDBDataSet::kFlagServiceSeries) != 0;
                }
                if (held) {
                    ask("Delete Field", phrase + " cannot be deleted since it is being used by the Solution Service.",
                        Icon::Warning, Buttons::OkCancel, Answer::Ok);
                    stopped = true;
                    break;
                }
            }

            // The field that is really deleted. It changes to the group's definition if the
            // selected field is one series' share of a group calculation.
            long target = field;
            bool individually = false;
            // These fields have neither raw data nor inputs of their own, so they depend on a
            // definition stored elsewhere. The others keep the field as target and wait for the
            // question in step 6.
            if (!(row.origin & (kOriginRawData | kOriginHasInputs))) {
                CUDBFieldTypeInfo definitionInfo;
                long definitionData = 0;
                long definitionGroup = 0;
                if (row.definitionFieldId > 0)
                    GetFieldNameAndTypeInfo(row.definitionFieldId, definitionInfo, &definitionData, &definitionGroup,
                                            true, false);
                // The definition belongs to a group, so deleting it reaches every series of that
                // group. The user has to agree to that, and any answer but Yes ends the whole run.
                if (row.definitionFieldId > 0 && (definitionInfo.originFlags & kOriginHasInputs) &&
                    definitionData == 0 && definitionGroup != 0) {
                    const std::string group =
                        foundation::QuoteText(GetSeriesOrGroupName(0, definitionGroup, false, false));
                    const Answer answer =
                        ask("Delete Group Field",
                            phrase + (plural ? " are" : " is") + " part of " + kind.article + kind.word + " for" +
                                "\nall of the data series in the group " + group + ".\n\nDelete this " + kind.word +
                                " for all data series in " + group + "?",
                            Icon::Warning, Buttons::YesNoCancel, Answer::Yes);
                    if (answer != Answer::Yes) {
                        stopped = true;
                        break;
                    }
                    // From here the group's definition takes the place of the selected field, also
                    // in the check for users below.
                    target = row.definitionFieldId;
                } else {
                    CIDList found;
                    CollectDefinitionFieldIds(field, found, true);
                    // No definition can be found although this kind of field needs one, so the
                    // user is warned before going on.
                    if (found.empty()) {
                        const Answer answer = ask("Delete Field With Error",
                                                  phrase + "\nappear" + (plural ? "" : "s") +
                                                      " to have a potential problem with how it is stored.\n\n" +
                                                      "Before deleting this field, it is recommended\n" +
                                                      "that you make a backup copy of your Work directory.\n\n" +
                                                      "Continue with the deletion of this field?",
                                                  Icon::Warning, Buttons::YesNoCancel, Answer::Yes);
                        if (answer != Answer::Yes) {
                            stopped = true;
                            break;
                        }
                    }
                }
                // Sends the target to the confirmed list, so step 6 does not ask about it again.
                individually = true;
            }

            CIDList users;
            // Asks who uses the outputs of the target, leaving out everything that goes in the
            // same run.
            CollectDependentsOfOutputs(target, users, kUserReference, kAnyDependencyType, &protectedIds);
            bool blocking = false;
            for (long user : users) {
                CUDBFieldTypeInfo info;
                GetFieldNameAndTypeInfo(user, info, nullptr, nullptr, true, true);
                // Users with the fixed origin bit do not keep the field from being deleted; one
                // user without it is enough to refuse.
                blocking = blocking || !(info.originFlags & kOriginFixed);
            }
            if (blocking) {
                // Shown only if there is a window; the refusal itself does not depend on it.
                if (window)
                    window->Ask("Delete Field",
                                phrase + "\ncannot currently be deleted since " + (plural ? "they are" : "it is") +
                                    " used as an input to" + DescribeFieldList(users, true, true),
                                Icon::Warning, Buttons::Ok);
                stopped = true;
                break;
            }

            // Several selected fields can lead to one target. If 71 and 72 both follow group
            // definition 30, then 30 is entered once.
            AddUniqueId(individually ? confirmed : toConfirm, target);
            askedIndividually = askedIndividually || individually;
        }
    }
    if (stopped)
        return {};

    // 5. Fields that lose their inputs go too, unless something else still uses them.
    if (!dependants.empty()) {
        const Answer answer =
            ask("Data-Level Fields Will Be Lost",
                std::string("Deleting the selected fields will cause following field") +
                    (dependants.size() > 1 ? "s" : "") + " to be removed\n" +
                    "since the deleted fields are required as inputs:" + DescribeFieldList(dependants, true, false) +
                    "\n\nContinue with delete?",
                Icon::Warning, Buttons::OkCancel, Answer::Ok);
        if (answer != Answer::Ok)
            return {};
        // All dependants are looked at before giving up, so the user sees each conflict in one
        // run.
        bool inUse = false;
        for (long dependant : dependants) {
            CIDList users;
            // Stricter than step 4: any user outside the protected fields blocks, whatever its
            // origin bits are.
            CollectDependentsOfOutputs(dependant, users, kUserReference, kAnyDependencyType, &protectedIds);
            if (users.empty())
                continue;
            inUse = true;
            if (window)
                window->Ask("Data-Level Fields In Use",
                            "The " + foundation::QuoteText(GetQualifiedFieldName(dependant, true, true)) +
                                " field cannot currently\n" + "be deleted since it is used as an input to" +
                                DescribeFieldList(users, true, true) + "\n\nThe delete will be cancelled.",
                            Icon::Warning, Buttons::Ok);
        }
        if (inUse)
            return {};
    }

    // 6. The fields nobody was asked about individually.
    if (!toConfirm.empty()) {
        // One field is named. Several are called "selected fields", or "remaining selected fields"
        // if others were already dealt with in step 4.
        std::string what;
        if (toConfirm.size() == 1)
            what = foundation::QuoteText(GetFieldName(toConfirm.front(), nullptr, nullptr, true, true)) + " field";
        else
            what = std::string(askedIndividually ? "remaining " : "") + "selected fields";
        if (relatedOutputs)
            what += std::string(" and ") + (toConfirm.size() == 1 ? "its" : "their") + " related output fields";
        const Answer answer = ask("Delete Field", "Are you sure that you want to delete the " + what + "?",
                                  Icon::Warning, Buttons::YesNoCancel, Answer::Yes);
        // Cancel ends the run, while No drops only these fields and goes on with those confirmed
        // in step 4.
        if (answer == Answer::Cancel)
            return {};
        if (answer == Answer::Yes)
            for (long field : toConfirm)
                AddUniqueId(confirmed, field);
    }
    // Reached with an empty list if the user said No and step 4 confirmed nothing.
    if (confirmed.empty())
        return {};

    // 7. Inputs that only the deleted fields used.
    CIDList spareInputs;
    {
        if (window)
            window->SetBusy(true);
        // The dependants are counted as going too, because an input that only they used is needed
        // by nothing afterwards.
        CIDList going = confirmed;
        for (long dependant : dependants)
            AddUniqueId(going, dependant);
        CollectStrandedInputFields(going, spareInputs, {});
        if (window)
            window->SetBusy(false);
    }
    // Without a window the list stays as it is, and the unused inputs are deleted along with the
    // rest.
    if (!spareInputs.empty() && window) {
        const Answer answer = window->Ask("Delete Unused Inputs",
                                          std::string("The following fields were used as inputs to the deleted field") +
                                              (dependants.size() + confirmed.size() > 1 ? "s" : "") + ":\n" +
                                              DescribeFieldList(spareInputs, true, false) +
                                              "\n\nThese fields are not needed for any other calculations." +
                                              "\n\nWould you like to delete these fields, as well?",
                                          Icon::Information, Buttons::YesNoCancel);
        // Cancel ends the whole run. No keeps the unused inputs and still deletes the confirmed
        // fields and their dependants.
        if (answer == Answer::Cancel)
            return {};
        if (answer == Answer::No)
            spareInputs.clear();
    }

    // 8. Every field of a series or group at once is worth one more question.
    if (confirmAll && window) {
        // The first confirmed field decides the wording: a series id of 0 means a group-level
        // field, so the question speaks of the group's series.
        long dataId = 0;
        GetFieldName(confirmed.front(), &dataId, nullptr, true, true);
        if (window->Ask("Confirm Delete ALL",
                        std::string("Are you certain that you want to delete ALL of the fields\n") +
                            (dataId != 0 ? "in this data series?" : "for all of the data series in this group?"),
                        Icon::Warning, Buttons::YesNo) != Answer::Yes)
            return {};
    }

    // 9. The deletion itself, which cannot be cancelled once it has started.
    CIDList finalList;
    // Each entry is widened to its linked outputs, so an id may come up more than once. With 40
    // and 41 linked and both listed, the result is 40, 41, 40, 41, and the existence check below
    // passes over what is already gone.
    for (const CIDList* list : {&confirmed, &dependants, &spareInputs})
        for (long field : *list) {
            CIDList linked;
            (void)GetLinkedFieldIds(field, linked);
            if (linked.empty())
                linked.push_back(field);
            finalList.insert(finalList.end(), linked.begin(), linked.end());
        }
    // Every field of the list goes, or none does: a refused scope (another program's hold past the
    // patience) deletes nothing, and the user is told so once.
    int deletedCount = 0;
    // Stays empty unless the database refuses the write; it also decides below which outcome is
    // returned.
    std::string refusal;
    {
        const foundation::TaskManagerSuspension suspension;
        foundation::TaskScope task(app.AddTask(top, kTaskDeleting, kPassTaskName, static_cast<int>(finalList.size())));
        // Switched off before the first field goes, since a stop halfway is not offered.
        app.DisableTaskCancel(task);
        try {
            CDaoSavepoint whole(*this, kDeleteScope);
            for (long field : finalList) {
                // An earlier entry may have taken this one with it.
                if (FieldExists(field, true)) {
                    DeleteField(field, true, task);
                    ++deletedCount;
                }
                // Advanced for skipped entries as well, because the step total is the length of
                // the list, repeats included.
                app.AdvanceTaskProgress(task, 1);
            }
            // Reached only if every DeleteField has returned. An exception leaves the block with
            // the savepoint unfinished.
            whole.Finish(true);
        } catch (const CDaoException& e) {
            // Only an exception that gives a refusal reason is handled here; any other database
            // error goes on to the caller.
            refusal = foundation::WriteRefusalReason(e);
            if (refusal.empty())
                throw;
            task.Fail();
            // The savepoint has already been left without finishing, so the fields counted so far
            // are still there and must not count as deleted.
            deletedCount = 0;
        }
    }
    if (!refusal.empty()) {
        // The name can still be read at this point because the field was not deleted.
        const std::string what =
            finalList.size() == 1
                ? "The " + foundation::QuoteText(GetFieldName(finalList.front(), nullptr, nullptr, true, true)) +
                      " field"
                : std::string("The selected fields");
        app.AddMessage(foundation::kSourceDelete, what + " could not be deleted: " + refusal + ". Nothing was deleted.",
                       foundation::kMessageWarning);
        return {false, refusal};
    }
    // Flags the series that selected series-level fields belong to. A selected group-level field
    // adds no series to this list.
    if (deletedCount > 0)
        for (long dataId : touchedSeries)
            FlagSeriesForGroupUpdate(dataId);
    // False with an empty reason means that nothing was left to delete, not that the write was
    // refused.
    return {deletedCount > 0, {}};
}
