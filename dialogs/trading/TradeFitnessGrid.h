#pragma once

#include <QTableView>

#include <functional>
#include <memory>
#include <string>

class CUDBTradingStyleData;

namespace dialogs {

class TradeFitnessModel;

// The grid of the legacy fitness criteria: 18 rows of criterion, importance (a drop-down list)
// and target (an edit), over the style's fitness list.
class CTradeFitnessGrid : public QTableView {
public:
    explicit CTradeFitnessGrid(QWidget* parent = nullptr);
    ~CTradeFitnessGrid() override;

    // Binds the grid to the record; a refused target is told through warn.
    void InitializeGrid(CUDBTradingStyleData& style, std::function<void(const std::string&)> warn);
    // Shows the record's list again.
    void FillGrid();
    TradeFitnessModel* Model() const { return m_model.get(); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<TradeFitnessModel> m_model;
};

} // namespace dialogs
