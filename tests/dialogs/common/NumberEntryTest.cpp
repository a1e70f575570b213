// The one number entry of the dialogs: what it accepts for each stored column, in which locale,
// and that a sheet does not leave a page (nor close) while an entry holds a refused text.

#include "dialogs/common/widgets/NumberEntry.h"
#include "ScriptedDialogs.h"
#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

using dialogs::kNoBound;
using dialogs::NumberColumn;
using dialogs::NumberEntry;
using dialogs::PropertyPage;
using dialogs::PropertySheet;
using dialogs::test::ScriptedDialogs;

// Sets the user's locale for what the entries show and read, for the life of the object.
class UserLocale {
public:
    // The initialiser copies the current default before the body replaces it. Taken the other way
    // round, m_previous would hold the new language and nothing would be restored.
    explicit UserLocale(QLocale::Language language) : m_previous(QLocale()) { QLocale::setDefault(QLocale(language)); }
    ~UserLocale() { QLocale::setDefault(m_previous); }
    // A copy would put the locale back a second time, possibly after another object had set its
    // own.
    UserLocale(const UserLocale&) = delete;
    UserLocale& operator=(const UserLocale&) = delete;

private:
    QLocale m_previous;
};

// One typed text and its expected outcome. An empty optional stands for a refusal: no value from
// the entry and a message in Refusal().
struct Typed {
    const char* text;
    std::optional<double> value; // nothing: refused
};

// Types each text key by key into the same entry, cleared in between. The last check compares the
// raw text, so " 1e3 " must keep its spaces although it reads as 1000.
void ExpectReadings(NumberEntry& entry, std::initializer_list<Typed> cases)
{
    for (const Typed& c : cases) {
        entry.Edit()->clear();
        QTest::keyClicks(entry.Edit(), c.text);
        EXPECT_EQ(entry.Value(), c.value) << c.text;
        EXPECT_EQ(entry.Refusal().isEmpty(), c.value.has_value()) << c.text;
        EXPECT_EQ(entry.Edit()->text(), QString(c.text)) << "a refused text stays for the user to correct";
    }
}

TEST(NumberEntry, AcceptsOnlyWhatItsColumnHolds)
{
    // Declared before the entries, so it is destroyed after them and they live wholly under
    // English.
    const UserLocale english(QLocale::English);
    NumberEntry smallint(NumberColumn::SmallInt);
    smallint.SetField("Population Size:");
    // The accepted limits are the ends of a signed 16-bit number. An exponent is fine as long as
    // the result is whole: 1e3 reads as 1000, while 2.5 is refused.
    ExpectReadings(smallint, {{"25", 25.0},
                              {" 1e3 ", 1000.0},
                              {"-32768", -32768.0},
                              {"32767", 32767.0},
                              {"40000", {}},
                              {"-40000", {}},
                              {"2.5", {}},
                              {"ten", {}},
                              {"", {}},
                              {"nan", {}},
                              {"inf", {}}});
    // The message belongs to the last text typed, "inf". The colon given to SetField is dropped
    // from the name.
    EXPECT_EQ(smallint.Refusal().toStdString(), "Population Size must be a whole number from -32768 to 32767.");

    NumberEntry integer(NumberColumn::Integer);
    // 2147483647 is the largest signed 32-bit value, so one more is refused.
    ExpectReadings(integer, {{"70000", 70000.0}, {"2147483647", 2147483647.0}, {"2147483648", {}}, {"7.5", {}}});

    NumberEntry real(NumberColumn::Double);
    real.SetField("Commission");
    // "10,000" is refused even though the comma groups thousands in English. 1e300 fits a double,
    // but 1e400 is beyond its range of about 1.8e308 and is refused, not read as infinity.
    ExpectReadings(real, {{"7.5", 7.5},
                          {"-0.0001", -0.0001},
                          {"10,000", {}},
                          {"1e300", 1e300},
                          {"1e400", {}},
                          {"7,5", {}},
                          {"$10", {}},
                          {"ten", {}},
                          {"NaN", {}},
                          {"-inf", {}},
                          {"infinity", {}}});
    EXPECT_EQ(real.Refusal().toStdString(), "Commission must be a number.");
    // With no upper bound the message names the lower one alone. The bound itself belongs to the
    // range: 0 is accepted, -1 is not.
    real.SetRange(0, kNoBound);
    ExpectReadings(real, {{"0", 0.0}, {"-1", {}}});
    EXPECT_EQ(real.Refusal().toStdString(), "Commission must be a number of 0 or more.");
}

TEST(NumberEntry, FollowsTheUsersDecimalSeparator)
{
    const UserLocale german(QLocale::German);
    NumberEntry real(NumberColumn::Double);
    // The user's comma only: a "." is what the user writes between thousands, so "10.000" (ten
    // thousand to the user) is refused rather than read as 10, and so is "7.5".
    ExpectReadings(real, {{"7,5", 7.5},
                          {"0,0001", 0.0001},
                          {"10000", 10000.0},
                          {"10.000", {}},
                          {"1.500", {}},
                          {"1.234.567", {}},
                          {"10.000,5", {}},
                          {"7.5", {}}});
    // The program's own texts are shown in the user's locale and read back as the same number.
    real.SetText("0.5");
    // SetText takes the program's form with a point, unlike typed text, where "7.5" was refused
    // above.
    EXPECT_EQ(real.Text(), "0,5");
    EXPECT_EQ(real.Value(), 0.5);
    real.SetText("1e-05");
    EXPECT_EQ(real.Value(), 1e-05);
    // A text that is no number is shown unchanged, without any conversion.
    real.SetText("n/a");
    EXPECT_EQ(real.Text(), "n/a");
    real.SetValue(23.5);
    EXPECT_EQ(real.Text(), "23,5");
    // No thousands separator is written. "17.168,32" would be refused by the entry's own reading.
    real.SetValue(17168.32);
    EXPECT_EQ(real.Text(), "17168,32");
    EXPECT_EQ(real.Value(), 17168.32);
}

TEST(NumberEntry, TheLabelBesideItNamesTheFieldAndArrowsStepInsideTheRange)
{
    const UserLocale english(QLocale::English);
    QWidget page;
    auto* grid = new QGridLayout(&page);
    // SetField is not called here, so the name in the refusal has to come from the label in the
    // same grid row, without its "&" and colon.
    auto* entry = new NumberEntry(NumberColumn::SmallInt, &page);
    entry->SetRange(1, 3);
    grid->addWidget(new QLabel("&Stop Length:", &page), 0, 0);
    grid->addWidget(entry, 0, 1);
    entry->SetText("3");
    // At the top of the range 1 to 3 an Up click leaves 3 as it is, and Down then gives 2.
    entry->Up()->click();
    EXPECT_EQ(entry->Text(), "3");
    entry->Down()->click();
    EXPECT_EQ(entry->Text(), "2");
    entry->SetText("x");
    entry->Up()->click();
    EXPECT_EQ(entry->Text(), "x") << "a refused text is not stepped";
    EXPECT_EQ(entry->Refusal().toStdString(), "Stop Length must be a whole number from 1 to 3.");
}

// A page of two entries, one of them disabled, that counts what it stored.
class EntryPage : public PropertyPage {
public:
    explicit EntryPage(const QString& title) : PropertyPage(title)
    {
        auto* grid = new QGridLayout(this);
        m_bars = new NumberEntry(NumberColumn::SmallInt, this);
        grid->addWidget(new QLabel("Bars:", this), 0, 0);
        grid->addWidget(m_bars, 0, 1);
        // This entry has no label, and its text would be refused if it were checked. Being
        // disabled, it must not hold the page back.
        m_unused = new NumberEntry(NumberColumn::Double, this);
        m_unused->SetText("not read");
        m_unused->setEnabled(false);
        grid->addWidget(m_unused, 1, 1);
        m_bars->SetText("10");
    }
    // A refused text would be stored as -1 here. As m_stored starts at 0, a test that still finds
    // 0 knows this method did not run.
    bool OnKillActive() override
    {
        m_stored = m_bars->ValueOr(-1);
        return true;
    }
    NumberEntry* m_bars;
    NumberEntry* m_unused;
    double m_stored = 0;
};

TEST(NumberEntry, ASheetKeepsThePageOfARefusedEntryAndNamesTheField)
{
    const UserLocale english(QLocale::English);
    ScriptedDialogs boxes;
    PropertySheet sheet(PropertySheet::Mode::Tabbed, "Settings");
    sheet.SetDialogServices(&boxes);
    EntryPage first("First");
    EntryPage second("Second");
    sheet.AddPage(&first);
    sheet.AddPage(&second);
    sheet.show();
    // hasFocus() is true only for a widget in the active window, so the focus check below depends
    // on this.
    QApplication::setActiveWindow(&sheet);

    for (const char* refused : {"70000", "2.5", "ten", "nan", "inf"}) {
        SCOPED_TRACE(refused);
        first.m_bars->Edit()->clear();
        QTest::keyClicks(first.m_bars->Edit(), refused);
        // Two attempts follow, changing the page and pressing OK, and each must add one box, hence
        // shown + 2. The count is asserted because back() needs a box to exist.
        const std::size_t shown = boxes.Boxes().size();
        EXPECT_FALSE(sheet.SetActivePage(1));
        EXPECT_FALSE(sheet.PressOk());
        EXPECT_TRUE(sheet.isVisible());
        EXPECT_EQ(sheet.ActivePage(), &first);
        ASSERT_EQ(boxes.Boxes().size(), shown + 2);
        EXPECT_EQ(boxes.Boxes().back().title, "Settings");
        EXPECT_EQ(boxes.Boxes().back().text, "Bars must be a whole number from -32768 to 32767.");
        EXPECT_TRUE(first.m_bars->Edit()->hasFocus());
        EXPECT_EQ(first.m_stored, 0) << "nothing read from the page";
    }
    first.m_bars->Edit()->clear();
    QTest::keyClicks(first.m_bars->Edit(), "12");
    EXPECT_TRUE(sheet.SetActivePage(1)) << "the disabled entry's text is not checked";
    // Leaving the page ran OnKillActive, which read the 12.
    EXPECT_EQ(first.m_stored, 12);
    EXPECT_TRUE(sheet.PressOk());
    // The pages are locals declared after the sheet and so are destroyed before it. Removing them
    // first means the sheet does not have to deal with pages that are already gone.
    sheet.RemovePage(&second);
    sheet.RemovePage(&first);
}

} // namespace
