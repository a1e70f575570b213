#pragma once

#include <memory>
#include <string>
#include <vector>

class CFieldEdit;
class CUDBTradingStyleData;

// The quantiset application model of a field edit: the quantiset's fields read from its text,
// its trading styles and the state of binding them to data.
class CSolutionEdit {
public:
    CSolutionEdit();
    ~CSolutionEdit();
    CSolutionEdit(const CSolutionEdit&) = delete;
    CSolutionEdit& operator=(const CSolutionEdit&) = delete;

    void CopyFrom(const CSolutionEdit& other);
    // Keeps a copy of a style read from the quantiset's text.
    void AddTradingStyle(const CUDBTradingStyleData& style);
    // The style a " TU_STYLE: " line names: the two child styles by their ids (-1, -2), a style of
    // the quantiset by name, else the portfolio's shared style of that name (loaded by the caller).
    bool ResolveBaseTradingStyle(const std::string& name, CUDBTradingStyleData& style) const;
    bool AreAllInputsValid() const;

    bool m_readSuccessfully = false;
    bool m_resolved = false;
    bool m_edited = false;
    bool m_serviceApplication = false;
    std::string m_errorText;
    std::vector<std::unique_ptr<CFieldEdit>> m_fields;
    std::vector<std::unique_ptr<CUDBTradingStyleData>> m_styles;
};
