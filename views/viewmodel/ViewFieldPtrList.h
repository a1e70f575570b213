#pragma once

#include "views/viewmodel/ViewField.h"

#include <memory>
#include <vector>

// The view fields of a document in view order (owned), with the column layout that the
// controller computes over them: the row buffer's column count, the largest look-back and the
// largest index offset.
class CViewFieldPtrList {
public:
    bool IsReloadPending() const;
    bool UsesField(long id) const;
    // Drops the fields whose first value is gone; true when any was dropped.
    bool RemoveUndefined();
    // Reloads every field's definition, or only those waiting for it.
    bool ReloadFields(bool onlyPending);
    // The n-th default colour that is not white and that no field uses (0 for n <= 0; the last
    // default colour when fewer are free).
    viewmodel::Color PickUnusedColor(int n) const;

    CViewField* Add(std::unique_ptr<CViewField> field);
    void Insert(std::size_t at, std::unique_ptr<CViewField> field);
    std::unique_ptr<CViewField> Take(std::size_t at);
    void Clear() { m_fields.clear(); }
    std::size_t size() const { return m_fields.size(); }
    bool empty() const { return m_fields.empty(); }
    CViewField* operator[](std::size_t i) const { return m_fields[i].get(); }
    auto begin() const { return m_fields.begin(); }
    auto end() const { return m_fields.end(); }

    // ---- column layout ----
    int m_columnCount = 0;
    int m_maxLookBack = 0;
    int m_maxIndexOffset = 0;

private:
    std::vector<std::unique_ptr<CViewField>> m_fields;
};
