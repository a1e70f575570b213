#pragma once

#include "dialogs/import/ImportSheet.h"

#include <memory>
#include <string>
#include <vector>

class QAbstractSpinBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace dialogs {

// The symbols of a download, typed by hand or picked from the symbol database (indices, stocks,
// mutual funds, futures, FOREX pairs), each tied to an exchange of the portfolio; futures and FOREX
// picks are written in the chosen data source's symbol form. Next makes every chosen symbol a
// data-series node of the request.
class CImportSelectPage : public CImportPage {
    Q_OBJECT
public:
    // The "Select From:" choices, in the order they are offered.
    enum SelectFrom : long {
        kManualEntry = 0,
        kIndices = 1,
        kStocks = 2,
        kMutualFunds = 3,
        kFutures = 4,
        kForex = 5,
    };

    CImportSelectPage();
    ~CImportSelectPage() override;

    // Takes the symbol database for as long as the page lives.
    void SetSheet(CImportSheet* sheet) override;
    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    void FillExchanges();
    // "New...": the exchange list, then the exchanges again.
    void OnNewExchange();
    QPushButton* NewExchangeButton() const { return m_newExchange; }
    void FillBaseCurrencies();
    // The symbol sources of the chosen exchange that serve the chosen data source.
    void LoadSymbolSources();
    void OnSelectFromChanged();
    void LoadAvailableList();
    void OnStartingWithChanged(int index);
    void OnExchangeChosen(int index);
    // Manual entry marks the edit changed; a list choice searches the names for the text.
    void OnSymbolsEdited(const QString& text);
    // Adds what the "Select From:" choice offers: the typed symbols or the selected names.
    void OnAddSymbol();
    // Adds the typed symbols, split at tabs, else commas, else semicolons.
    void OnAddSymbols();
    // Adds or updates the symbol's row; when the chosen exchange's hours do not suit the kind, only
    // after the user agrees. False when nothing was added.
    bool AddChosenSymbol(const std::string& symbol, const std::string& name, short kind);
    // Why the chosen exchange's Monday hours do not suit the kind; empty when they do.
    std::string ExchangeHoursWarning(short kind);
    void OnRemove();
    // The contract radios: month and year for a month, "Adjusted" for a continuous contract.
    void OnContractChanged();
    // One step of the year spin; two-digit years cycle 00 to 99.
    void OnYearSpin(int steps);
    void OnBaseCurrencyChosen();
    // A futures root or a FOREX currency in the chosen data source's symbol form.
    std::string FormFuturesSymbol(const std::string& root) const;
    std::string FormForexSymbol(const std::string& currency, bool inverted) const;

    QComboBox* SelectFromCombo() const { return m_selectCombo; }
    QLabel* SymbolsLabel() const { return m_symbolsLabel; }
    QLineEdit* SymbolsEdit() const { return m_symbols; }
    QComboBox* StartingWithCombo() const { return m_letters; }
    QComboBox* ExchangeCombo() const { return m_exchanges; }
    QTreeWidget* AvailableList() const { return m_available; }
    QRadioButton* ContinuousRadio() const { return m_continuous; }
    QRadioButton* ForMonthRadio() const { return m_forMonth; }
    QCheckBox* AdjustedBox() const { return m_adjusted; }
    QComboBox* MonthCombo() const { return m_month; }
    QLineEdit* YearEdit() const { return m_year; }
    QComboBox* BaseCurrencyCombo() const { return m_base; }
    QComboBox* QuoteSourceCombo() const { return m_source; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* RemoveButton() const { return m_remove; }
    QTreeWidget* ChosenList() const { return m_chosen; }

private:
    long SourceType() const;
    bool IsListChoice() const { return m_selectFrom != kManualEntry; }
    void UpdateButtons();
    void ShowSingleItem(const char* text);

    long m_selectFrom = kManualEntry;
    bool m_edited = false;
    long m_letterIndex = 1; // "A"
    long m_exchangeId = 0;
    std::vector<long> m_symbolSourceIds;
    bool m_forexNoteShown = false;
    std::unique_ptr<ImportSymbolCatalog> m_catalog;

    QComboBox* m_selectCombo = nullptr;
    QLabel* m_symbolsLabel = nullptr;
    QLineEdit* m_symbols = nullptr;
    QLabel* m_lettersLabel = nullptr;
    QComboBox* m_letters = nullptr;
    QComboBox* m_exchanges = nullptr;
    QPushButton* m_newExchange = nullptr;
    QTreeWidget* m_available = nullptr;
    QGroupBox* m_options = nullptr;
    QRadioButton* m_continuous = nullptr;
    QRadioButton* m_forMonth = nullptr;
    QCheckBox* m_adjusted = nullptr;
    QComboBox* m_month = nullptr;
    QLabel* m_yearLabel = nullptr;
    QLineEdit* m_year = nullptr;
    QAbstractSpinBox* m_yearSpin = nullptr;
    QLabel* m_baseLabel = nullptr;
    QComboBox* m_base = nullptr;
    QLabel* m_sourceLabel = nullptr;
    QComboBox* m_source = nullptr;
    QPushButton* m_add = nullptr;
    QTreeWidget* m_chosen = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace dialogs
