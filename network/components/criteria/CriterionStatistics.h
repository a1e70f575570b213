#pragma once

#include <vector>

class DataAccess;

namespace network {

struct NetContext;

// The optional measures a criterion computes for attached probes: per-channel correlation, six
// performance measures (MSE, NMSE, mean correlation, mean percent error, AIC, MDL), a confusion
// matrix with its row percentages and a ROC table. A measure is accumulated only while its probe
// is attached, so an unprobed criterion pays nothing for it. Probes are configured with the
// measure's array whenever it moves and notified when new values are ready.
class CriterionStatistics {
public:
    static constexpr int kRocThresholds = 100;
    static constexpr int kRocChannel = 0;
    static constexpr float kRocMin = -1.0f;
    static constexpr float kRocMax = 1.0f;
    // The most classes a confusion matrix is kept for (classes x classes cells, three times).
    static constexpr int kMaxConfusionClasses = 1024;

    // (Re)allocates every array, zeroed, for channels outputs laid out as rows x columns, and
    // re-configures the attached probes.
    void Resize(int channels, int rows, int columns);

    void SetCorrelationProbe(DataAccess* probe);
    void SetPerformanceProbe(DataAccess* probe);
    void SetConfusionProbe(DataAccess* probe);
    void SetConfusionPercentProbe(DataAccess* probe);
    void SetRocProbe(DataAccess* probe);
    bool AnyProbe() const;
    // Whether the attached probes can be served for that many output channels.
    bool CanHold(int channels) const { return !WantsConfusion() || ClassesOf(channels) <= kMaxConfusionClasses; }
    void SetClassificationThreshold(float threshold) { m_threshold = threshold; }
    float GetClassificationThreshold() const { return m_threshold; }
    // The parameter count k of AIC and MDL (0 unless set).
    void SetParameterCount(int k) { m_parameterCount = k; }

    // One exemplar's desired and output vectors, for the attached measures.
    void Accumulate(const float* desired, const float* output);
    // The end of a pass of exemplars (at least one): results computed, probes notified, the
    // accumulators emptied.
    void EndPass(int exemplars);
    void SaveAccumulators();
    void RestoreAccumulators();
    // Everything to 0 (ROC thresholds restored), every attached probe notified quietly.
    void Clear(NetContext& context);

    const std::vector<float>& Correlation() const { return m_correlation; }
    const std::vector<float>& Performance() const { return m_performance; }
    const std::vector<float>& Confusion() const { return m_current.confusion; }
    const std::vector<float>& ConfusionPercent() const { return m_confusionPercent; }
    const std::vector<float>& Roc() const { return m_roc; }
    int ClassCount() const { return m_classes; }

private:
    struct Accumulators {
        std::vector<float> sumD, sumY, sumDY, sumDD, sumYY;
        float squaredError = 0.0f;
        float percentError = 0.0f;
        std::vector<float> confusion;
        std::vector<int> rocCounts; // per threshold: TP, FP, desired positives, desired negatives
    };

    static int ClassesOf(int channels) { return channels == 1 ? 2 : channels; }
    bool WantsSums() const { return m_correlationProbe || m_performanceProbe; }
    bool WantsConfusion() const { return m_confusionProbe || m_confusionPercentProbe; }
    void ResetRocTable();
    // The confusion matrices, zeroed, once a confusion probe is attached (none before).
    void AllocateConfusion();
    static void Zero(Accumulators& a);
    static void Copy(const Accumulators& from, Accumulators& to);
    static void Notify(DataAccess* probe);

    int m_channels = 0;
    int m_rows = 0;
    int m_columns = 0;
    int m_classes = 0;
    float m_threshold = 0.0f;
    int m_parameterCount = 0;
    Accumulators m_current;
    Accumulators m_saved;
    std::vector<float> m_correlation;
    std::vector<float> m_performance = std::vector<float>(6, 0.0f);
    std::vector<float> m_confusionPercent;
    std::vector<float> m_roc;
    DataAccess* m_correlationProbe = nullptr;
    DataAccess* m_performanceProbe = nullptr;
    DataAccess* m_confusionProbe = nullptr;
    DataAccess* m_confusionPercentProbe = nullptr;
    DataAccess* m_rocProbe = nullptr;
};

} // namespace network
