/*
 * Lets code written against TradingStyleChoiceList fill and read a QComboBox, passing each call
 * straight on. The combo is borrowed, so it must outlive this object.
 */
#pragma once

#include "database/portfolio/TradingStyleChoiceList.h"

#include <QComboBox>

namespace dialogs {

// A combo box as the portfolio fills it with trading styles (item data: the style id).
class StyleComboList : public TradingStyleChoiceList {
public:
    explicit StyleComboList(QComboBox* combo) : m_combo(combo) {}
    bool GetSelectedData(long& data) const override
    {
        // Without a selection the index is -1, and data is left as the caller had it.
        if (m_combo->currentIndex() < 0)
            return false;
        data = m_combo->currentData().toInt();
        return true;
    }
    void Clear() override { m_combo->clear(); }
    int Add(const std::string& text, long data) override
    {
        // Ids are stored as int and read back with toInt, so they must fit an int.
        m_combo->addItem(QString::fromStdString(text), static_cast<int>(data));
        return m_combo->count() - 1;
    }
    int Count() const override { return m_combo->count(); }
    void Select(int index) override { m_combo->setCurrentIndex(index); }
    void SetEnabled(bool enabled) override { m_combo->setEnabled(enabled); }

private:
    QComboBox* m_combo;
};

} // namespace dialogs
