#pragma once

#include <string>

// The drop-down list of trading styles as the portfolio object fills it; the dialogs implement it
// over their combo box (items carry the style id as their data).
class TradingStyleChoiceList {
public:
    virtual ~TradingStyleChoiceList() = default;
    // The data of the selected item; false when none is selected.
    virtual bool GetSelectedData(long& data) const = 0;
    virtual void Clear() = 0;
    // Appends an item; its index.
    virtual int Add(const std::string& text, long data) = 0;
    virtual int Count() const = 0;
    virtual void Select(int index) = 0;
    virtual void SetEnabled(bool enabled) = 0;
};
