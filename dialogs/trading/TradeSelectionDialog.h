#pragma once

#include "dialogs/trading/TradingContext.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QListWidget;
class QPushButton;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

// "Define Trading Styles": the shared trading styles of one market type, to create, edit, copy and
// delete and to choose the market's default from. Every change is stored at once; the dialog
// always ends with OK and remembers the market type shown.
class CTradeSelectionDialog : public QDialog {
public:
    // Market type 0: the one shown last time.
    CTradeSelectionDialog(const TradingContext& context, QWidget* parent, short marketType, long selectId);
    ~CTradeSelectionDialog() override;

    int DoModal();

    void RefreshList(long selectId);
    void UpdateButtons();
    void OnAddNew();
    void OnEdit();
    void OnCopy();
    void OnDelete();
    void OnMakeDefault();
    void OnSelChangeMarketType();
    void OnOK();

    short MarketType() const { return m_marketType; }
    long DefaultStyleId() const { return m_defaultId; }
    QComboBox* MarketCombo() const { return m_market; }
    QListWidget* List() const { return m_list; }
    QPushButton* AddButton() const { return m_add; }
    QPushButton* EditButton() const { return m_edit; }
    QPushButton* CopyButton() const { return m_copy; }
    QPushButton* DeleteButton() const { return m_delete; }
    QPushButton* DefaultButton() const { return m_default; }

    void accept() override;
    void reject() override;

private:
    long MarkedId() const;
    void Initialise();

    TradingContext m_context;
    std::unique_ptr<database::PortfolioHold> m_hold;
    short m_marketType = 0;
    long m_defaultId = 0;
    long m_selectId = 0;
    bool m_single = false;
    QComboBox* m_market = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_video = nullptr;
    QPushButton* m_done = nullptr;
    bool m_ending = false;
};

} // namespace dialogs
