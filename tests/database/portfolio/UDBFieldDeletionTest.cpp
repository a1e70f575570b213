// Deleting the fields a user selected: what goes along, what is refused, and that nothing is
// deleted before every question has been answered.

#include "UDBMarkingTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "foundation/UserQuestions.h"
#include "support/PortfolioBuilder.h"

using namespace markingtest;
using foundation::ScriptedQuestions;
using Answer = foundation::UserQuestions::Answer;

namespace {

// Needed to write the origin flags of a calculation back together with kOriginFixed, since that
// update replaces the whole value.
constexpr std::uint32_t kCalculation = kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput;
constexpr std::uint32_t kPredictionDefinition = kOriginPrediction | kOriginHasInputs | kOriginPrimaryOutput;
constexpr short kInputType = 1;
constexpr short kPlainReference = 1;
constexpr short kInstanceReference = 0x100; // an instance of a group definition reading a series field

// Tests build fields and dependencies, line up the answers in m_questions and call Run. They then
// check three things: what was asked, in which order, and which fields are left.
class FieldDeletion : public MarkingFixture {
protected:
    void SetUp() override
    {
        MarkingFixture::SetUp();
        m_data = AddSeries("AAA");
    }
    long AddGroup(const std::string& name) { return testsupport::PortfolioBuilder(m_db).AddGroup(name, 1); }
    // The membership row is inserted directly, so a test can put a series in a group without
    // running the portfolio's own group handling.
    void AddMember(long dataId, long groupId)
    {
        Insert("Data Groups", {{"Data ID", DbValue(dataId)}, {"Group ID", DbValue(groupId)}});
    }
    // An instance in the series of the group definition.
    long AddInstance(long dataId, const std::string& name, long definition)
    {
        // The field starts as an ordinary series field and becomes an instance only when the
        // update below stores the id of its group definition.
        const long id = AddField(dataId, 0, name, kOriginFunction | kOriginPrimaryOutput);
        Exec("UPDATE [Fields] SET [Definition Field ID] = ? WHERE [Field ID] = ?", {DbValue(definition), DbValue(id)});
        return id;
    }
    bool Deleted(long fieldId) { return !m_db.FieldExists(fieldId, true); }
    // Without a window a null pointer is passed instead of the questions, so nothing can be asked
    // and scripted answers have no effect. Only the done part of the result is returned.
    bool Run(const CIDList& selected, bool withWindow = true, bool confirmAll = false)
    {
        return m_db.DeleteFieldsWithConfirmation(selected, confirmAll, withWindow ? &m_questions : nullptr).done;
    }
    // The text is empty when nothing has been asked, which avoids calling back() on an empty list.
    std::string LastText() const { return m_questions.Asked().empty() ? "" : m_questions.Asked().back().text; }

    long m_data = 0;
    ScriptedQuestions m_questions;
};

TEST_F(FieldDeletion, AnOutputStandsForItsWholeDefinitionAndIsAskedAboutOnce)
{
    const long definition = AddField(m_data, 0, "Forecast", kPredictionDefinition);
    // The second output is linked to the first by passing the first one's id as its definition.
    const long second = AddField(m_data, 0, "Forecast Low", kOriginPrediction, 30, 0, definition, 1);
    m_questions.Script({Answer::Yes});

    // The output is named before its definition, yet the question speaks of "Forecast". One
    // scripted Yes covers both, since they are reduced to a single definition.
    EXPECT_TRUE(Run({second, definition}));
    EXPECT_EQ(m_questions.AskedTitles(), (std::vector<std::string>{"Delete Field"}));
    EXPECT_EQ(LastText(), "Are you sure that you want to delete the \"Forecast\" field and its related output fields?");
    EXPECT_TRUE(Deleted(definition));
    EXPECT_TRUE(Deleted(second));
    // Stops the test here if no update was recorded, because front() and back() need a non-empty
    // list.
    ASSERT_FALSE(m_services.m_updates.empty());
    EXPECT_EQ(m_services.m_updates.front(), "+RDF");
    EXPECT_EQ(m_services.m_updates.back(), "-RDF") << "the deletions run inside the update";
}

TEST_F(FieldDeletion, AnsweringNoOrCancelToTheLastQuestionDeletesNothing)
{
    const long a = AddCalculation(m_data, 0, "A", {});
    const long b = AddCalculation(m_data, 0, "B", {});
    // Both answers can use the same two fields because neither round may delete anything. With
    // several fields selected, the question names none of them.
    for (Answer answer : {Answer::No, Answer::Cancel}) {
        m_questions.Script({answer});
        EXPECT_FALSE(Run({a, b}));
        EXPECT_EQ(LastText(), "Are you sure that you want to delete the selected fields?");
        EXPECT_FALSE(Deleted(a));
        EXPECT_FALSE(Deleted(b));
    }
}

// A series instance of a group definition: Yes removes the definition for the whole group, No ends
// the deletion; without a window the definition is taken and nothing is asked.
TEST_F(FieldDeletion, AnInstanceOfAGroupDefinitionAsksForTheWholeGroup)
{
    const long group = AddGroup("Metals");
    const long other = AddSeries("BBB");
    AddMember(m_data, group);
    AddMember(other, group);
    // The definition belongs to the group, with 0 as its series id, and each of the two member
    // series holds one instance of it.
    const long definition = AddCalculation(0, group, "Spread", {});
    const long first = AddInstance(m_data, "Spread", definition);
    const long second = AddInstance(other, "Spread", definition);

    m_questions.Script({Answer::No});
    EXPECT_FALSE(Run({first}));
    EXPECT_EQ(m_questions.AskedTitles(), (std::vector<std::string>{"Delete Group Field"}));
    EXPECT_EQ(LastText(), "The \"Spread\" field is part of a calculation for\nall of the data series in the group "
                          "\"Metals\".\n\nDelete this calculation for all data series in \"Metals\"?");
    EXPECT_FALSE(Deleted(definition));
    EXPECT_FALSE(Deleted(first));

    // Selecting the instance in AAA is enough to remove the definition and the instance in BBB
    // too, as they make up one calculation.
    EXPECT_TRUE(Run({first}, false));
    EXPECT_EQ(m_questions.Asked().size(), 1u) << "no window, no question";
    EXPECT_TRUE(Deleted(definition));
    EXPECT_TRUE(Deleted(first));
    EXPECT_TRUE(Deleted(second));
    EXPECT_TRUE(m_db.GetSeriesFlags(m_data) & CUDBDataSet::kFlagGroupUpdatePending)
        << "the series is brought in line with its groups again";
}

// A field used by another field that stays cannot go; a fixed user (an inner function) does not
// keep it.
TEST_F(FieldDeletion, AFieldStillUsedAsAnInputIsRefusedUnlessItsUserIsFixed)
{
    const long used = AddCalculation(m_data, 0, "Used", {});
    const long user = AddCalculation(m_data, 0, "User", {used});
    // The first id is the field that reads, the second the field being read. This row is what
    // blocks the deletion of "Used".
    AddDependency(user, used, kInputType, kPlainReference);

    EXPECT_FALSE(Run({used}));
    EXPECT_EQ(m_questions.AskedTitles(), (std::vector<std::string>{"Delete Field"}));
    EXPECT_EQ(LastText(), "The \"Used\" field\ncannot currently be deleted since it is used as an input to the "
                          "following field:\n\tAAA:User");
    EXPECT_FALSE(Deleted(used));

    // The dependency row stays in place and only the user's flags change, so the success below is
    // due to kOriginFixed alone.
    Exec("UPDATE [Fields] SET [Origin Flags] = ? WHERE [Field ID] = ?",
         {DbValue(long{kCalculation | kOriginFixed}), DbValue(user)});
    m_questions.Script({Answer::Yes});
    EXPECT_TRUE(Run({used}));
    EXPECT_TRUE(Deleted(used));
}

TEST_F(FieldDeletion, RefusedKindsStopWhateverIsAnswered)
{
    // A field the solution service holds.
    const long held = AddCalculation(m_data, 0, "Held", {}, kOriginBit1000000);
    Exec("UPDATE [Data] SET [Flags] = ? WHERE [Data ID] = ?",
         {DbValue(long{m_db.GetSeriesFlags(m_data) | CUDBDataSet::kFlagServiceSeries}), DbValue(m_data)});
    const long free = AddCalculation(m_data, 0, "Free", {});
    for (Answer answer : {Answer::Ok, Answer::Cancel}) {
        m_questions.Script({answer});
        // "Free" comes first in the selection and could be deleted by itself. It must survive, so
        // the refusal of "Held" has to be found before any deletion starts.
        EXPECT_FALSE(Run({free, held}));
        EXPECT_EQ(LastText(), "The \"Held\" field cannot be deleted since it is being used by the Solution Service.");
        EXPECT_FALSE(Deleted(held));
        EXPECT_FALSE(Deleted(free)) << "nothing of the selection goes";
    }
}

// Instances of group definitions in the series that read a selected field lose their input: they
// go too after one question, unless something uses them in turn.
TEST_F(FieldDeletion, DataLevelFieldsThatLoseTheirInputs)
{
    const long group = AddGroup("Metals");
    AddMember(m_data, group);
    const long source = AddCalculation(m_data, 0, "Source", {});
    const long definition = AddCalculation(0, group, "Smooth", {});
    const long instance = AddInstance(m_data, "Smooth", definition);
    // The instance in the series reads "Source", so deleting "Source" would leave "Smooth" without
    // its input.
    AddDependency(instance, source, kInputType, kInstanceReference);

    m_questions.Script({Answer::Cancel});
    EXPECT_FALSE(Run({source}));
    EXPECT_EQ(m_questions.AskedTitles(), (std::vector<std::string>{"Data-Level Fields Will Be Lost"}));
    EXPECT_EQ(LastText(), "Deleting the selected fields will cause following field to be removed\nsince the deleted "
                          "fields are required as inputs:\n\tAAA:Smooth\n\nContinue with delete?");
    EXPECT_FALSE(Deleted(source));

    // A user of the instance keeps the whole deletion from going ahead.
    const long reader = AddCalculation(m_data, 0, "Reader", {instance});
    AddDependency(reader, instance, kInputType, kPlainReference);
    m_questions.Script({Answer::Ok});
    EXPECT_FALSE(Run({source}));
    EXPECT_EQ(m_questions.Asked().back().title, "Data-Level Fields In Use");
    EXPECT_EQ(LastText(), "The \"AAA:Smooth\" field cannot currently\nbe deleted since it is used as an "
                          "input to the following field:\n\tAAA:Reader\n\nThe delete will be cancelled.");
    EXPECT_FALSE(Deleted(source));
    EXPECT_FALSE(Deleted(instance));

    // Removing the dependency row is enough to free "Smooth". The field "Reader" itself stays in
    // the series.
    Exec("DELETE FROM [Field Dependency] WHERE [Field ID] = ?", {DbValue(reader)});
    // Two answers are needed now: Ok accepts the loss of "Smooth", and Yes confirms the deletion
    // of the selected field.
    m_questions.Script({Answer::Ok, Answer::Yes});
    EXPECT_TRUE(Run({source}));
    EXPECT_TRUE(Deleted(source));
    EXPECT_TRUE(Deleted(instance));
}

// Inputs nobody else uses are offered for deletion; No keeps them, and without a window they go.
TEST_F(FieldDeletion, SpareInputsAreOfferedAfterTheLastQuestion)
{
    const long close = m_db.FindSeriesFieldId(m_data, "Close", true);
    struct Case {
        Answer answer;
        bool withWindow;
        bool inputDeleted;
    };
    // The cases are No, which keeps the input, Yes, which deletes it, and no window, where it is
    // deleted unasked. In the last one the scripted Yes is never used.
    for (const Case c :
         {Case{Answer::No, true, false}, Case{Answer::Yes, true, true}, Case{Answer::Yes, false, true}}) {
        // The chain is Close, "Input", "Field". Once "Field" is gone nothing reads "Input", while
        // the dependencies are rebuilt after each step so that the deletion can see this.
        const long input = AddCalculation(m_data, 0, "Input", {close});
        (void)m_db.RebuildFieldDependencies(input, false);
        const long field = AddCalculation(m_data, 0, "Field", {input});
        (void)m_db.RebuildFieldDependencies(field, false);
        // A new object gives each round an empty list of questions and a fresh busy count, which
        // the exact comparisons below depend on. The first Yes confirms the field, the second
        // answer decides about its input.
        m_questions = ScriptedQuestions({Answer::Yes, c.answer});

        EXPECT_TRUE(Run({field}, c.withWindow));
        // The field goes in all three cases: a No to the second question spares only the input and
        // does not undo the deletion.
        EXPECT_TRUE(Deleted(field));
        EXPECT_EQ(Deleted(input), c.inputDeleted);
        if (c.withWindow) {
            EXPECT_EQ(m_questions.AskedTitles(), (std::vector<std::string>{"Delete Field", "Delete Unused Inputs"}));
            EXPECT_EQ(LastText(), "The following fields were used as inputs to the deleted field:\n\n\tAAA:Input"
                                  "\n\nThese fields are not needed for any other calculations.\n\nWould "
                                  "you like to delete these fields, as well?");
            // The busy state was entered once and has ended by the time the call returns.
            EXPECT_EQ(m_questions.BusyCount(), 1);
            EXPECT_FALSE(m_questions.IsBusy());
        } else {
            EXPECT_TRUE(m_questions.Asked().empty());
        }
        // An input that was kept is removed by hand, so the next round does not start with two
        // fields called "Input".
        if (!c.inputDeleted)
            Exec("DELETE FROM [Fields] WHERE [Field ID] = ?", {DbValue(input)});
    }
}

TEST_F(FieldDeletion, EveryFieldOfASeriesIsConfirmedOnceMore)
{
    const long a = AddCalculation(m_data, 0, "A", {});
    const long b = AddCalculation(m_data, 0, "B", {});
    m_questions.Script({Answer::Yes, Answer::No});
    // The last argument marks the selection as every field of the series, which adds a second
    // question. The No to it must still save both fields, although the first question was answered
    // with Yes.
    EXPECT_FALSE(Run({a, b}, true, true));
    EXPECT_EQ(m_questions.AskedTitles(), (std::vector<std::string>{"Delete Field", "Confirm Delete ALL"}));
    EXPECT_EQ(LastText(), "Are you certain that you want to delete ALL of the fields\nin this data series?");
    EXPECT_FALSE(Deleted(a));

    m_questions.Script({Answer::Yes, Answer::Yes});
    EXPECT_TRUE(Run({a, b}, true, true));
    EXPECT_TRUE(Deleted(a));
    EXPECT_TRUE(Deleted(b));
}

TEST_F(FieldDeletion, AStopFromTheTaskDisplayDeletesNothing)
{
    const long a = AddCalculation(m_data, 0, "A", {});
    // With 0 the stop is requested without letting any check pass first. No window is given
    // either, so the stop alone keeps the field from being deleted.
    m_services.m_stopAfterChecks = 0;
    EXPECT_FALSE(Run({a}, false));
    EXPECT_FALSE(Deleted(a));
    // The update is closed again after a stop, so the opening "+RDF" is still paired with its
    // "-RDF".
    EXPECT_EQ(m_services.m_updates, (std::vector<std::string>{"+RDF", "-RDF"}));
}

} // namespace
