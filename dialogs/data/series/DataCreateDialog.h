#pragma once

#include "database/pool/PortfolioHold.h"
#include "dialogs/data/DataDialogHost.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dialogs {

class NumberEntry;

// "Create Empty Data Series": a new series in a group with its "Data" and "Data Trading" rows, its
// value table and the six raw fields, so that bars can be typed in or streamed. The opener reads
// CreatedDataId() after the dialog ended.
class CDataCreateDialog : public QDialog {
    Q_OBJECT
public:
    CDataCreateDialog(DataDialogHost& host, long groupId, QWidget* parent = nullptr);
    ~CDataCreateDialog() override;

    long CreatedDataId() const { return m_createdId; }
    std::int32_t Periodicity() const { return m_periodicity; }
    short MarketType() const { return m_marketType; }
    long ExchangeId() const { return m_exchangeId; }
    long SourceId() const { return m_sourceId; }

    void OnTickerChanged();
    void OnTickerKillFocus();
    void OnMarketTypeChanged();
    void OnExchangeChanged();
    void OnDataSourceChanged();
    void OnPeriodicityChanged();
    void OnBarSizeChanged();
    void OnBarSizeSpin(bool up);
    void accept() override;

    QLineEdit* TickerEdit() const { return m_ticker; }
    QLineEdit* NameEdit() const { return m_name; }
    QComboBox* MarketTypeList() const { return m_marketTypes; }
    QComboBox* ExchangeList() const { return m_exchanges; }
    QComboBox* SourceList() const { return m_sources; }
    QComboBox* PeriodicityList() const { return m_periods; }
    QLineEdit* BarSizeEdit() const;
    QCheckBox* StreamingBox() const { return m_streaming; }
    QPushButton* OkButton() const { return m_ok; }

private:
    void FillExchangeList();
    void FillSourceList();
    bool IsIntraday() const;
    // The rows of the new series in one transaction; its id, 0 when nothing was kept.
    long CreateSeries(const std::string& ticker, const std::string& name);

    DataDialogHost& m_host;
    database::PortfolioHold m_database;
    long m_groupId;
    long m_createdId = 0;
    std::int32_t m_periodicity;
    long m_sourceId = 0;
    long m_exchangeId = 0;
    short m_marketType;
    std::int32_t m_sourceFlags;
    bool m_initialised = false;

    QLineEdit* m_ticker = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_marketTypes = nullptr;
    QComboBox* m_exchanges = nullptr;
    QComboBox* m_sources = nullptr;
    QComboBox* m_periods = nullptr;
    QLabel* m_barLabel = nullptr;
    NumberEntry* m_barSize = nullptr;
    QToolButton* m_barUp = nullptr;
    QToolButton* m_barDown = nullptr;
    QLabel* m_barUnit = nullptr;
    QCheckBox* m_streaming = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace dialogs
