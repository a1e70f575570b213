/*
 * Builds the list of symbols to download and, on Next, turns each chosen row into a series node of
 * the import request. Symbols reach the chosen list by two paths: typed text is split and looked
 * up by OnAddSymbols, while rows picked from the symbol catalogue are first put into the data
 * source's own notation by OnAddSymbol; both end in AddChosenSymbol. The group, first letter and
 * exchange are shared state from which the available list is reloaded. SetSheet has to run before
 * OnSetActive, since it opens the catalogue; with a null catalogue the page is left with manual
 * entry.
 */
#include "dialogs/import/ImportSelectPage.h"

#include "database/common/DataSourceTypes.h"
#include "database/common/MarketType.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/symboldb/TDBSymbolsSet.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "foundation/text/NumberText.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"
#include "import/request/ImportRequest.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <functional>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Select Symbols to Download";
// The chosen list's columns.
constexpr int kSymbolColumn = 0;
constexpr int kNameColumn = 1;
// Type and exchange ID sit in hidden columns. The rows are the record of what was chosen, so
// OnWizardNext reads both numbers back from the cell text.
constexpr int kTypeColumn = 2;
constexpr int kExchangeColumn = 3;
// The available list's columns.
constexpr int kAvailableNameColumn = 0;
constexpr int kAvailableSymbolColumn = 1;
// The month choice after December: spot, "A" among the futures month codes (eSignal only).
constexpr int kSpotMonth = 13;
// Both Prophet endings stand where a dated contract has its year and month: root ES gives ES1700
// when adjusted, ES2503 for March 2025.
constexpr const char* kProphetAdjusted = "1700";
constexpr const char* kProphetContinuous = "1600";
constexpr const char* kESignalContinuous = " #F";
constexpr const char* kESignalForexEnding = " A0-FX";
// Two-digit years: up to 50 are this century's, above 50 the last one's.
constexpr long kCenturyPivot = 50;
constexpr long kCentury = 100;
constexpr long kThisCentury = 2000;
constexpr long kLastCentury = 1900;
constexpr long kDecade = 10;
constexpr long kFourDigitYears = 1000;
constexpr const char* kUsDollar = "USD";
// First entry of the letter choice, at index 0, and also the letter handed to the catalogue for
// it. A is therefore index 1 and Z index 26.
constexpr char kNoLetter = '#';
constexpr int kLetterCount = 26;
// The last minute of a day, 23:59, in seconds: a close after it is a 24-hour exchange.
constexpr long kLastMinuteOfDay =
    (foundation::kLastHour * foundation::kMinutesPerHour + foundation::kLastMinute) * foundation::kSecondsPerMinute;
// The name column takes the list's width but for the symbol column and a scroll bar's room.
constexpr int kNameWidthReserve = 96;
constexpr int kSpinWidth = 18;

// Text made up of blanks, tabs and line ends gives an empty string; that case has to leave early,
// as there is no first position to cut from.
std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    // Some character is known to exist here, so the second search cannot fail. For " ES " first is
    // 1 and last is 2, which gives a length of 2.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Splits at the separator; double quotes group text that holds it.
std::vector<std::string> Tokens(const std::string& text, char separator)
{
    // Quote marks are dropped wherever they stand, and an unclosed one holds to the end of the
    // text. Empty tokens are kept, so "A,,B" gives three and the caller has to skip the blank one.
    std::vector<std::string> tokens;
    std::string token;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (c == separator && !quoted) {
            tokens.push_back(Trim(token));
            token.clear();
            continue;
        }
        token += c;
    }
    // The last token has no separator behind it. An empty text therefore still yields one empty
    // token.
    tokens.push_back(Trim(token));
    return tokens;
}

// Pads 7 to "07". Longer values pass unshortened, so callers cut a year with a modulo first.
std::string TwoDigits(long value)
{
    const std::string text = std::to_string(value);
    return text.size() < 2 ? "0" + text : text;
}

// Only the arrows of a spin box: each step goes to the page, which keeps the year in its edit.
class StepSpin : public QAbstractSpinBox {
public:
    StepSpin(QWidget* parent, std::function<void(int)> step) : QAbstractSpinBox(parent), m_step(std::move(step))
    {
        setFixedWidth(kSpinWidth);
        setReadOnly(true);
    }
    // The step count is signed and nothing is stored here; wrapping and limits are up to the
    // page's handler.
    void stepBy(int steps) override { m_step(steps); }

protected:
    // The base class reports no possible steps for a read-only box, which would leave the arrows
    // dead, so both are enabled here.
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }

private:
    std::function<void(int)> m_step;
};

} // namespace

// The signals are connected after all controls are built and filled, so no handler runs on a
// half-built page.
CImportSelectPage::CImportSelectPage() : CImportPage(kPageCaption)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    m_selectCombo = new QComboBox(this);
    m_lettersLabel = new QLabel("Starting with:", this);
    m_letters = new QComboBox(this);
    top->addWidget(new QLabel("Select From:", this), 0, 0);
    top->addWidget(m_selectCombo, 0, 1);
    top->addWidget(m_lettersLabel, 0, 2);
    top->addWidget(m_letters, 0, 3);
    m_symbolsLabel = new QLabel("Symbols:", this);
    m_symbols = new QLineEdit(this);
    m_add = new QPushButton("Add Symbol", this);
    m_add->setDefault(true);
    top->addWidget(m_symbolsLabel, 1, 0);
    top->addWidget(m_symbols, 1, 1, 1, 2);
    top->addWidget(m_add, 1, 3);
    m_exchanges = new QComboBox(this);
    m_newExchange = new QPushButton("New...", this);
    top->addWidget(new QLabel("Exchange:", this), 2, 0);
    top->addWidget(m_exchanges, 2, 1, 1, 2);
    top->addWidget(m_newExchange, 2, 3);
    layout->addLayout(top);

    m_available = new QTreeWidget(this);
    m_available->setRootIsDecorated(false);
    m_available->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_available->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_available->setHeaderLabels({"Name", "Symbol"});
    // Without this the last section would take the spare width; the name column is to stretch
    // while the symbol column keeps its fixed width.
    m_available->header()->setStretchLastSection(false);
    m_available->header()->setSectionResizeMode(kAvailableNameColumn, QHeaderView::Stretch);
    m_available->setColumnWidth(kAvailableSymbolColumn, kSymbolWidth);
    layout->addWidget(m_available, 1);

    m_options = new QGroupBox(this);
    auto* options = new QGridLayout(m_options);
    m_continuous = new QRadioButton("Continuous", m_options);
    m_adjusted = new QCheckBox("Adjusted", m_options);
    m_forMonth = new QRadioButton("For Month:", m_options);
    m_month = new QComboBox(m_options);
    m_yearLabel = new QLabel("Year:", m_options);
    m_year = new QLineEdit(m_options);
    m_yearSpin = new StepSpin(m_options, [this](int steps) { OnYearSpin(steps); });
    options->addWidget(m_continuous, 0, 0);
    options->addWidget(m_adjusted, 0, 1);
    options->addWidget(m_forMonth, 1, 0);
    options->addWidget(m_month, 1, 1);
    options->addWidget(m_yearLabel, 1, 2);
    options->addWidget(m_year, 1, 3);
    options->addWidget(m_yearSpin, 1, 4);
    m_baseLabel = new QLabel("Base Currency:", m_options);
    m_base = new QComboBox(m_options);
    m_sourceLabel = new QLabel("Source:", m_options);
    m_source = new QComboBox(m_options);
    // FormForexSymbol puts the first letter of the chosen entry in front of the pair, so the
    // entries have to differ in that letter.
    m_source->addItems({"Barclays", "Tullet"});
    m_source->setCurrentIndex(0);
    options->addWidget(m_baseLabel, 2, 0);
    options->addWidget(m_base, 2, 1);
    options->addWidget(m_sourceLabel, 2, 2);
    options->addWidget(m_source, 2, 3, 1, 2);
    layout->addWidget(m_options);

    m_chosen = new QTreeWidget(this);
    m_chosen->setRootIsDecorated(false);
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_chosen->setHeaderLabels({"Symbol", "Name", "Type", "EID"});
    m_chosen->setColumnWidth(kSymbolColumn, kSymbolWidth);
    m_chosen->setColumnWidth(kNameColumn, std::max(kSymbolWidth, m_chosen->width() - kNameWidthReserve));
    m_chosen->setColumnHidden(kTypeColumn, true);
    m_chosen->setColumnHidden(kExchangeColumn, true);
    layout->addWidget(m_chosen, 1);
    m_remove = new QPushButton("Remove", this);
    layout->addWidget(m_remove);

    // activated and textEdited fire for the user's actions, not for setCurrentIndex, setText or
    // clear. Code that changes these controls has to call the handler itself where its effect is
    // wanted.
    connect(m_selectCombo, &QComboBox::activated, this, [this] { OnSelectFromChanged(); });
    connect(m_letters, &QComboBox::activated, this, &CImportSelectPage::OnStartingWithChanged);
    connect(m_symbols, &QLineEdit::textEdited, this, &CImportSelectPage::OnSymbolsEdited);
    connect(m_symbols, &QLineEdit::returnPressed, this, &CImportSelectPage::OnAddSymbol);
    connect(m_add, &QPushButton::clicked, this, &CImportSelectPage::OnAddSymbol);
    connect(m_remove, &QPushButton::clicked, this, &CImportSelectPage::OnRemove);
    connect(m_exchanges, &QComboBox::activated, this, &CImportSelectPage::OnExchangeChosen);
    connect(m_newExchange, &QPushButton::clicked, this, &CImportSelectPage::OnNewExchange);
    // toggled, by contrast, also fires when code changes the button. The two radio buttons share a
    // parent and exclude each other, so watching one covers both.
    connect(m_continuous, &QRadioButton::toggled, this, [this] { OnContractChanged(); });
    connect(m_base, &QComboBox::activated, this, [this] { OnBaseCurrencyChosen(); });
    connect(m_available, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_chosen, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(m_available, &QTreeWidget::itemDoubleClicked, this, [this] { OnAddSymbol(); });
}

CImportSelectPage::~CImportSelectPage() = default;

void CImportSelectPage::SetSheet(CImportSheet* sheet)
{
    // A null sheet drops the catalogue. Later code tests m_catalog before use and takes null to
    // mean that no names can be listed.
    CImportPage::SetSheet(sheet);
    m_catalog = sheet ? sheet->Services().OpenSymbolCatalog() : nullptr;
}

long CImportSelectPage::SourceType() const
{
    // Read from the sheet's state on each call instead of being kept, so a changed source takes
    // effect at once. It is 0 while the page has no sheet.
    return ImportSheet() ? ImportSheet()->State().dataSourceType : 0;
}

bool CImportSelectPage::OnSetActive()
{
    ImportSheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    CUDBDatabase* database = GetDatabase();
    // Skipped once the page has been activated, so that coming back does not reset the exchange or
    // the base currency the user chose.
    if (!IsActivated()) {
        FillBaseCurrencies();
        if (database) {
            // The exchange of the last import comes first, then the database's default one. The
            // fallback 0 means no exchange, and LoadSymbolSources then finds no sources.
            m_exchangeId =
                foundation::WholeNumberOr(database->GetSetting(UDBSettingsKeys::kLastImportExchange,
                                                               std::to_string(database->GetDefaultExchangeId())),
                                          0);
            FillExchanges();
        }
    }

    const long type = SourceType();
    m_adjusted->setEnabled(type == kSourceProphet);
    m_adjusted->setChecked(type == kSourceProphet);
    // IQFeed and Interactive Brokers know no continuous contract.
    const bool monthOnly = type == kSourceIQFeed || type == kSourceInteractiveBrokers;
    m_continuous->setEnabled(!monthOnly);
    (monthOnly ? m_forMonth : m_continuous)->setChecked(true);
    // Called directly because toggled stays silent when the button already had the wanted state,
    // as on a second visit with the same source. The enabled states must still follow the source.
    OnContractChanged();

    const QDate today = QDate::currentDate();
    // Refilled on each visit, since the spot entry depends on the source, which may have changed
    // since the last one.
    m_month->clear();
    for (int month = 1; month <= foundation::kMonthsPerYear; ++month)
        m_month->addItem(QString::fromStdString(foundation::App().GetMonthName(month, true)));
    if (type == kSourceESignal)
        m_month->addItem("Spot");
    // Combo indices start at 0 and months at 1: March is month 3 at index 2. FormFuturesSymbol
    // adds the 1 back.
    m_month->setCurrentIndex(today.month() - 1);
    m_year->setText(QString::number(today.year()));

    // Has to come before OnSelectFromChanged below, which lists securities by these source IDs.
    // They depend on the source type as well as on the exchange.
    LoadSymbolSources();

    const long previous = m_selectFrom;
    m_selectCombo->clear();
    // The index of an entry is stored as m_selectFrom and compared with the group constants, so
    // the order is fixed. The optional entries come last; leaving them out shifts none of the
    // others.
    m_selectCombo->addItems({"Manual Entry", "Indices", "Stocks", "Mutual Funds"});
    if (type != kSourceQuotesPlus && type != kSourceHistoryServer) {
        m_selectCombo->addItem("Futures");
        if (type != kSourceProphet)
            m_selectCombo->addItem("FOREX");
    }
    // Without the symbol database only manual entry is of use: the choice is not offered, so that
    // no one is left on a list that cannot be filled.
    const bool keep = m_catalog && previous >= 1 && previous < m_selectCombo->count();
    // FOREX has index 5. After a change to Prophet the list has five entries, 5 < 5 fails, and the
    // page returns to manual entry instead of keeping a group that is gone.
    m_selectCombo->setCurrentIndex(keep ? static_cast<int>(previous) : static_cast<int>(kManualEntry));
    m_selectCombo->setEnabled(m_catalog != nullptr);
    // setCurrentIndex does not emit activated, so labels, options and the available list are
    // brought in line here.
    OnSelectFromChanged();
    return CImportPage::OnSetActive();
}

void CImportSelectPage::OnNewExchange()
{
    if (RunExchangeList())
        FillExchanges();
}

void CImportSelectPage::FillExchanges()
{
    FillExchangeChoice(m_exchanges, m_exchangeId);
}

void CImportSelectPage::FillBaseCurrencies()
{
    // USD comes first and is skipped when the catalogue names it, so it is listed once and is
    // there even without a catalogue.
    m_base->clear();
    m_base->addItem(kUsDollar);
    if (m_catalog)
        for (const std::string& code : m_catalog->ForexCurrencies())
            if (!code.empty() && code != kUsDollar)
                m_base->addItem(QString::fromStdString(code));
    m_base->setCurrentIndex(0);
}

void CImportSelectPage::LoadSymbolSources()
{
    // Cleared before the checks, so that an early return leaves no sources rather than those of
    // the exchange chosen before.
    m_symbolSourceIds.clear();
    CUDBDatabase* database = GetDatabase();
    CExchangeInfo exchange;
    if (m_exchangeId == 0 || !database || !database->GetExchange(m_exchangeId, exchange))
        return;
    // Group 0 stands for an exchange without symbol sources; the list then stays empty and no
    // securities are queried.
    if (exchange.m_symbolSourceGroupId != 0 && m_catalog)
        m_symbolSourceIds = m_catalog->SymbolSources(exchange.m_symbolSourceGroupId, SourceType());
}

void CImportSelectPage::OnExchangeChosen(int index)
{
    const long id = static_cast<long>(m_exchanges->itemData(index).toLongLong());
    // activated also fires when the same entry is picked again; the reload is spared then.
    if (id == m_exchangeId)
        return;
    m_exchangeId = id;
    // The sources have to be renewed before the list, which is queried with them.
    LoadSymbolSources();
    LoadAvailableList();
    UpdateButtons();
}

void CImportSelectPage::OnSelectFromChanged()
{
    // An empty combo reports -1, which is raised to 0, the manual entry.
    m_selectFrom = std::max(0, m_selectCombo->currentIndex());
    m_symbolsLabel->setText(IsListChoice() ? "Find Name:" : "Symbols:");

    m_letters->clear();
    const bool lettered = m_selectFrom == kStocks || m_selectFrom == kMutualFunds;
    if (lettered) {
        m_letters->addItem(QString(kNoLetter));
        for (int letter = 0; letter < kLetterCount; ++letter)
            m_letters->addItem(QString(QChar('A' + letter)));
        // The letter survives a change of group: after D for stocks, mutual funds open at D too.
        m_letters->setCurrentIndex(static_cast<int>(m_letterIndex));
    } else {
        m_letters->addItem("All");
    }
    m_letters->setEnabled(lettered);
    m_lettersLabel->setEnabled(lettered);

    const bool futures = m_selectFrom == kFutures;
    const bool forex = m_selectFrom == kForex;
    m_options->setVisible(futures || forex);
    for (QWidget* control : std::initializer_list<QWidget*>{m_continuous, m_forMonth, m_adjusted, m_month, m_yearLabel,
                                                            m_year, m_yearSpin})
        control->setVisible(futures);
    m_baseLabel->setVisible(forex);
    m_base->setVisible(forex);
    // The quote source goes into the symbol for IQFeed alone, so it is shown for no other data
    // source.
    m_sourceLabel->setVisible(forex && SourceType() == kSourceIQFeed);
    m_source->setVisible(forex && SourceType() == kSourceIQFeed);

    LoadAvailableList();
    UpdateButtons();
    // Text typed earlier now serves as the name to find. The search runs over the listed rows, so
    // it has to follow the load.
    if (IsListChoice() && !m_symbols->text().isEmpty())
        OnSymbolsEdited(m_symbols->text());
}

void CImportSelectPage::ShowSingleItem(const char* text)
{
    // A row without flags is neither enabled nor selectable, so the name search and OnAddSymbol,
    // which both test ItemIsEnabled, pass over the message. The whole list stays disabled until a
    // load finds names.
    auto* item = new QTreeWidgetItem(m_available, {QString(text)});
    item->setFlags(Qt::NoItemFlags);
    m_available->setEnabled(false);
}

void CImportSelectPage::LoadAvailableList()
{
    m_available->clear();
    if (!IsListChoice()) {
        ShowSingleItem("Enter symbols or select type.");
        m_letters->setEnabled(false);
        m_lettersLabel->setEnabled(false);
        return;
    }
    if (!m_catalog) {
        ShowSingleItem("Database not available.");
        m_selectCombo->setEnabled(false);
        m_letters->setEnabled(false);
        m_lettersLabel->setEnabled(false);
        return;
    }
    // Override cursors stack, so this call needs its restore below. The early returns stand above
    // it for that reason, and a new one further down would have to restore the cursor and the
    // updates itself.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_available->setUpdatesEnabled(false);
    auto* loading = new QTreeWidgetItem(m_available, {QString("> Loading...")});
    std::vector<ImportSymbolCatalog::Entry> entries;
    bool forex = false;
    switch (m_selectFrom) {
    case kFutures:
        entries = m_catalog->Futures();
        break;
    case kForex:
        entries = m_catalog->ForexPairs();
        forex = true;
        break;
    default:
        // With no source IDs the query is skipped and the list ends with the message that no names
        // match.
        if (!m_symbolSourceIds.empty()) {
            const short type = m_selectFrom == kIndices  ? CTDBSymbolsSet::kTypeIndex
                               : m_selectFrom == kStocks ? CTDBSymbolsSet::kTypeStock
                                                         : CTDBSymbolsSet::kTypeMutualFund;
            // Indices have no letter choice and pass a null character. Otherwise index 0 passes
            // '#', and index 3 gives 'A' + 2, which is C.
            const char letter = m_selectFrom == kIndices ? '\0'
                                : m_letterIndex == 0     ? kNoLetter
                                                         : static_cast<char>('A' + m_letterIndex - 1);
            entries = m_catalog->Securities(type, letter, m_symbolSourceIds);
        }
        break;
    }
    // Deleting the item also takes it out of the tree, so the real rows start at the top.
    delete loading;
    // The status bar counts the rows as they are listed.
    foundation::AppServices& app = foundation::App();
    // The total includes incomplete entries, which is why the progress steps before they are
    // skipped in the loop.
    app.BeginProgress({}, static_cast<int>(entries.size()));
    int number = 0;
    for (const ImportSymbolCatalog::Entry& entry : entries) {
        app.StepProgress();
        if (entry.name.empty() || entry.symbol.empty())
            continue;
        // The asterisk is more than display: OnAddSymbol reads it back from the end of the name to
        // decide whether the pair is inverted.
        const std::string name = forex && entry.asUsd ? entry.name + "*" : entry.name;
        auto* item =
            new QTreeWidgetItem(m_available, {QString::fromStdString(name), QString::fromStdString(entry.symbol)});
        // Counts the rows really listed, from 1. A result made up wholly of incomplete entries
        // thus ends at 0 and gets the message below.
        item->setData(kAvailableNameColumn, Qt::UserRole, ++number);
    }
    app.EndProgress();
    m_available->setUpdatesEnabled(true);
    QApplication::restoreOverrideCursor();
    if (number == 0)
        ShowSingleItem("No names match criteria.");
    else
        m_available->setEnabled(true);
}

void CImportSelectPage::OnStartingWithChanged(int index)
{
    m_letterIndex = std::max(0, index);
    LoadAvailableList();
    UpdateButtons();
}

void CImportSelectPage::OnSymbolsEdited(const QString& text)
{
    // In manual entry the text is input still to be added, and the flag tells OnWizardNext so.
    // With a list shown, the same field is a search and leaves the flag alone.
    if (!IsListChoice()) {
        m_edited = true;
        UpdateButtons();
        return;
    }
    if (text.isEmpty())
        return;
    if (m_selectFrom == kStocks || m_selectFrom == kMutualFunds) {
        const QChar first = text.at(0).toUpper();
        // "c" is raised to C and gives 3; a digit or any other character gives 0, the '#' entry.
        const long index = first >= 'A' && first <= 'Z' ? first.unicode() - 'A' + 1 : 0;
        // This runs on each keystroke, so the catalogue is queried again only when the first
        // letter changes.
        if (index != m_letterIndex) {
            m_letterIndex = index;
            m_letters->setCurrentIndex(static_cast<int>(index));
            LoadAvailableList();
        }
    }
    // The first name that begins with the text, searched from the mark on and around.
    const int count = m_available->topLevelItemCount();
    // Without a current row the index is -1 and the search starts at 0. The current row is tried
    // first, so typing further letters stays on it while it still fits. With 5 rows and a start at
    // 3 the order is 3, 4, 0, 1, 2.
    const int from = std::max(0, m_available->indexOfTopLevelItem(m_available->currentItem()));
    for (int step = 0; step < count; ++step) {
        QTreeWidgetItem* item = m_available->topLevelItem((from + step) % count);
        if ((item->flags() & Qt::ItemIsEnabled) &&
            item->text(kAvailableNameColumn).startsWith(text, Qt::CaseInsensitive)) {
            // The found row ends up as the sole selected one, so that Add takes it alone.
            m_available->clearSelection();
            m_available->setCurrentItem(item);
            item->setSelected(true);
            m_available->scrollToItem(item, QAbstractItemView::PositionAtTop);
            break;
        }
    }
    UpdateButtons();
}

void CImportSelectPage::UpdateButtons()
{
    m_remove->setEnabled(!m_chosen->selectedItems().isEmpty());
    // Add depends on selected rows while a list is shown, and on text that is more than blanks in
    // manual entry.
    m_add->setEnabled(IsListChoice() ? !m_available->selectedItems().isEmpty()
                                     : !Trim(m_symbols->text().toStdString()).empty());
}

void CImportSelectPage::OnAddSymbol()
{
    if (!IsListChoice()) {
        OnAddSymbols();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The texts are copied out before any is added, so that the questions AddChosenSymbol may put
    // to the user do not interrupt a walk over tree items.
    std::vector<std::pair<std::string, std::string>> picked; // symbol, name, in list order
    for (int i = 0; i < m_available->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = m_available->topLevelItem(i);
        if (item->isSelected() && (item->flags() & Qt::ItemIsEnabled))
            picked.emplace_back(item->text(kAvailableSymbolColumn).toStdString(),
                                item->text(kAvailableNameColumn).toStdString());
    }
    const long sourceType = SourceType();
    for (const auto& [symbol, name] : picked) {
        switch (m_selectFrom) {
        case kFutures:
        case kForex: {
            const bool futures = m_selectFrom == kFutures;
            const std::string formed =
                futures ? FormFuturesSymbol(symbol) : FormForexSymbol(symbol, !name.empty() && name.back() == '*');
            short kind = futures ? kMarketFutures : kMarketForexSpot;
            // The lookup uses the formed symbol, since the catalogue names the root or currency
            // and not the contract or pair. If nothing is found, the symbol doubles as the name.
            const std::string found = Services().LookupSymbol(formed, kind, m_exchangeId, sourceType);
            // The result is not needed: a symbol the user declines is left out and the loop goes
            // on with the next.
            AddChosenSymbol(formed, found.empty() ? formed : found, kind);
            break;
        }
        default:
            // Securities keep the catalogue's symbol and name unchanged; only futures and
            // currencies need the source's notation.
            AddChosenSymbol(symbol, name,
                            m_selectFrom == kIndices  ? kMarketIndexData
                            : m_selectFrom == kStocks ? kMarketStockEtf
                                                      : kMarketMutualFund);
            break;
        }
    }
    QApplication::restoreOverrideCursor();
}

std::string CImportSelectPage::FormFuturesSymbol(const std::string& root) const
{
    // 25 becomes 2025, 50 becomes 2050 and 51 becomes 1951, while a four-digit year stays. Text
    // that is no number counts as 0 and so as 2000.
    long year = foundation::WholeNumberOr(Trim(m_year->text().toStdString()), 0);
    if (year < kCentury)
        year += year <= kCenturyPivot ? kThisCentury : kLastCentury;
    // Back from combo index to month number, 1 to 13. With nothing chosen, -1 is raised to 0 and
    // gives January.
    const int month = std::max(0, m_month->currentIndex()) + 1;
    const char letter = kFuturesMonthCodes[static_cast<size_t>(std::min(month, kSpotMonth))][0];
    const bool continuous = m_continuous->isChecked();
    const QDate today = QDate::currentDate();
    switch (SourceType()) {
    case kSourceProphet:
        if (continuous)
            return root + (m_adjusted->isChecked() ? kProphetAdjusted : kProphetContinuous);
        // Two digits each for year and month, so month 3 has to be padded: ES for March 2025 gives
        // ES2503.
        return root + TwoDigits(year % kCentury) + TwoDigits(month);
    case kSourceESignal: {
        if (continuous)
            return root + kESignalContinuous;
        std::string suffix = std::string(" ") + letter;
        // The spot contract ends in 0 whatever the year field says: ES gives "ES A0".
        if (month == kSpotMonth)
            return root + suffix + "0";
        // A contract already past keeps two digits, so that it is not taken for one a decade on.
        const bool past = year < today.year() || (year == today.year() && month < today.month());
        // Seen from June 2025, March 2025 gives "ES H25", while March 2026 gives "ES H6".
        return root + suffix + (past ? TwoDigits(year % kCentury) : std::to_string(year % kDecade));
    }
    case kSourceIQFeed:
    case kSourceInteractiveBrokers:
        // Code and one year digit follow the root directly: ES for March 2025 gives ESH5. The
        // continuous choice is not tested, as OnSetActive disables it for these two sources.
        return root + letter + std::to_string(year % kDecade);
    default:
        return root;
    }
}

std::string CImportSelectPage::FormForexSymbol(const std::string& currency, bool inverted) const
{
    // Read when the symbol is formed, so a change of base currency affects symbols added
    // afterwards and not rows already chosen.
    const std::string base = m_base->currentText().toStdString();
    switch (SourceType()) {
    case kSourceIQFeed: {
        const std::string source = m_source->currentText().left(1).toStdString();
        // With base USD and source Barclays, JPY gives BUSDJPY; an inverted EUR gives BEURUSD.
        return source + (inverted ? currency + base : base + currency);
    }
    case kSourceInteractiveBrokers:
        // The same order with a dot between: USD.JPY, or EUR.USD when inverted.
        return inverted ? currency + "." + base : base + "." + currency;
    case kSourceESignal:
        // USD as base is left out: JPY gives "JPY A0-FX", while base EUR gives "EURJPY A0-FX".
        // Inversion plays no part in this notation.
        return (base == kUsDollar ? std::string() : base) + currency + kESignalForexEnding;
    default:
        return currency;
    }
}

void CImportSelectPage::OnContractChanged()
{
    const bool forMonth = !m_continuous->isChecked();
    for (QWidget* control : std::initializer_list<QWidget*>{m_month, m_year, m_yearLabel, m_yearSpin})
        control->setEnabled(forMonth);
    // Adjustment applies to Prophet's continuous contract alone, where it selects the ending; a
    // dated contract ignores the box.
    m_adjusted->setEnabled(!forMonth && SourceType() == kSourceProphet);
}

void CImportSelectPage::OnYearSpin(int steps)
{
    // Two-digit years wrap: 00 stepped down is -1 and becomes 99, 99 stepped up is 100 and becomes
    // 00. Four-digit years simply count on.
    long year = foundation::WholeNumberOr(Trim(m_year->text().toStdString()), 0) + steps;
    if (year < 0)
        year += kCentury;
    else if (year >= kCentury && year < kFourDigitYears)
        year -= kCentury;
    // Keeps the form in use: 05 steps to 06 and not to 6, 2025 to 2026.
    m_year->setText(QString::fromStdString(year < kCentury ? TwoDigits(year) : std::to_string(year)));
}

void CImportSelectPage::OnBaseCurrencyChosen()
{
    if (m_forexNoteShown)
        return;
    // Set before the box opens and not cleared here, so the note appears at the first choice and
    // not at later ones.
    m_forexNoteShown = true;
    Dialogs().Ask(this, "FOREX Base Information",
                  "You are changing the FOREX base currency from USD.\n\n"
                  "Orvanta currently does not support full analysis of foreign pairs.\n"
                  "If you import a foreign pair, you can optimize and analyze trading performance.\n"
                  "However, the effects of converting to and from your currency will not be included.\n\n"
                  "If your own currency is not USD, you should set the base currency to the currency\n"
                  "which normally appears first in the symbol you are importing.\n\n"
                  "If USD is part of the pair you are selecting, you should set the base currency to USD.\n"
                  "Currencies denoted with an asterisk will default to being inverted for USD.",
                  DialogServices::Icon::Information, DialogServices::Buttons::Ok);
}

void CImportSelectPage::OnAddSymbols()
{
    // Raising the whole text to capitals makes "es" and "ES" the same row, as AddChosenSymbol
    // compares letter case.
    const std::string text = foundation::Upper(Trim(m_symbols->text().toStdString()));
    // Tab before comma before semicolon: a text with commas and semicolons splits at the commas.
    char separator = ';';
    // Once a candidate is found the separator is no longer ';' and later ones are passed over.
    // "ES,NQ;YM" thus gives "ES" and "NQ;YM".
    for (const char candidate : {'\t', ','})
        if (separator == ';' && text.find(candidate) != std::string::npos)
            separator = candidate;
    CUDBDatabase* database = GetDatabase();
    const long periodicity = ImportSheet()->State().periodicity;
    const long sourceType = SourceType();
    for (const std::string& ticker : Tokens(text, separator)) {
        // Doubled or trailing separators leave empty tokens.
        if (ticker.empty())
            continue;
        std::string name;
        short kind = 0;
        const long seriesId =
            database ? database->FindOrAddSeries(ticker, static_cast<std::int32_t>(periodicity), false) : 0;
        // A positive ID means the database holds the series, and its name and market type are
        // used. Otherwise the name comes from the lookup.
        if (seriesId > 0) {
            name = database->GetSeriesOrGroupName(seriesId, 0, false, false);
            kind = database->GetMarketType(seriesId, 0);
        } else {
            name = Services().LookupSymbol(ticker, kind, m_exchangeId, sourceType);
        }
        AddChosenSymbol(ticker, name.empty() ? ticker : name, kind);
    }
    // clear does not emit textEdited, so the flag and the buttons are reset by hand. Left set, the
    // flag would still mark the field as holding input to add.
    m_symbols->clear();
    m_edited = false;
    UpdateButtons();
}

// An empty result means there is nothing to ask, which is also the answer when the exchange cannot
// be read.
std::string CImportSelectPage::ExchangeHoursWarning(short kind)
{
    CUDBDatabase* database = GetDatabase();
    CExchangeInfo exchange;
    if (!database || !database->GetExchange(m_exchangeId, exchange))
        return {};
    // Monday's hours, in seconds of the day (a close at midnight counts as the day's end).
    const auto seconds = [](const foundation::DateTime& time) {
        // Times are fractions of a day, which binary numbers often hold inexactly. Rounding makes
        // 16:00 exactly 57600, as the equality tests below need.
        return std::lround(time.Value() * foundation::kSecondsPerDay);
    };
    const long open = seconds(exchange.m_openTimes[foundation::WeekdayIndex::kMonday]);
    const long close = seconds(exchange.m_closeTimes[foundation::WeekdayIndex::kMonday]);
    // 23:59 is 86340 seconds. A close at 24:00 is 86400 and counts as late, one at 16:00 does not.
    const bool closesLate = close > kLastMinuteOfDay;
    if (kind == kMarketForexSpot)
        return closesLate ? std::string() : "FOREX data is typically traded with a 24-hour exchange.";
    // Futures are questioned only on an exact match with stock hours from Monday to Friday; one
    // different day or time is taken as a deliberate choice of exchange.
    if (kind == kMarketFutures)
        return (exchange.m_weekdayMask & CExchangeInfo::kAllWeekdays) == CExchangeInfo::kMondayToFriday &&
                       open == foundation::kStockOpenSeconds && close == foundation::kStockCloseSeconds
                   ? "Futures data is typically not traded with the default exchange hours."
                   : std::string();
    // The remaining kinds, 0 for an unknown one included, are judged the opposite way to
    // currencies: here the late close is what raises the question.
    return closesLate ? "This type of data is typically not available for trading 24-hours." : std::string();
}

bool CImportSelectPage::AddChosenSymbol(const std::string& symbol, const std::string& name, short kind)
{
    // Asked before the list is touched, so that a No leaves it as it was.
    const std::string warning = ExchangeHoursWarning(kind);
    if (!warning.empty()) {
        const std::string kindName = MarketTypeName(kind);
        const std::string text = "You are adding the " + kindName + " symbol " + symbol +
                                 " with the exchange selection\n\"" + m_exchanges->currentText().toStdString() +
                                 "\".\n\n" + warning + "\n" +
                                 "Using an exchange selection with incorrect trading hours can result in\n"
                                 "relevant data being excluded or after-hours data being included.\n\n"
                                 "Continue adding this symbol with this exchange?";
        if (!Dialogs().AskYesNo(this, "Use Current Exchange Selection?", text))
            return false;
    }
    const QString key = QString::fromStdString(symbol);
    QTreeWidgetItem* row = nullptr;
    // A symbol has at most one row. Adding it again overwrites name, type and exchange, which is
    // also how a row gets another exchange.
    for (int i = 0; i < m_chosen->topLevelItemCount() && !row; ++i)
        if (m_chosen->topLevelItem(i)->text(kSymbolColumn) == key)
            row = m_chosen->topLevelItem(i);
    if (!row)
        row = new QTreeWidgetItem(m_chosen, {key});
    row->setText(kNameColumn, QString::fromStdString(name));
    row->setText(kTypeColumn, QString::number(kind));
    // The exchange is fixed per row at this moment; choosing another one later does not change
    // rows already there.
    row->setText(kExchangeColumn, QString::number(m_exchangeId));
    // The change of selection also reaches UpdateButtons through its signal, which enables Remove
    // for the new row.
    m_chosen->clearSelection();
    m_chosen->setCurrentItem(row);
    row->setSelected(true);
    m_chosen->scrollToItem(row);
    return true;
}

void CImportSelectPage::OnRemove()
{
    int topmost = -1;
    // Backwards, so that taking a row out does not shift those still to be looked at. The last
    // index stored is then the topmost one removed.
    for (int i = m_chosen->topLevelItemCount() - 1; i >= 0; --i)
        if (m_chosen->topLevelItem(i)->isSelected()) {
            // takeTopLevelItem hands the item over to the caller, who has to delete it.
            delete m_chosen->takeTopLevelItem(i);
            topmost = i;
        }
    const int count = m_chosen->topLevelItemCount();
    if (topmost >= 0 && count > 0) {
        // Selects the row that moved into the gap, or the last one. With rows 0 to 4 and 3 and 4
        // removed, topmost is 3, count is 3, and row 2 is selected.
        QTreeWidgetItem* next = m_chosen->topLevelItem(std::min(topmost, count - 1));
        m_chosen->setCurrentItem(next);
        next->setSelected(true);
        m_chosen->scrollToItem(next);
    }
    UpdateButtons();
}

PropertyPage::WizardMove CImportSelectPage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    // Catches symbols typed but not yet added. They are added if the field has the focus or manual
    // entry is on; search text left in an unfocused field is ignored.
    if (m_edited && !Trim(m_symbols->text().toStdString()).empty()) {
        const bool focused = m_symbols->hasFocus();
        if (focused || !IsListChoice()) {
            OnAddSymbols();
            // With the focus still in the field the page stays, so the user sees what was added
            // and presses Next again. Without it the wizard goes on at once.
            if (focused)
                return WizardMove::Stay();
        }
    }
    // Checked after the typed text was added, so that symbols entered by hand alone are enough to
    // go on.
    if (m_chosen->topLevelItemCount() == 0) {
        Dialogs().Ask(this, "No Symbols Selected",
                      "You have not selected any symbols to download.\n\nPlease select at least one symbol before "
                      "continuing.",
                      DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
        return WizardMove::Stay();
    }
    CImportRequest* request = Request();
    // The data source node has to be prepared before the series nodes are added. A missing request
    // or a failed step ends the loop at once and keeps the user here.
    bool ok = request && ImportSheet()->PrepareDataSourceNode();
    for (int i = 0; ok && i < m_chosen->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = m_chosen->topLevelItem(i);
        ok = request->AddSeriesNode(row->text(kSymbolColumn).toStdString(), row->text(kNameColumn).toStdString(),
                                    static_cast<short>(row->text(kTypeColumn).toInt()),
                                    row->text(kExchangeColumn).toLong());
    }
    if (!ok) {
        Dialogs().Ask(this, "Internal Error", "Internal Error. An error occurred while processing the symbols.",
                      DialogServices::Icon::Error, DialogServices::Buttons::Ok);
        return WizardMove::Stay();
    }
    // Saved once the nodes are in place, for OnSetActive to offer this exchange at the next
    // import. If saving fails, the wizard does not move on.
    if (!RememberSettings({{UDBSettingsKeys::kLastImportExchange, std::to_string(m_exchangeId)}}))
        return WizardMove::Stay();
    return WizardMove::Default();
}

} // namespace dialogs
