#pragma once

#include <QMetaType>

#include <cstdint>

// The icon of an icon cell: an index in the grid's icon strip (0 for none), drawn at the left of
// the text or alone in the middle of the cell.
struct CGridIconControlAttribute {
    std::int32_t m_icon = 0;
    bool m_centred = false;

    void CopyFrom(const CGridIconControlAttribute& other) { *this = other; }
    CGridIconControlAttribute Clone() const { return *this; }
    bool operator==(const CGridIconControlAttribute&) const = default;
};
Q_DECLARE_METATYPE(CGridIconControlAttribute)
