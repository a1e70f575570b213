#include "dialogs/import/ImportSelectPage.h"

#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/time/ExchangeInfo.h"
#include "import/request/ImportRequest.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Select Symbols to Download";
constexpr int kSymbolColumn = 0;
constexpr int kNameColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kExchangeColumn = 3;
constexpr int kSymbolWidth = 75;
// Symbol kinds (market types) and their names in the exchange question.
constexpr short kMarketForex = 4;
constexpr short kMarketFutures = 5;
const std::array<const char*, 6> kMarketNames = {"Unknown",    "Stock/ETF",  "Mutual Fund",
                                                 "Index Data", "FOREX Spot", "Futures"};
// Exchange hours: Monday in the Sunday-first week, the trading days Monday to Friday, the stock
// market's 9:30 to 16:00 and the last minute of a day, in seconds.
constexpr size_t kMonday = 1;
constexpr std::int32_t kMondayToFriday = 0x3E * CExchangeInfo::kWeekdayBit0;
constexpr double kSecondsPerDay = 86400.0;
constexpr long kStockOpen = (9 * 60 + 30) * 60;
constexpr long kStockClose = 16 * 60 * 60;
constexpr long kLastMinuteOfDay = (23 * 60 + 59) * 60;

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Splits at the separator; double quotes group text that holds it.
std::vector<std::string> Tokens(const std::string& text, char separator)
{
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
    tokens.push_back(Trim(token));
    return tokens;
}

long ParseLong(const std::string& text, long fallback)
{
    long value = fallback;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() ? value : fallback;
}

} // namespace

CImportSelectPage::CImportSelectPage() : CImportPage(kPageCaption)
{
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    auto* row = new QHBoxLayout;
    m_symbols = new QLineEdit(this);
    m_add = new QPushButton("Add Symbol", this);
    m_add->setDefault(true);
    row->addWidget(m_symbols, 1);
    row->addWidget(m_add);
    form->addRow("Symbols:", row);
    m_exchanges = new QComboBox(this);
    form->addRow("Exchange:", m_exchanges);
    layout->addLayout(form);
    m_chosen = new QTreeWidget(this);
    m_chosen->setRootIsDecorated(false);
    m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_chosen->setHeaderLabels({"Symbol", "Name", "Type", "EID"});
    m_chosen->setColumnWidth(kSymbolColumn, kSymbolWidth);
    m_chosen->setColumnHidden(kTypeColumn, true);
    m_chosen->setColumnHidden(kExchangeColumn, true);
    layout->addWidget(m_chosen, 1);
    m_remove = new QPushButton("Remove", this);
    layout->addWidget(m_remove);

    connect(m_symbols, &QLineEdit::textEdited, this, [this] { m_edited = true; });
    connect(m_symbols, &QLineEdit::returnPressed, this, &CImportSelectPage::OnAddSymbols);
    connect(m_add, &QPushButton::clicked, this, &CImportSelectPage::OnAddSymbols);
    connect(m_remove, &QPushButton::clicked, this, &CImportSelectPage::OnRemove);
    connect(m_exchanges, &QComboBox::activated, this,
            [this](int index) { m_exchangeId = static_cast<long>(m_exchanges->itemData(index).toLongLong()); });
}

bool CImportSelectPage::OnSetActive()
{
    ImportSheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    CUDBDatabase* database = GetDatabase();
    if (!IsActivated() && database) {
        m_exchangeId = ParseLong(database->GetSetting(UDBSettingsKeys::kLastImportExchange,
                                                      std::to_string(database->GetDefaultExchangeId())),
                                 0);
        FillExchanges();
    }
    return CImportPage::OnSetActive();
}

void CImportSelectPage::FillExchanges()
{
    FillExchangeChoice(m_exchanges, m_exchangeId);
}

void CImportSelectPage::OnAddSymbols()
{
    const std::string text = Upper(Trim(m_symbols->text().toStdString()));
    // Tab before comma before semicolon: a text with commas and semicolons splits at the commas.
    char separator = ';';
    for (const char candidate : {'\t', ','})
        if (separator == ';' && text.find(candidate) != std::string::npos)
            separator = candidate;
    CUDBDatabase* database = GetDatabase();
    const long periodicity = ImportSheet()->State().periodicity;
    const long sourceType = ImportSheet()->State().dataSourceType;
    for (const std::string& ticker : Tokens(text, separator)) {
        if (ticker.empty())
            continue;
        std::string name;
        short kind = 0;
        const long seriesId =
            database ? database->FindOrAddSeries(ticker, static_cast<std::int32_t>(periodicity), false) : 0;
        if (seriesId > 0) {
            name = database->GetSeriesOrGroupName(seriesId, 0, false, false);
            kind = database->GetMarketType(seriesId, 0);
        } else {
            name = Services().LookupSymbol(ticker, kind, m_exchangeId, sourceType);
        }
        AddChosenSymbol(ticker, name.empty() ? ticker : name, kind);
    }
    m_symbols->clear();
    m_edited = false;
}

std::string CImportSelectPage::ExchangeHoursWarning(short kind)
{
    CUDBDatabase* database = GetDatabase();
    CExchangeInfo exchange;
    if (!database || !database->GetExchange(m_exchangeId, exchange))
        return {};
    // Monday's hours, in seconds of the day (a close at midnight counts as the day's end).
    const auto seconds = [](const foundation::DateTime& time) { return std::lround(time.Value() * kSecondsPerDay); };
    const long open = seconds(exchange.m_openTimes[kMonday]);
    const long close = seconds(exchange.m_closeTimes[kMonday]);
    const bool closesLate = close > kLastMinuteOfDay;
    if (kind == kMarketForex)
        return closesLate ? std::string() : "FOREX data is typically traded with a 24-hour exchange.";
    if (kind == kMarketFutures)
        return (exchange.m_weekdayMask & CExchangeInfo::kAllWeekdays) == kMondayToFriday && open == kStockOpen &&
                       close == kStockClose
                   ? "Futures data is typically not traded with the default exchange hours."
                   : std::string();
    return closesLate ? "This type of data is typically not available for trading 24-hours." : std::string();
}

bool CImportSelectPage::AddChosenSymbol(const std::string& symbol, const std::string& name, short kind)
{
    const std::string warning = ExchangeHoursWarning(kind);
    if (!warning.empty()) {
        const std::string kindName = kind >= 0 && kind < static_cast<short>(kMarketNames.size())
                                         ? kMarketNames[static_cast<size_t>(kind)]
                                         : kMarketNames[0];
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
    for (int i = 0; i < m_chosen->topLevelItemCount() && !row; ++i)
        if (m_chosen->topLevelItem(i)->text(kSymbolColumn) == key)
            row = m_chosen->topLevelItem(i);
    if (!row)
        row = new QTreeWidgetItem(m_chosen, {key});
    row->setText(kNameColumn, QString::fromStdString(name));
    row->setText(kTypeColumn, QString::number(kind));
    row->setText(kExchangeColumn, QString::number(m_exchangeId));
    m_chosen->clearSelection();
    row->setSelected(true);
    m_chosen->scrollToItem(row);
    return true;
}

void CImportSelectPage::OnRemove()
{
    for (int i = m_chosen->topLevelItemCount() - 1; i >= 0; --i)
        if (m_chosen->topLevelItem(i)->isSelected())
            delete m_chosen->takeTopLevelItem(i);
}

PropertyPage::WizardMove CImportSelectPage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    if (m_edited && !Trim(m_symbols->text().toStdString()).empty()) {
        const bool focused = m_symbols->hasFocus();
        OnAddSymbols();
        if (focused)
            return WizardMove::Stay();
    }
    if (m_chosen->topLevelItemCount() == 0) {
        Dialogs().Ask(this, "No Symbols Selected",
                      "You have not selected any symbols to download.\n\nPlease select at least one symbol before "
                      "continuing.",
                      DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
        return WizardMove::Stay();
    }
    CImportRequest* request = Request();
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
    if (CUDBDatabase* database = GetDatabase())
        database->SetSetting(UDBSettingsKeys::kLastImportExchange, std::to_string(m_exchangeId));
    return WizardMove::Default();
}

} // namespace dialogs
