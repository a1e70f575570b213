// The symbol page's lists over a small fake symbol database: which rows each choice and starting
// letter shows, the symbols a pick adds and hands to the request, and the futures and FOREX forms
// of each data source.

#include "dialogs/import/ImportSelectPage.h"
#include "ScriptedDialogs.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportSourcePage.h"
#include "dialogs/import/ImportStartPage.h"
#include "import/ImportFixture.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <tuple>

namespace {

using dialogs::CImportSelectPage;
using dialogs::CImportSheet;
using dialogs::ImportSymbolCatalog;
using dialogs::test::ScriptedDialogs;

// Puts the wizard's symbol page over in-memory symbol rows, scripted message boxes and a real
// import sheet. The fixture gives the sheet its CatalogServices, whose catalog reads the rows by
// reference, so a test can change them and see the change at the page's next query. A test opens
// the page with openPage, makes choices through its controls and handlers, then checks the lists,
// the request's tree or the symbol text formed. Each openPage replaces the sheet, so a page
// pointer from an earlier call must not be used after it.
struct FakeSecurity {
    std::string name;
    std::string symbol;
    // Compared with the type the page asks for: the expected lists put 0 under Stocks, 2 under
    // Mutual Funds and 5 under Indices. These are not the market types the request ends up with.
    short type;
    // A row is returned only when this id is among the source ids passed to the query, so with {7}
    // Alcoa stays out although its type and letter fit.
    long source;
};

// Rows as the symbol database would give them, by name; the filters follow the catalog's promise.
struct FakeSymbols {
    // The fake does not sort, so rows reach the page in this order.
    std::vector<FakeSecurity> securities = {
        {"3M Co", "MMM", 0, 7},           {"Alcoa", "AA", 0, 8}, // another symbol source than the exchange's
        {"Amex Composite", "$XAX", 5, 7}, {"Apple Inc", "AAPL", 0, 7},  {"Dow Jones Industrials", "$INDU", 5, 7},
        {"Microsoft", "MSFT", 0, 7},      {"Minnesota Fund", "", 0, 7}, // no symbol: not listed
        {"Vanguard 500", "VFINX", 2, 7},
    };
    std::vector<ImportSymbolCatalog::Entry> futures = {{"Crude Oil", "CL"}, {"E-mini S&P 500", "ES"}};
    // Only the Euro has the third value true, and its row is expected as "Euro*"; a test that
    // selects it must use the name with the star.
    std::vector<ImportSymbolCatalog::Entry> forex = {
        {"Euro", "EUR", true}, {"Japanese Yen", "JPY", false}, {"US Dollar", "USD", false}};
    // Given for whatever group is asked; a test sets other ids here to stand for another exchange.
    std::vector<long> sources = {7};
    // The group of the latest SymbolSources call; 0 means that none was asked yet.
    long askedGroup = 0;
};

class FakeCatalog : public ImportSymbolCatalog {
public:
    // Keeps a reference, not a copy, so the FakeSymbols must outlive the catalog.
    explicit FakeCatalog(FakeSymbols& symbols) : m_symbols(symbols) {}

    std::vector<std::string> ForexCurrencies() override
    {
        std::vector<std::string> codes;
        for (const Entry& entry : m_symbols.forex)
            codes.push_back(entry.symbol);
        return codes;
    }
    std::vector<Entry> ForexPairs() override { return m_symbols.forex; }
    std::vector<Entry> Futures() override { return m_symbols.futures; }
    // A row must pass type, letter and source together. For type 0, 'A' and sources {7} only Apple
    // Inc remains: Alcoa fits the first two but has source 8.
    std::vector<Entry> Securities(short type, char letter, const std::vector<long>& sourceIds) override
    {
        std::vector<Entry> rows;
        for (const FakeSecurity& row : m_symbols.securities) {
            const char first = row.name.empty() ? '\0' : row.name[0];
            // Letter 0 takes every name, '#' takes names that do not begin with a letter, such as
            // "3M Co", and any other value must equal the first character exactly, case included.
            // The cast is needed because isalpha is undefined for negative char values.
            const bool letterFits =
                letter == 0 || (letter == '#' ? !std::isalpha(static_cast<unsigned char>(first)) : first == letter);
            if (row.type == type && letterFits &&
                std::find(sourceIds.begin(), sourceIds.end(), row.source) != sourceIds.end())
                rows.push_back({row.name, row.symbol});
        }
        // Rows with an empty symbol are still returned, as Minnesota Fund is for 'M', so that
        // leaving them out is tested as the page's own work.
        return rows;
    }
    // Records the group and gives the same ids whatever the arguments are, so a test checks
    // askedGroup to learn which exchange was meant.
    std::vector<long> SymbolSources(long group, long) override
    {
        m_symbols.askedGroup = group;
        return m_symbols.sources;
    }

private:
    FakeSymbols& m_symbols;
};

class CatalogServices : public dialogs::ImportWizardServices {
public:
    // Notes the market type it was called with and leaves it unchanged. The "Name of " prefix lets
    // a test tell a looked-up name from one taken from the catalog row.
    std::string LookupSymbol(const std::string& ticker, short& marketType, long, long) override
    {
        presetKinds.push_back(marketType);
        return "Name of " + ticker;
    }
    // Each call makes a new catalog over the same rows; a null result stands for a symbol database
    // that cannot be opened.
    std::unique_ptr<ImportSymbolCatalog> OpenSymbolCatalog() override
    {
        return withCatalog ? std::make_unique<FakeCatalog>(symbols) : nullptr;
    }

    FakeSymbols symbols;
    bool withCatalog = true;
    // Grows by one for each lookup and is never cleared here, so it also shows how many lookups
    // were made.
    std::vector<short> presetKinds;
};

// Used both as the sheet's data source type and as the [Data Source ID] of the row changed in the
// portfolio.
constexpr long kESignal = 3;

class ImportSelectPageTest : public importtest::PortfolioFixture {
protected:
    // A download sheet on the symbol page for the data-source type.
    CImportSelectPage* openPage(long sourceType)
    {
        // The old sheet was given a raw pointer to the old request, so it has to go before the
        // request is replaced.
        m_sheet.reset();
        m_request = std::make_unique<CImportRequest>(1, &m_db);
        m_sheet = std::make_unique<CImportSheet>(nullptr, m_request.get(), m_boxes, &m_services);
        m_sheet->show();
        EXPECT_TRUE(m_sheet->SetImportType(CImportSheet::kKindDownload));
        // The source type and periodicity are set before the page is made active, so that its
        // activation already works with them.
        m_sheet->State().dataSourceType = sourceType;
        // The same value that ImportSourcePageTest.cpp names kDaily.
        m_sheet->State().periodicity = 0x20001;
        EXPECT_TRUE(m_sheet->SetActivePage(m_sheet->SelectPage()));
        return m_sheet->SelectPage();
    }
    // The letter is a position in the "Starting with:" list, not a character; -1 leaves that list
    // alone. Each handler is called directly after its combo is set, so the step does not rest on
    // which combo signal the page listens to.
    static void choose(CImportSelectPage* page, long selectFrom, int letter = -1)
    {
        // The choice constant serves as the list position, which holds only while the page offers
        // its choices in the order of the constants.
        page->SelectFromCombo()->setCurrentIndex(static_cast<int>(selectFrom));
        page->OnSelectFromChanged();
        if (letter >= 0) {
            // This has to follow the choice above: the letter list has 27 entries for stocks and
            // mutual funds but only one otherwise, so position 13 would not exist before the
            // switch.
            page->StartingWithCombo()->setCurrentIndex(letter);
            page->OnStartingWithChanged(letter);
        }
    }
    static std::vector<std::string> column(QTreeWidget* list, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts.push_back(list->topLevelItem(i)->text(column).toStdString());
        return texts;
    }
    // Matches the whole text of the first column. An unknown name leaves nothing selected, and the
    // test then fails at its later checks.
    static void selectAvailable(CImportSelectPage* page, const std::string& name)
    {
        QTreeWidget* list = page->AvailableList();
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0).toStdString() == name)
                list->topLevelItem(i)->setSelected(true);
    }

    // Members are destroyed in reverse order, so the sheet, declared last, goes before the
    // request, services and boxes it was given. Keep it last.
    ScriptedDialogs m_boxes;
    CatalogServices m_services;
    std::unique_ptr<CImportRequest> m_request;
    std::unique_ptr<CImportSheet> m_sheet;
};

TEST_F(ImportSelectPageTest, EachChoiceAndStartingLetterListsItsRows)
{
    CImportSelectPage* page = openPage(kESignal);
    // Nothing has been chosen yet, so this shows that opening the page already asks for the
    // exchange's sources.
    EXPECT_NE(m_services.symbols.askedGroup, 0) << "the exchange's symbol source group is asked";
    using Page = CImportSelectPage;
    // '#' comes first and the letters follow, so a letter's position is its place in the alphabet:
    // M is 13, Z is 26, and the full list has 27 entries.
    const int kHash = 0;
    const int kLetterA = 1;
    const int kLetterM = 13;
    const int kLetterV = 22;
    const int kLetterZ = 26;
    const struct {
        long selectFrom;
        int letter;
        std::vector<std::string> names;
        bool enabled;
    } cases[] = {
        {Page::kManualEntry, -1, {"Enter symbols or select type."}, false},
        {Page::kIndices, -1, {"Amex Composite", "Dow Jones Industrials"}, true},
        {Page::kStocks, kLetterA, {"Apple Inc"}, true}, // Alcoa is another source's
        {Page::kStocks, kHash, {"3M Co"}, true},
        {Page::kStocks, kLetterM, {"Microsoft"}, true}, // a row without a symbol is left out
        {Page::kStocks, kLetterZ, {"No names match criteria."}, false},
        {Page::kMutualFunds, kLetterV, {"Vanguard 500"}, true},
        {Page::kFutures, -1, {"Crude Oil", "E-mini S&P 500"}, true},
        {Page::kForex, -1, {"Euro*", "Japanese Yen", "US Dollar"}, true},
    };
    for (const auto& c : cases) {
        // All cases run on one page, so each also checks that nothing is left over from the one
        // before, such as the 27 letters when futures follow mutual funds.
        choose(page, c.selectFrom, c.letter);
        EXPECT_EQ(column(page->AvailableList(), 0), c.names) << c.selectFrom << " " << c.letter;
        // The list is disabled when its single row is a message and not a name that can be picked.
        EXPECT_EQ(page->AvailableList()->isEnabled(), c.enabled) << c.selectFrom << " " << c.letter;
        const bool lettered = c.selectFrom == Page::kStocks || c.selectFrom == Page::kMutualFunds;
        EXPECT_EQ(page->StartingWithCombo()->isEnabled(), lettered) << c.selectFrom;
        EXPECT_EQ(page->StartingWithCombo()->count(), lettered ? 27 : 1) << c.selectFrom;
        EXPECT_EQ(page->SymbolsLabel()->text(), c.selectFrom == Page::kManualEntry ? "Symbols:" : "Find Name:");
    }

    // A name typed for stocks moves "Starting with:" to its letter and marks the first match.
    choose(page, Page::kStocks, kLetterA);
    // The list stands at A and the text is in lower case: the page has to move to M by itself and
    // find Microsoft regardless of case.
    page->OnSymbolsEdited("mic");
    EXPECT_EQ(page->StartingWithCombo()->currentText(), "M");
    ASSERT_EQ(page->AvailableList()->selectedItems().size(), 1);
    EXPECT_EQ(page->AvailableList()->selectedItems().front()->text(1), "MSFT");

    // Another exchange lists the rows of its own symbol sources.
    const int nasdaq = page->ExchangeCombo()->findText("NASDAQ");
    ASSERT_GE(nasdaq, 0);
    m_services.symbols.sources = {8};
    choose(page, Page::kStocks, kLetterA);
    page->ExchangeCombo()->setCurrentIndex(nasdaq);
    page->OnExchangeChosen(nasdaq);
    EXPECT_EQ(m_services.symbols.askedGroup, 1);
    // Apple Inc also begins with A but has source 7, so it must drop out now that the exchange's
    // sources are {8}.
    EXPECT_EQ(column(page->AvailableList(), 0), std::vector<std::string>{"Alcoa"});

    // Without the symbol database only manual entry is offered.
    m_services.withCatalog = false;
    // A new sheet is opened because the missing catalog only shows when the services are asked for
    // one again.
    page = openPage(kESignal);
    EXPECT_EQ(page->SelectFromCombo()->currentIndex(), Page::kManualEntry);
    EXPECT_FALSE(page->SelectFromCombo()->isEnabled());
    // A disabled combo can still be set from code, so this checks that the page answers with a
    // message even then.
    choose(page, Page::kStocks, kLetterA);
    EXPECT_EQ(column(page->AvailableList(), 0), std::vector<std::string>{"Database not available."});
}

TEST_F(ImportSelectPageTest, TheDataSourceDecidesWhichListsAreOffered)
{
    // The lists are compared whole and in order, since choose relies on the positions. Manual
    // entry, indices, stocks and funds are common to all four sources; futures and FOREX depend on
    // the source.
    const struct {
        long sourceType;
        std::vector<std::string> choices;
    } cases[] = {
        {kESignal, {"Manual Entry", "Indices", "Stocks", "Mutual Funds", "Futures", "FOREX"}},
        {2, {"Manual Entry", "Indices", "Stocks", "Mutual Funds", "Futures"}},
        {5, {"Manual Entry", "Indices", "Stocks", "Mutual Funds"}},
        {7, {"Manual Entry", "Indices", "Stocks", "Mutual Funds"}},
    };
    for (const auto& c : cases) {
        CImportSelectPage* page = openPage(c.sourceType);
        std::vector<std::string> choices;
        for (int i = 0; i < page->SelectFromCombo()->count(); ++i)
            choices.push_back(page->SelectFromCombo()->itemText(i).toStdString());
        EXPECT_EQ(choices, c.choices) << c.sourceType;
    }
}

TEST_F(ImportSelectPageTest, PickedSymbolsReachTheRequestWithTheirKinds)
{
    CImportSelectPage* page = openPage(kESignal);
    choose(page, CImportSelectPage::kStocks, 1);
    selectAvailable(page, "Apple Inc");
    page->OnAddSymbol();
    choose(page, CImportSelectPage::kIndices);
    selectAvailable(page, "Dow Jones Industrials");
    page->OnAddSymbol();
    // The default exchange keeps stock hours: futures and FOREX ask first.
    choose(page, CImportSelectPage::kFutures);
    selectAvailable(page, "E-mini S&P 500");
    // The answer has to be queued before OnAddSymbol, because the question is asked during that
    // call.
    m_boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    page->OnAddSymbol();
    choose(page, CImportSelectPage::kForex);
    selectAvailable(page, "Euro*");
    m_boxes.QueueAnswer(dialogs::DialogServices::Answer::Yes);
    page->OnAddSymbol();
    // Four picks but two lookups: the stock and the index keep the names of their catalog rows.
    EXPECT_EQ(m_services.presetKinds, (std::vector<short>{5, 4})) << "futures and FOREX are looked up as such";
    EXPECT_EQ(column(page->ChosenList(), 0), (std::vector<std::string>{"AAPL", "$INDU", "ES #F", "EUR A0-FX"}));
    EXPECT_EQ(column(page->ChosenList(), 1),
              (std::vector<std::string>{"Apple Inc", "Dow Jones Industrials", "Name of ES #F", "Name of EUR A0-FX"}));

    // The chosen list outlives a trip back to the source page.
    ASSERT_TRUE(m_sheet->SetActivePage(m_sheet->SourcePage()));
    ASSERT_TRUE(m_sheet->SetActivePage(page));
    EXPECT_EQ(page->ChosenList()->topLevelItemCount(), 4);

    // The tree is read only after this call, which hands the picked symbols to the request.
    ASSERT_EQ(page->OnWizardNext().kind, dialogs::PropertyPage::WizardMove::Kind::Default)
        << ::testing::PrintToString(m_boxes.Titles());
    const CImportDataTreeNode* top = m_request->GetTree() ? m_request->GetTree()->GetFirstChild() : nullptr;
    ASSERT_NE(top, nullptr);
    std::vector<std::string> nodes;
    // The symbols are the children of the tree's first node. Their market types use other numbers
    // than the catalog: Apple goes from 0 to 1 and $INDU from 5 to 3, while 5 here marks the
    // futures pick.
    for (const CImportDataTreeNode* node = top->GetFirstChild(); node; node = node->GetNextSibling())
        nodes.push_back(node->GetSymbol() + ":" + std::to_string(node->data().marketType));
    EXPECT_EQ(nodes, (std::vector<std::string>{"AAPL:1", "$INDU:3", "ES #F:5", "EUR A0-FX:4"}));
}

TEST_F(ImportSelectPageTest, ASourceWithAnExternalDownloaderOffersToRunIt)
{
    constexpr long kRunsDownloader = 0x10000;
    for (const bool external : {false, true}) {
        // The bit is set or cleared explicitly in each pass, so neither depends on the flags the
        // portfolio starts with. It is done before openPage so that the new sheet finds it.
        m_db.Connection()->Exec(std::string("UPDATE [Data Sources] SET [Flags] = ") +
                                (external ? "[Flags] | " : "[Flags] & ~") + std::to_string(kRunsDownloader) +
                                " WHERE [Data Source ID] = " + std::to_string(kESignal));
        CImportSelectPage* page = openPage(kESignal);
        choose(page, CImportSelectPage::kStocks, 1);
        selectAvailable(page, "Apple Inc");
        page->OnAddSymbol();
        // At most three presses of Next, so a wizard that stops on a page ends in the assertion
        // below and not in an endless loop.
        for (int i = 0; i < 3 && m_sheet->ActivePage() != m_sheet->StartPage(); ++i)
            ASSERT_TRUE(m_sheet->PressNext()) << ::testing::PrintToString(m_boxes.Titles());
        ASSERT_EQ(m_sheet->ActivePage(), m_sheet->StartPage());
        QCheckBox* box = m_sheet->StartPage()->ExternalDownloaderBox();
        // isVisibleTo asks about the box relative to its page, so the result does not depend on
        // the window really being on screen.
        ASSERT_EQ(box->isVisibleTo(m_sheet->StartPage()), external);
        if (external) {
            EXPECT_EQ(box->text().toStdString(), "Invoke external data downloader to request any missing data.");
            box->setChecked(true);
        }
        ASSERT_TRUE(m_sheet->PressFinish());
        EXPECT_EQ(m_request->IsUpdateNeeded(), external) << "the downloader runs only when offered and ticked";
    }
}

TEST_F(ImportSelectPageTest, FuturesAndForexPicksTakeTheDataSourcesSymbolForm)
{
    // The years come from the clock so that the December contract always lies ahead. Run in 2025,
    // nextYear is "2026", its digit "6", and the symbol expected is "ES Z6".
    const QDate today = QDate::currentDate();
    const std::string nextYear = std::to_string(today.year() + 1);
    const std::string nextYearDigit = std::to_string((today.year() + 1) % 10);
    const int kDecember = 11;
    // The position after the twelve months; it gives "A0" in place of a month letter and year.
    const int kSpot = 12;
    // Month positions count from 0. Position 2 gives "03" in "ES2503" for source 2, but the letter
    // H in "ES H09" for source 3; 0, 5 and 11 give F, M and Z. Source 1 takes the bare symbol.
    const struct {
        long sourceType;
        bool continuous;
        bool adjusted;
        int month; // position in the month list
        std::string year;
        std::string symbol;
    } futures[] = {
        {2, true, true, 0, "2025", "ES1700"},
        {2, true, false, 0, "2025", "ES1600"},
        {2, false, false, 2, "25", "ES2503"},
        {kESignal, true, false, 0, "2025", "ES #F"},
        {kESignal, false, false, 2, "9", "ES H09"}, // a contract already past keeps two digits
        {kESignal, false, false, kDecember, nextYear, "ES Z" + nextYearDigit},
        {kESignal, false, false, kSpot, nextYear, "ES A0"},
        {4, false, false, 0, "2031", "ESF1"},
        {9, false, false, 5, "2030", "ESM0"},
        {1, false, false, 5, "2030", "ES"},
    };
    for (const auto& c : futures) {
        CImportSelectPage* page = openPage(c.sourceType);
        (c.continuous ? page->ContinuousRadio() : page->ForMonthRadio())->setChecked(true);
        page->AdjustedBox()->setChecked(c.adjusted);
        page->MonthCombo()->setCurrentIndex(c.month);
        page->YearEdit()->setText(QString::fromStdString(c.year));
        EXPECT_EQ(page->FormFuturesSymbol("ES"), c.symbol) << c.sourceType << " " << c.month << " " << c.year;
    }

    // Inverting puts the listed currency before the base, as in "EUR.USD" against "USD.JPY". For
    // source 4 the quote source gives the first letter, B for position 0 and T for 1. Source 3
    // leaves out a USD base but writes a JPY one in front.
    const struct {
        long sourceType;
        std::string base;
        int quoteSource;
        bool inverted;
        std::string currency;
        std::string symbol;
    } forex[] = {
        {4, "USD", 0, false, "JPY", "BUSDJPY"},
        {4, "USD", 1, true, "EUR", "TEURUSD"},
        {9, "USD", 0, false, "JPY", "USD.JPY"},
        {9, "USD", 0, true, "EUR", "EUR.USD"},
        {kESignal, "USD", 0, false, "EUR", "EUR A0-FX"},
        {kESignal, "JPY", 0, false, "EUR", "JPYEUR A0-FX"},
        {1, "JPY", 0, false, "EUR", "EUR"},
    };
    for (const auto& c : forex) {
        CImportSelectPage* page = openPage(c.sourceType);
        page->BaseCurrencyCombo()->setCurrentText(QString::fromStdString(c.base));
        page->QuoteSourceCombo()->setCurrentIndex(c.quoteSource);
        EXPECT_EQ(page->FormForexSymbol(c.currency, c.inverted), c.symbol) << c.sourceType << " " << c.base;
    }

    // Two-digit years cycle 00 to 99; four-digit years step plainly.
    CImportSelectPage* page = openPage(kESignal);
    for (const auto& [from, step, to] : {std::tuple{"99", 1, "00"}, {"00", -1, "99"}, {"2026", 1, "2027"}}) {
        page->YearEdit()->setText(from);
        page->OnYearSpin(step);
        EXPECT_EQ(page->YearEdit()->text(), to) << from;
    }
    // The base-currency note is shown once.
    page->OnBaseCurrencyChosen();
    page->OnBaseCurrencyChosen();
    const std::vector<std::string> titles = m_boxes.Titles();
    // The boxes belong to the fixture and are kept across openPage, so this counts the note over
    // the whole test.
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "FOREX Base Information"), 1);
}

} // namespace
