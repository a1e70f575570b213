// The format dialogs on a portfolio file: the preview, restore, the name checks, what OK stores
// and which fields it tells; the list's add, edit and delete.

#include "dialogs/common/formats/FormatDialogs.h"
#include "ScriptedDialogs.h"
#include "database/UDBDataTestFixture.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/formats/FormatStore.h"
#include "support/FakeServices.h"
#include "support/LocaleText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using dialogs::CFormatPropertiesDialog;
using dialogs::CFormatSelectionDialog;
using dialogs::test::ScriptedDialogs;

// The field notices recorded, and the data manager's update brackets.
class RecordingServices : public testsupport::FakeServices {
public:
    // The begin and end calls go into one list, so a test can compare their order and their names
    // as well as their number. The flag passed to EndUpdate is not recorded.
    void BeginUpdate(const std::string& name) override { updates.push_back("begin " + name); }
    void EndUpdate(const std::string& name, bool) override { updates.push_back("end " + name); }
    std::vector<std::string> updates;
};

// The fixture sets up a portfolio with just the format and field tables, installs recording
// services for the application ones and opens a format store on the database. The dialogs under
// test use that store and the scripted message boxes.
class FormatDialogs : public udbtest::PortfolioTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first because the steps below work on its database.
        udbtest::PortfolioTest::SetUp();
        // The services that were installed before are kept so that TearDown can put them back.
        m_previous = foundation::InstallAppServices(&m_services);
        Create<CUDBFormatsTable>();
        Create<CUDBFieldsTable>();
        // The built-in formats are rows, so their table has to exist by now.
        m_db.CreateDefaultFormats();
        m_store = std::make_unique<dialogs::PortfolioFormatStore>(nullptr, &m_db, "FSD");
    }
    void TearDown() override
    {
        // Undone in the reverse order: the store goes while the database it points to is still up,
        // and the recording services are uninstalled before the fixture that holds them is
        // destroyed.
        m_store.reset();
        foundation::InstallAppServices(m_previous);
        udbtest::PortfolioTest::TearDown();
    }
    // By hand: the file holds only the format and field tables, some rows carry a chosen pending
    // state, and the facade's field notices would stand among the ones the tests compare.
    long AddField(const std::string& name, long formatId, short type, short pending = kPendingNone)
    {
        CUDBFieldsSet set(&m_db);
        set.Open();
        set.AddNew();
        // The same series id, 1, is used for the lookup at the end, which returns the id of the
        // new row.
        set.m_dataID = 1;
        set.m_name = name;
        set.m_formatID = formatId;
        set.m_type = type;
        set.m_pendingUpdateType = pending;
        set.Update();
        set.Close();
        return m_db.FindSeriesFieldId(1, name, true);
    }
    // A name that is not found gives 0, the value that also stands for a field without a format of
    // its own and for a new format in the properties dialog.
    long FormatId(const std::string& name) { return m_store->FindFormatByName(name).value_or(0); }
    static std::string Cell(const CFormatPropertiesDialog& dialog, int row, int col)
    {
        return dialog.GetControls().preview->item(row, col)->text().toStdString();
    }

    RecordingServices m_services;
    foundation::AppServices* m_previous = nullptr;
    std::unique_ptr<dialogs::PortfolioFormatStore> m_store;
    ScriptedDialogs m_boxes;
};

TEST_F(FormatDialogs, RestoreDefaultsOfABuiltInFormatAndOkTellsItsFields)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    const long price = FormatId("Price");
    // Four fields cover the cases for notices: one names the format, one has format 0 and falls
    // back to Price, one also has format 0 but is a signal, and one names the format but is
    // waiting to be deleted. The first two are expected to be told.
    const long own = AddField("Own", price, 10);
    const long following = AddField("Following", 0, 10);
    AddField("Signal", 0, kFieldTypeSignal);
    AddField("Going", price, 10, kPendingDelete);

    CFormatPropertiesDialog dialog(price, *m_store, m_boxes);
    // A reference to the dialog's own controls, so later reads through it see the current state.
    const auto& c = dialog.GetControls();
    EXPECT_FALSE(c.name->isEnabled()) << "a built-in name is fixed";
    EXPECT_FALSE(c.restore->isHidden());
    // The top row of the preview holds positive samples and the row below their negatives; the
    // first column is 1875 and the third 0.1875.
    EXPECT_EQ(Cell(dialog, 0, 0), "1,875.0000");
    EXPECT_EQ(Cell(dialog, 1, 2), "-0.1875");
    EXPECT_EQ(dialog.GetControls().preview->item(1, 2)->foreground().color(), QColor(255, 0, 0));

    c.currency->setChecked(true);
    // With the minus sign off and parentheses on, the brackets alone mark the negative sample.
    c.minus->setChecked(false);
    c.parentheses->setChecked(true);
    EXPECT_EQ(Cell(dialog, 0, 0), "$1,875.0000");
    EXPECT_EQ(Cell(dialog, 1, 0), "($1,875.0000)");

    c.restore->click();
    // Restore has to reset the flags, the controls and the preview together, so one of each is
    // checked.
    EXPECT_EQ(dialog.Flags(), dialogs::kPriceFormat);
    EXPECT_FALSE(c.currency->isChecked());
    EXPECT_TRUE(c.minus->isChecked());
    EXPECT_EQ(Cell(dialog, 1, 0), "-1,875.0000");

    c.places->setText("2");
    // Setting the text from code does not raise editingFinished in Qt, so the test emits it as
    // leaving the entry would.
    emit c.places->editingFinished();
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The count of places sits in the lowest bits of the flags, so going from four places to two
    // lowers the whole value by 2 and leaves the other flags alone.
    EXPECT_EQ(m_store->ReadFormat(price)->flags, dialogs::kPriceFormat - 2);
    // The fields with the format, then the fields following the built-in "Price" (not signals).
    std::vector<long long> notified;
    std::vector<unsigned> kinds;
    for (const auto& notice : m_services.fieldNotices) {
        notified.push_back(notice.fieldId);
        kinds.push_back(notice.flags);
    }
    // The order matters in this comparison: the field that names the format is told before the one
    // that falls back to it.
    EXPECT_EQ(notified, (std::vector<long long>{own, following}));
    EXPECT_EQ(kinds, (std::vector<unsigned>{database::kChangeFieldFormat, database::kChangeFieldFormat}));
    // One begin and end pair is expected although two fields are told.
    EXPECT_EQ(m_services.updates, (std::vector<std::string>{"begin FPD", "end FPD"}));
}

TEST_F(FormatDialogs, NamesAreCheckedBeforeAnythingIsStored)
{
    // The count is taken before the dialog is used, to show later that the refused names stored
    // nothing.
    const size_t before = m_store->ListFormats().size();
    // Id 0 opens the dialog for a new format. It starts from the Price flags and has nothing to
    // restore.
    CFormatPropertiesDialog dialog(0, *m_store, m_boxes);
    EXPECT_TRUE(dialog.GetControls().restore->isHidden());
    EXPECT_EQ(dialog.Flags(), dialogs::kPriceFormat);

    struct Case {
        const char* name;
        const char* title;
    };
    // Blank, holding a bar, and already taken. The duplicate comes last because the message text
    // checked after the loop is that of the last box.
    for (const Case& c :
         {Case{"  ", "Format Name Error"}, Case{"A|B", "Format Name Error"}, Case{"Price", "Duplicate Format Name"}}) {
        // Comparing with the count before the attempt shows that a refusal raises exactly one box.
        const size_t boxes = m_boxes.Boxes().size();
        dialog.GetControls().name->setText(c.name);
        dialog.accept();
        ASSERT_EQ(m_boxes.Boxes().size(), boxes + 1) << c.name;
        EXPECT_EQ(m_boxes.Boxes().back().title, c.title) << c.name;
        // A refused name must leave the dialog unaccepted, so that the next name can be tried in
        // the same one.
        EXPECT_NE(dialog.result(), QDialog::Accepted) << c.name;
    }
    EXPECT_EQ(m_boxes.Boxes().back().text,
              "Another format already uses that name.\n\nPlease enter a different name for this format.");
    EXPECT_EQ(m_store->ListFormats().size(), before);

    // Fractions of two digits, then a name of its own.
    dialog.GetControls().fractions->setChecked(true);
    // Index 1 picks two-digit fractions; the second sample, 18.75, then shows as 18 3/4. The entry
    // for decimal places has no use here and is disabled.
    dialog.GetControls().fraction->setCurrentIndex(1);
    EXPECT_EQ(Cell(dialog, 0, 1), "18 3/4");
    EXPECT_FALSE(dialog.GetControls().places->isEnabled());
    dialog.GetControls().name->setText("  Quarters ");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The id was 0 for a new format, so a nonzero one shows that the row was stored; the next
    // lines read it back by that id.
    ASSERT_NE(dialog.FormatId(), 0);
    const auto row = m_store->ReadFormat(dialog.FormatId());
    // The name was typed with spaces around it and is stored without them.
    EXPECT_EQ(row->name, "Quarters");
    // Clearing the low five bits removes the decimal setting together with its count, and the 2
    // put back means two-digit fractions. The rest of the Price flags stay.
    EXPECT_EQ(row->flags, (dialogs::kPriceFormat & ~0x1Fu) | 2u);

    // Its own unchanged name is no duplicate.
    CFormatPropertiesDialog again(dialog.FormatId(), *m_store, m_boxes);
    EXPECT_EQ(again.GetControls().name->text(), "Quarters");
    // The duplicate check must leave out the format being edited, or a format could not be saved
    // without renaming it.
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

TEST_F(FormatDialogs, DecimalPlacesAreBoundedAndSignalPreviewsPercentages)
{
    // What the cells compute, written the C way (the locale tables show the locale forms).
    const PointDecimals pointDecimals;
    CFormatPropertiesDialog dialog(0, *m_store, m_boxes);
    const auto& c = dialog.GetControls();
    // A count above the limit is pulled back to 15 in the entry as well as in the flags, and the
    // step buttons stop at 15 and at 0.
    c.places->setText("20");
    emit c.places->editingFinished();
    EXPECT_EQ(c.places->text(), "15");
    EXPECT_EQ(dialog.Flags() & dialogs::kFormatDigitsMask, 15u);
    c.placesUp->click();
    EXPECT_EQ(c.places->text(), "15");
    c.places->setText("0");
    // The step works from the text in the entry, so no editingFinished is needed first: had it
    // gone on from 15, the entry would now read 14.
    c.placesDown->click();
    EXPECT_EQ(c.places->text(), "0");
    // At no decimal places 18.75 rounds to 19.
    EXPECT_EQ(Cell(dialog, 0, 1), "19");

    CFormatPropertiesDialog signal(FormatId("Signal"), *m_store, m_boxes);
    // The Signal format previews other samples than Price does, so the column headings change
    // along with the cells.
    EXPECT_EQ(signal.GetControls().preview->horizontalHeaderItem(1)->text(), "31.25%");
    EXPECT_EQ(Cell(signal, 1, 0), "100.0%") << "no sign under \"Signal\"";
}

TEST_F(FormatDialogs, TheListAddsEditsAndDeletesFormats)
{
    // This field is given the new format further down and shows at the end what deletion does to a
    // format in use.
    const long inUse = AddField("Used", 0, 10);
    CFormatSelectionDialog list(*m_store, m_boxes);
    ASSERT_EQ(list.List()->count(), 5);
    EXPECT_EQ(list.List()->item(0)->text(), "Currency") << "sorted by name";

    // Add: the properties dialog is run by the test.
    list.SetPropertiesRunner([](CFormatPropertiesDialog& dialog) {
        // The runner stands in for showing the dialog: it fills in the controls, accepts and
        // reports whether that succeeded.
        dialog.GetControls().name->setText("Wide");
        dialog.GetControls().thousands->setChecked(false);
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    });
    list.List()->clearSelection();
    // Add runs with nothing selected, and the new format is then expected to have the Price flags
    // less the thousands grouping switched off in the runner.
    list.List()->setCurrentItem(nullptr);
    list.OnAdd();
    ASSERT_EQ(list.List()->count(), 6);
    ASSERT_EQ(list.List()->currentItem()->text(), "Wide") << "the new format is selected";
    const long wide = FormatId("Wide");
    EXPECT_EQ(m_store->ReadFormat(wide)->flags, dialogs::kPriceFormat & ~dialogs::kFormatThousands);
    {
        // The field is moved to the new format straight in the table. The filter must be set
        // before Open so that the record being edited is this field.
        CUDBFieldsSet set(&m_db);
        set.SetFilterId(CUDBFieldsTable::kFieldID, inUse);
        set.Open();
        set.Edit();
        set.m_formatID = static_cast<std::int32_t>(wide);
        set.Update();
        set.Close();
    }

    // Built-in formats cannot be deleted; a selection holding one disables Delete.
    list.List()->selectAll();
    // Edit is off as well while the whole list is selected; both buttons come on once Wide alone
    // is selected.
    EXPECT_FALSE(list.DeleteButton()->isEnabled());
    EXPECT_FALSE(list.EditButton()->isEnabled());
    list.List()->clearSelection();
    list.List()->setCurrentItem(list.List()->findItems("Wide", Qt::MatchExactly).front());
    EXPECT_TRUE(list.DeleteButton()->isEnabled());
    EXPECT_TRUE(list.EditButton()->isEnabled());

    // Edit renames it.
    list.SetPropertiesRunner([](CFormatPropertiesDialog& dialog) {
        dialog.GetControls().name->setText("Wider");
        dialog.accept();
        return true;
    });
    list.EditButton()->click();
    EXPECT_EQ(list.List()->currentItem()->text(), "Wider");
    // The row is read by the same id, so this shows a rename in place and not a second format.
    EXPECT_EQ(m_store->ReadFormat(wide)->name, "Wider");

    // Delete asks; No keeps it, Yes deletes it and the field keeps its format id.
    list.DeleteButton()->click();
    EXPECT_EQ(m_boxes.Boxes().back().title, "Delete Format");
    EXPECT_EQ(m_boxes.Boxes().back().text, "Are you sure that you want to delete the \"Wider\" format?");
    // No answer was queued for the first click, so the box returned the script's default, and the
    // format must survive that.
    EXPECT_EQ(list.List()->count(), 6);
    m_boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    list.DeleteButton()->click();
    EXPECT_EQ(list.List()->count(), 5);
    // Reading a deleted id gives an empty result and no error.
    EXPECT_FALSE(m_store->ReadFormat(wide));
    CUDBFieldsSet set(&m_db);
    set.SetFilterId(CUDBFieldsTable::kFieldID, inUse);
    set.Open();
    // The field row is not rewritten when its format goes, so code that reads a format id must
    // cope with one that no longer exists, as the name lookup below does by falling back to Price.
    EXPECT_EQ(set.m_formatID, wide);
    EXPECT_EQ(m_db.GetFieldFormatName(inUse), "Price") << "drawn in the fallback format";
}

} // namespace
