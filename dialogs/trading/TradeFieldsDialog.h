#pragma once

#include "database/portfolio/values/UDBTradingFieldData.h"

#include <QDialog>

#include <string>

class QCheckBox;
class QListWidget;
class QPushButton;

namespace dialogs {

struct TradingContext;

// "Select Trading Style Fields": the fields whose values are averaged for one trading value, all
// from the current bar or all from the next one. OK replaces the target list; Cancel leaves it.
class CTradeFieldsDialog : public QDialog {
public:
    CTradeFieldsDialog(const TradingContext& context, QWidget* parent, CUDBTradingFieldsList* target,
                       const std::string& captionSuffix, bool nextBarWarning);

    QListWidget* List() const { return m_list; }
    QCheckBox* NextBar() const { return m_nextBar; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* RemoveButton() const { return m_remove; }
    const CUDBTradingFieldsList& WorkingList() const { return m_working; }

    void FillList(bool selectLast);
    void UpdateButtons();
    void OnAddNew();
    void OnRemove();
    void accept() override;

private:
    const TradingContext& m_context;
    CUDBTradingFieldsList* m_target; // the working record's list, not owned
    CUDBTradingFieldsList m_working;
    std::string m_suffix;
    bool m_warnNextBar;
    QListWidget* m_list = nullptr;
    QCheckBox* m_nextBar = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_remove = nullptr;
};

} // namespace dialogs
