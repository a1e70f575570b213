#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The single display of a dialog chart and its data store: the groups of points (group 0 holds
// the dates in date mode), their labels and colours, the visible index range, the value range and
// its flags, the training/cross-validation/testing markers and the title. Hosts fill it from worker
// threads while the main thread draws, so every read and write of the points is made under
// LockDisplay; a nested lock on the owning thread answers false and its unlock releases nothing.
class CDialogChartDisplay {
public:
    // Marker slots: the three starts, then the three ends.
    enum Marker { kTrainingStart, kCrossValStart, kTestingStart, kTrainingEnd, kCrossValEnd, kTestingEnd };
    static constexpr int kMarkerCount = 6;
    static constexpr std::uint32_t kNoColour = 0xFFFFFFFF;
    static constexpr double kNullPoint = std::numeric_limits<double>::quiet_NaN();

    struct Group {
        std::vector<double> values;                // NaN for a null point
        std::vector<std::string> labels;           // point labels (dates, point numbers)
        std::uint32_t colour = kNoColour;          // 0xRRGGBB of the whole group
        std::map<int, std::uint32_t> pointColours; // colours given to single points
        std::string name;                          // legend text
    };
    struct ValueRange {
        double low = 0.0;
        double high = 0.001;
        bool operator==(const ValueRange&) const = default;
    };

    CDialogChartDisplay();

    bool LockDisplay();
    void UnlockDisplay(bool taken);

    // ---- points (callers hold the lock) ----
    std::vector<Group>& Groups() { return m_groups; }
    const std::vector<Group>& Groups() const { return m_groups; }
    // Stores a value, growing the groups and points as needed; NaN marks a null point.
    void StorePoint(int group, int index, double value, const std::string& label);
    void MarkNull(int group, int index);
    double PointValue(int group, int index) const; // NaN when absent or null
    std::string PointLabel(int group, int index) const;
    int PointCount(int group) const;
    // The last index of the longest group (points minus 1); group 0 is the longest in every
    // chart that fills it, and a chart whose first groups are still empty still shows the rest.
    int LastIndex() const;
    void Clear();
    // Back to a new display's state: default ranges and flags, no markers, no title, no group
    // colours; the points stay.
    void ResetState();

    // ---- range state ----
    int FirstVisible() const { return m_firstVisible; }
    int LastVisible() const { return m_lastVisible; }
    void SetVisible(int first, int last)
    {
        m_firstVisible = first;
        m_lastVisible = last;
    }
    // The visible range with -1 read as 0 and as the last index.
    int EffectiveFirst() const { return m_firstVisible < 0 ? 0 : m_firstVisible; }
    int EffectiveLast() const { return m_lastVisible < 0 ? LastIndex() : m_lastVisible; }

    const ValueRange& StoredRange() const { return m_range; }
    void SetStoredRange(ValueRange range) { m_range = range; }
    bool FixedRange() const { return m_fixedRange; }
    void SetFixedRange(bool fixed) { m_fixedRange = fixed; }
    bool ExcludeZero() const { return m_excludeZero; }
    void SetExcludeZero(bool exclude) { m_excludeZero = exclude; }
    bool Logarithmic() const { return m_logarithmic; }
    void SetLogarithmic(bool on) { m_logarithmic = on; }
    double MinimumValue() const { return m_minimumValue; }
    void SetMinimumValue(double floor) { m_minimumValue = floor; }

    // The range the axis shows: the stored one when fixed, else the auto-fit of the visible points
    // of the drawn groups (zero included unless excluded, a linear low raised to the floor,
    // rounded to the tick step; logarithmic fits skip zero and negative values).
    ValueRange ComputeRanges() const;
    // The multiplier (1, 1000, 1000000 ...) that keeps linear axis labels below a million.
    static int ValueMultiplierFor(const ValueRange& range, bool logarithmic);

    // Groups drawn: 1..lastDataGroup in date mode (-1 all), every group otherwise.
    bool DateAxis() const { return m_dateAxis; }
    void SetDateAxis(bool on) { m_dateAxis = on; }
    void SetGroupRange(int first, int last)
    {
        m_firstGroup = first;
        m_lastDataGroup = last;
    }
    int FirstDrawnGroup() const { return m_firstGroup; }
    int LastDrawnGroup() const;

    std::array<int, kMarkerCount>& MarkerIndex() { return m_markerIndex; }
    const std::array<int, kMarkerCount>& MarkerIndex() const { return m_markerIndex; }

    const std::string& Title() const { return m_title; }
    int TitleCorner() const { return m_titleCorner; }
    void SetTitle(const std::string& title, int corner)
    {
        m_title = title;
        m_titleCorner = corner;
    }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    std::vector<Group> m_groups;
    int m_firstVisible = -1;
    int m_lastVisible = -1;
    ValueRange m_range;
    bool m_fixedRange = false;
    bool m_excludeZero = false;
    bool m_logarithmic = false;
    double m_minimumValue;
    bool m_dateAxis = false;
    int m_firstGroup = 0;
    int m_lastDataGroup = -1;
    std::array<int, kMarkerCount> m_markerIndex{-1, -1, -1, -1, -1, -1};
    std::string m_title;
    int m_titleCorner = 1;
};
