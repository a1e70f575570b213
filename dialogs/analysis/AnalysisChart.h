#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <map>
#include <vector>

namespace dialogs {

// The small chart of the analysis pages: numbered groups of points on a common index axis (an
// error, fitness or dated curve), a legend, point labels, a logarithmic value axis on request and
// a floor under the value axis. Missing values, NaN and infinities are empty points.
class AnalysisChart : public QWidget {
    Q_OBJECT
public:
    enum class CurveKind { Error = 0, Fitness = 1, Dated = 2 };

    explicit AnalysisChart(QWidget* parent = nullptr);

    void SetCurveKind(CurveKind kind) { m_kind = kind; }
    CurveKind GetCurveKind() const { return m_kind; }
    // Forgets every point, name, label and colour.
    void Clear();
    // Stores a point; false (an empty point) for the missing value, NaN and infinities.
    bool SetValue(int group, int index, double value);
    double Value(int group, int index) const;
    int PointCount(int group) const;
    void SetGroupName(int group, const QString& name);
    QString GroupName(int group) const;
    void SetSeriesColor(int group, const QColor& colour);
    void SetPointLabel(int group, int index, const QString& label);
    QString PointLabel(int group, int index) const;
    // The date of each index of a dated chart (group 0 of the equity charts holds them).
    void SetDate(int index, double date);
    double DateAt(int index) const;
    // The position of a date on the index axis: the last point not after it.
    int DateToIndex(double date) const;
    void SetLogScale(bool on);
    bool IsLogScale() const { return m_logScale; }
    // The value axis never starts below the floor (the missing value: no floor).
    void SetValueFloor(double floor) { m_floor = floor; }
    // Start and end markers of a range subset (training, cross validation, testing).
    void SetRangeMarker(int subset, bool end, int index);
    int RangeMarker(int subset, bool end) const;
    void SetTitle(const QString& title) { m_title = title; }
    // The dates of the first and last visible points (the whole chart is visible).
    double GetFirstVisibleDate() const;
    double GetLastVisibleDate() const;

signals:
    // A context command of a dated chart: 33020 analyse the displayed range, 33021 all data.
    void ChartCommand(int command);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct Group {
        std::map<int, double> points;
        std::map<int, QString> labels;
        QString name;
        QColor colour;
    };
    Group& group(int g);

    CurveKind m_kind = CurveKind::Error;
    std::map<int, Group> m_groups;
    std::map<int, double> m_dates;
    std::map<std::pair<int, bool>, int> m_markers;
    bool m_logScale = false;
    double m_floor;
    QString m_title;
};

} // namespace dialogs
