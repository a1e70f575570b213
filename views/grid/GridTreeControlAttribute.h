#pragma once

#include <QMetaType>

#include <array>
#include <cstdint>

// What a tree cell knows of its row: its images, depth, place among its siblings and whether it is
// open. The tree window fills it per row; the cell draws and toggles it.
class CGridTreeControlAttribute {
public:
    static constexpr int kMaxLevels = 16;
    // Node images of kinds that have none of their own, and the offset of an intraday node's
    // streaming image.
    static constexpr std::int32_t kOtherNodeImage = 34;
    static constexpr std::int32_t kStreamingImageOffset = 18;

    void CopyFrom(const CGridTreeControlAttribute& other) { *this = other; }
    CGridTreeControlAttribute Clone() const { return *this; }
    // Sets the node image from a periodicity kind (0: the stored kind) and the streaming image of
    // a childless intraday node; returns the node image.
    std::int32_t SetNodeKind(std::int32_t kind);
    // Whether the row's ancestor at a level (the row itself at its own level) is a last child.
    bool IsLastChildAt(int level) const { return level >= 0 && level < kMaxLevels && m_lastChild[level] != 0; }

    std::int32_t m_nodeImage = 0;
    std::int32_t m_alternateImage = 0; // shown when expanded or streaming; 0 for none
    std::int16_t m_level = 0;          // depth, 0 at the top; 16 pixels of indentation a level
    std::uint8_t m_clickOnCurrent = 0; // the last press hit the current cell
    std::array<std::uint8_t, kMaxLevels> m_lastChild{};
    std::uint8_t m_hasChildren = 0;
    std::uint8_t m_expanded = 0;
    std::int32_t m_dataId = 0;   // the row's data series, for the streaming image
    std::int32_t m_nodeKind = 0; // a periodicity code for data series rows
    std::int32_t m_rowRef = 0;   // kept for the tree window; the cell only copies it

    bool operator==(const CGridTreeControlAttribute&) const = default;
};
Q_DECLARE_METATYPE(CGridTreeControlAttribute)
