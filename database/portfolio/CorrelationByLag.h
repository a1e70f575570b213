#pragma once

#include <deque>
#include <vector>

namespace database {

// One lag's Pearson coefficient between an analysed field and a correlated field.
struct LagCorrelation {
    int lag = 0;
    long count = 0;         // bar pairs with both values present
    double correlation = 0; // Pearson coefficient
};

// A field's change mode in a correlation analysis: bits 0-3 of its flags; a code other than
// these enters as the difference.
inline constexpr int kCorrelationModeMask = 0xF;
inline constexpr int kCorrelateValue = 0;
inline constexpr int kCorrelateChange = 1;        // the difference from the previous bar
inline constexpr int kCorrelatePercentChange = 2; // the relative change from the previous bar

// How a field enters a correlation analysis: its change mode against the previous bar of its lag.
struct CorrelationSettings {
    int analysedMode = 0;
    int correlatedMode = 0;
    bool lagAnalysed = false; // the analysed field is lagged instead of the correlated one
    int advance = 0;          // bars the analysed field looks ahead of the correlated one
    int minimumLag = 0;
    int maximumLag = 0;
};

// Accumulates, bar by bar, the sums of every lag from the two fields' values (missing values are
// the missing value) and answers a row per lag whose pairs have spread.
class CorrelationByLag {
public:
    explicit CorrelationByLag(const CorrelationSettings& settings);

    // The two values of the next bar.
    void AddBar(double analysed, double correlated);
    std::vector<LagCorrelation> Results() const;

private:
    struct Sums {
        long n = 0;
        double x = 0, xx = 0, y = 0, yy = 0, xy = 0;
    };
    double At(const std::deque<double>& values, int lag) const;
    double Changed(const std::deque<double>& values, int lag, int mode) const;

    CorrelationSettings m_settings;
    std::size_t m_rows = 0;        // bars kept: the largest lag + advance + 2
    std::deque<double> m_analysed; // the last bars, oldest first
    std::deque<double> m_correlated;
    std::vector<Sums> m_sums; // by lag
};

} // namespace database
