#include "views/viewmodel/ViewFieldPtrList.h"

#include <algorithm>

bool CViewFieldPtrList::IsReloadPending() const
{
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [](const auto& f) { return f->IsReloadPending() || f->IsDataChanged(); });
}

bool CViewFieldPtrList::UsesField(long id) const
{
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [&](const auto& f) { return f->GetValue(0).id == id || f->GetValue(0).resolvedId == id; });
}

bool CViewFieldPtrList::RemoveUndefined()
{
    const auto before = m_fields.size();
    std::erase_if(m_fields, [](const auto& f) { return f->IsRemoved(); });
    return m_fields.size() != before;
}

bool CViewFieldPtrList::ReloadFields(bool onlyPending)
{
    bool any = false;
    for (const auto& f : m_fields)
        if (!onlyPending || f->IsReloadPending()) {
            f->LoadDefinition();
            any = true;
        }
    return any;
}

viewmodel::Color CViewFieldPtrList::PickUnusedColor(int n) const
{
    if (n <= 0)
        return 0;
    constexpr int kColors = 27;
    for (int i = 0; i < kColors; ++i) {
        const viewmodel::Color c = viewmodel::DefaultChartColor(i);
        if (c == viewmodel::kWhite)
            continue;
        const bool used = std::any_of(m_fields.begin(), m_fields.end(), [&](const auto& f) {
            return f->GetSettings().chartColor == c || f->GetSettings().chartColor2 == c;
        });
        if (!used && --n == 0)
            return c;
    }
    return viewmodel::DefaultChartColor(kColors - 1);
}

CViewField* CViewFieldPtrList::Add(std::unique_ptr<CViewField> field)
{
    m_fields.push_back(std::move(field));
    return m_fields.back().get();
}

void CViewFieldPtrList::Insert(std::size_t at, std::unique_ptr<CViewField> field)
{
    m_fields.insert(m_fields.begin() + static_cast<std::ptrdiff_t>(std::min(at, m_fields.size())), std::move(field));
}

std::unique_ptr<CViewField> CViewFieldPtrList::Take(std::size_t at)
{
    auto field = std::move(m_fields[at]);
    m_fields.erase(m_fields.begin() + static_cast<std::ptrdiff_t>(at));
    return field;
}
