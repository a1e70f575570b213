#pragma once

#include "network/components/synapses/Unsupervised.h"

#include <vector>

// Competitive learning: the receiver gets each unit's match with the input (inner product,
// Euclidean or city-block distance by the metric), the best unit wins (the largest inner
// product or the smallest distance, the lowest index on ties) and is moved by MoveWinner (not
// here). For units laid out on a grid (the receiver's rows and columns) it can map the distances
// between neighbouring units and track the mean winning distance per epoch.
class Competitive : public Unsupervised {
public:
    enum Metric { kInnerProduct = 0, kEuclidean = 1, kCityBlock = 2 };

    explicit Competitive(network::NetContext& context) : Unsupervised(context) {}

    virtual void MoveWinner() {}
    // The move of the winner through the external record (the synapse call with the winner).
    virtual void MoveWinnerExternal();
    // The built-in propagation, whose winner search moves the winner through the record.
    void ComputeExternally() override { Propagate(); }

    void Learn() override;
    void Propagate() override;
    void EndEpoch() override;
    void ClearActivity() override;
    void NotifyWeightProbes() override;
    const char* GetPerformName() const override { return "performCompetitive"; }
    const char* GetTypeName() const override { return "Competitive"; }

    void SetMetric(int metric) { m_metric = metric; }
    int GetMetric() const { return m_metric; }
    int GetWinner() const { return m_winner; }
    float GetMeanDistance() const { return m_meanDistance; }
    // The probe views the mean winning distance of the epoch (1 x 1).
    void SetMeanDistanceProbe(DataAccess* probe);
    // The probe views the neighbour map, (2R - 1) x (2C - 1).
    void SetNeighbourMapProbe(DataAccess* probe);
    const std::vector<float>& NeighbourMap() const { return m_map; }
    int GridRows() const;
    int GridColumns() const;

protected:
    // Euclidean distance between the weight rows of two units.
    float UnitDistance(int a, int b);
    void ComputeNeighbourMap();
    void AllocateNeighbourMap();

    int m_metric = kEuclidean;
    int m_winner = 0;
    int m_exemplars = 0;
    float m_distanceSum = 0.0f;
    float m_meanDistance = 0.0f;
    DataAccess* m_meanDistanceProbe = nullptr;
    std::vector<float> m_map;
    DataAccess* m_mapProbe = nullptr;
};
