#pragma once

#include <QAbstractTableModel>

#include <functional>
#include <string>

class CUDBTradingStyleData;

namespace dialogs {

// The criteria table of a trading style as a grid model: one row per criterion with its
// importance and target. Edits change the style's fitness list at once; a refused target calls
// the warning hook with the reason.
class TradeFitnessModel : public QAbstractTableModel {
public:
    enum Column { kCriterion = 0, kImportance = 1, kTarget = 2, kColumns = 3 };

    TradeFitnessModel(CUDBTradingStyleData& style, std::function<void(const std::string&)> warn,
                      QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    static QStringList ImportanceNames();
    // The weight (0 to 3) of a typed importance, by its first letter.
    static short WeightOfText(const QString& text);
    // The reason a target text is refused, empty when accepted; the threshold it stands for.
    static std::string CheckTarget(int type, const QString& text, double& threshold);
    // The target as shown: percent criteria times 100 with "%".
    static QString TargetText(int type, double threshold);

private:
    int EntryOf(int type) const;
    void SetWeight(int type, short weight);

    CUDBTradingStyleData& m_style;
    std::function<void(const std::string&)> m_warn;
};

} // namespace dialogs
