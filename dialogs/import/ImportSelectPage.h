#pragma once

#include "dialogs/import/ImportSheet.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace dialogs {

// The symbols of a download, typed by hand and tied to an exchange of the portfolio; Next makes
// every chosen symbol a data-series node of the request.
class CImportSelectPage : public CImportPage {
    Q_OBJECT
public:
    CImportSelectPage();

    bool OnSetActive() override;
    WizardMove OnWizardNext() override;

    void FillExchanges();
    // Adds the typed symbols, split at tabs, else commas, else semicolons.
    void OnAddSymbols();
    // Adds or updates the symbol's row; when the chosen exchange's hours do not suit the kind, only
    // after the user agrees. False when nothing was added.
    bool AddChosenSymbol(const std::string& symbol, const std::string& name, short kind);
    // Why the chosen exchange's Monday hours do not suit the kind; empty when they do.
    std::string ExchangeHoursWarning(short kind);
    void OnRemove();

    QLineEdit* SymbolsEdit() const { return m_symbols; }
    QComboBox* ExchangeCombo() const { return m_exchanges; }
    QTreeWidget* ChosenList() const { return m_chosen; }

private:
    long m_exchangeId = 0;
    bool m_edited = false;
    QLineEdit* m_symbols = nullptr;
    QComboBox* m_exchanges = nullptr;
    QPushButton* m_add = nullptr;
    QTreeWidget* m_chosen = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace dialogs
