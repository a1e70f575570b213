// "Display in Chart" and "Display in Spreadsheet" on the overview page of the modify-field sheet:
// the frame is asked for the view of the field's series with the field's own id, and the sheet
// closes only when a window opened.

#include "FieldDialogFixture.h"

#include "dialogs/fields/EditFieldNamePage.h"
#include "dialogs/fields/EditFieldSheet.h"

#include <QPushButton>

namespace fieldstest {
namespace {

using dialogs::CEditFieldSheet;

// The frame's views, recorded: which view was asked for with which ids, and whether one opened.
class ViewRecordingHost : public RecordingHost {
public:
    bool CanOpenFieldView(bool spreadsheet) override { return spreadsheet ? spreadsheets : charts; }
    bool OpenFieldView(long fieldId, long dataId, long groupId, bool spreadsheet) override
    {
        // Recorded before answering, so a request that opens no window can be checked as well.
        opened.push_back({fieldId, dataId, groupId, spreadsheet});
        return answer;
    }

    struct View {
        long fieldId;
        long dataId;
        long groupId;
        bool spreadsheet;
        // Lets the tests compare whole vectors of requests, which also catches a request made
        // twice.
        bool operator==(const View&) const = default;
    };
    std::vector<View> opened;
    bool charts = true;
    bool spreadsheets = true;
    bool answer = true; // whether the frame opened a window
};

// Gives the tests a stored calculated field and a host whose answers they can switch.
class FieldViewCommandsTest : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        dialogs::RegisterCoreFieldPages(m_pages);
        // The seed call runs first, as an argument: it opens the function database that the
        // field's definition is read from and returns the definition's id.
        m_field = AddMovingAverage(UseSeedFunctions(), 10, "Average");
        ASSERT_NE(m_field, 0);
    }

    dialogs::FieldContext Views()
    {
        // Swaps the host in a copy of the context; the fixture's own host sees none of these
        // sheets.
        dialogs::FieldContext context = Context();
        context.host = &m_views;
        return context;
    }

    static dialogs::CEditFieldNamePage& Overview(CEditFieldSheet& sheet)
    {
        // Casting to a reference throws if another page is active, so a wrong start page fails the
        // test instead of yielding a null pointer.
        return dynamic_cast<dialogs::CEditFieldNamePage&>(*sheet.ActivePage());
    }

    ViewRecordingHost m_views;
    long m_field = 0;
};

TEST_F(FieldViewCommandsTest, TheViewOfTheFieldOpensAndTheSheetClosesOnlyWhenItOpened)
{
    struct Case {
        const char* button;
        bool spreadsheet;
        bool opens;
    };
    // Both buttons are tried with a frame that opens a window and with one that does not.
    for (const Case& c : {Case{"spreadsheet", true, true}, Case{"spreadsheet", true, false}, Case{"chart", false, true},
                          Case{"chart", false, false}}) {
        SCOPED_TRACE(std::string(c.button) + (c.opens ? " opens" : " does not open"));
        // The host outlives the loop's sheets, so the previous request must go or the comparison
        // below would see two.
        m_views.opened.clear();
        m_views.answer = c.opens;
        CEditFieldSheet sheet(Views(), nullptr, m_field, m_series, 0);
        bool closed = false;
        QObject::connect(&sheet, &QDialog::finished, [&closed] { closed = true; });
        QPushButton* button = Overview(sheet).Button(c.button);
        ASSERT_NE(button, nullptr);
        // The sheet is never shown, so isVisible() would be false for every button; isVisibleTo()
        // tells whether the button itself is hidden.
        ASSERT_TRUE(button->isVisibleTo(&Overview(sheet)));
        ASSERT_TRUE(button->isEnabled());
        // click() runs the handler before returning, so the request and the closing can be checked
        // at once.
        button->click();
        EXPECT_EQ(m_views.opened, (std::vector<ViewRecordingHost::View>{{m_field, m_series, 0, c.spreadsheet}}));
        EXPECT_EQ(closed, c.opens);
        EXPECT_TRUE(m_boxes.Boxes().empty()) << "an unchanged field is not saved first";
    }
}

TEST_F(FieldViewCommandsTest, AViewTheProgramLacksIsNotOfferedAndAnUnsavedChangeIsAskedAbout)
{
    // Switched off before the sheet is built; that sheet ends with its scope before the second one
    // is made.
    m_views.spreadsheets = false;
    {
        CEditFieldSheet sheet(Views(), nullptr, m_field, m_series, 0);
        EXPECT_FALSE(Overview(sheet).Button("spreadsheet")->isVisibleTo(&Overview(sheet)));
        EXPECT_TRUE(Overview(sheet).Button("chart")->isVisibleTo(&Overview(sheet)));
    }
    m_views.spreadsheets = true;
    CEditFieldSheet sheet(Views(), nullptr, m_field, m_series, 0);
    // Raising the change level alone makes the edit count as changed, without altering the field.
    sheet.GetFieldEdit()->SetChangeLevel(kChangeDisplay);
    // Has to be queued before the click, because the question is asked and answered inside it.
    m_boxes.QueueAnswer(dialogs::DialogServices::Answer::No);
    Overview(sheet).Button("spreadsheet")->click();
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Save Changes"});
    EXPECT_TRUE(m_views.opened.empty()) << "declining the save opens nothing";
}

} // namespace
} // namespace fieldstest
