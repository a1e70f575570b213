#pragma once

#include "network/components/synapses/ConscienceCompetitive.h"

#include <vector>

// The self-organising map: units on the receiver's grid of R rows and C columns. After the
// conscience winner search it finds the winner's row and column and the square neighbourhood of
// the integer radius around it (clipped to the grid), and hands them to UpdateNeighbourhood,
// the hook through which a neighbourhood rule moves the units (none here: see
// network::SquareKohonen). It can show a component plane (one input component of every unit's
// weights) per epoch.
class Kohonen : public ConscienceCompetitive {
public:
    explicit Kohonen(network::NetContext& context) : ConscienceCompetitive(context) {}

    virtual void UpdateNeighbourhood() {}

    void MoveWinner() override;
    // The winner's row and column and the integer radius go to the record.
    void MoveWinnerExternal() override;
    void EndEpoch() override;
    void ClearActivity() override;
    void NotifyWeightProbes() override;
    const char* GetPerformName() const override { return "performKohonen"; }
    const char* GetTypeName() const override { return "Kohonen"; }

    void SetRadius(int radius);
    float GetRadius() const { return m_radius; }
    // The probe views the radius (1 x 1); a scheduler there shrinks it in place.
    void SetRadiusProbe(DataAccess* probe);
    void SetPlaneIndex(int k);
    void SetPlaneProbe(DataAccess* probe);
    const std::vector<float>& Plane() const { return m_plane; }
    int GetWinnerRow() const { return m_winnerRow; }
    int GetWinnerColumn() const { return m_winnerColumn; }

protected:
    void AllocatePlane();
    // The winner's row and column and the neighbourhood around it, clipped to the grid.
    void LocateWinner();

    float m_radius = 1.0f;
    int m_radiusSetting = 0;
    DataAccess* m_radiusProbe = nullptr;
    std::vector<float> m_plane;
    DataAccess* m_planeProbe = nullptr;
    int m_planeIndex = 0;
    int m_winnerRow = 0;
    int m_winnerColumn = 0;
    int m_rowLow = 0;
    int m_rowHigh = 0;
    int m_columnLow = 0;
    int m_columnHigh = 0;
};
