#include "fieldmodel/edit/SolutionEdit.h"

#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "fieldmodel/edit/FieldEdit.h"

namespace {

constexpr const char* kChildDefault = "<CHILD DEFAULT>";
constexpr const char* kChildCurrent = "<CHILD CURRENT>";
constexpr std::int32_t kChildDefaultId = -1;
constexpr std::int32_t kChildCurrentId = -2;

} // namespace

CSolutionEdit::CSolutionEdit() = default;
CSolutionEdit::~CSolutionEdit() = default;

void CSolutionEdit::CopyFrom(const CSolutionEdit& other)
{
    m_readSuccessfully = other.m_readSuccessfully;
    m_resolved = other.m_resolved;
    m_edited = other.m_edited;
    m_serviceApplication = other.m_serviceApplication;
    m_errorText = other.m_errorText;
    m_fields.clear();
    for (const auto& field : other.m_fields)
        m_fields.push_back(std::make_unique<CFieldEdit>(*field));
    m_styles.clear();
    for (const auto& style : other.m_styles) {
        auto copy = std::make_unique<CUDBTradingStyleData>();
        copy->Assign(*style, true);
        copy->m_name = style->m_name;
        copy->m_tradingStyleId = style->m_tradingStyleId;
        m_styles.push_back(std::move(copy));
    }
}

void CSolutionEdit::AddTradingStyle(const CUDBTradingStyleData& style)
{
    auto copy = std::make_unique<CUDBTradingStyleData>();
    copy->Assign(style, true);
    copy->m_name = style.m_name;
    copy->m_tradingStyleId = style.m_tradingStyleId;
    copy->m_baseStyleNameAsRead = style.m_baseStyleNameAsRead;
    m_styles.push_back(std::move(copy));
}

bool CSolutionEdit::ResolveBaseTradingStyle(const std::string& name, CUDBTradingStyleData& style) const
{
    if (name == kChildDefault || name == kChildCurrent) {
        style.m_tradingStyleId = name == kChildDefault ? kChildDefaultId : kChildCurrentId;
        style.m_name = name;
        return true;
    }
    for (const auto& own : m_styles)
        if (own->m_name == name || own->m_nameAsRead == name) {
            style.Assign(*own, true);
            style.m_name = own->m_name;
            style.m_baseStyleNameAsRead = own->m_baseStyleNameAsRead;
            return true;
        }
    return false;
}

bool CSolutionEdit::AreAllInputsValid() const
{
    for (const auto& field : m_fields)
        if (!field->AreInputsValid())
            return false;
    return true;
}
