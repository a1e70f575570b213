#include "views/charts/ChartDateTicker.h"

#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

using foundation::DateTime;
using Mode = CChartDateTicker::Mode;

namespace {

// Bars with a time of day are labelled in minutes when the axis has this many label slots per day.
constexpr double kIntradaySlotsPerDay = 9;
// Bar pairs sampled for the average bar length of intraday data.
constexpr long kIntradaySamples = 50;
// Days of the span per label slot up to which the upper row shows weeks, months and quarters.
constexpr double kWeekDaysPerSlot = 4;
constexpr double kMonthDaysPerSlot = 30;
constexpr double kQuarterDaysPerSlot = 150;
// Past these days per slot the upper row cuts month names to their first letter and leaves the
// quarter numbers out, and the lower row abbreviates month names.
constexpr double kInitialDaysPerSlot = 12;
constexpr double kQuarterTextDaysPerSlot = 60;
constexpr double kShortMonthDaysPerSlot = 4;
// A time label needs this many label slots after the previous one.
constexpr double kTimeLabelSlots = 2.75;
// Days mode: a day label more than this many bars after the previous one gets a major tick.
constexpr long kDayTickGap = 4;

// Minutes mode: the label and tick steps by the minutes that one label slot covers.
struct MinuteSteps {
    double below; // minutes per slot under which the steps apply
    int label;
    int tick;
};
// Up to this many minutes per slot every minute is labelled.
constexpr double kEveryMinuteUpTo = 0.3;
constexpr MinuteSteps kMinuteSteps[] = {
    {1.7, 5, 1}, {5, 15, 5}, {10, 30, 15}, {std::numeric_limits<double>::infinity(), 60, 30}};

// The calendar fields of a bar date, rounded to the second as the date class rounds.
struct Stamp {
    long long day = 0; // serial day on the time line
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    int dayOfWeek = 0; // 1 = Sunday
    int hour = 0;
    int minute = 0;

    int Quarter() const { return (month - 1) / foundation::kMonthsPerQuarter + 1; }
};

// Reads stamps, working out the calendar once per day: a million bars hold only a few thousand.
class StampReader {
public:
    Stamp Read(double date)
    {
        const long long seconds = std::llround(DateTime(date).linear() * static_cast<double>(foundation::kDaySeconds));
        long long day = seconds / foundation::kDaySeconds;
        long long rest = seconds % foundation::kDaySeconds;
        if (rest < 0) {
            rest += foundation::kDaySeconds;
            --day;
        }
        if (!m_read || day != m_stamp.day) {
            const DateTime d = DateTime::FromLinear(static_cast<double>(day));
            m_stamp.day = day;
            m_stamp.year = d.GetYear();
            m_stamp.month = d.GetMonth();
            m_stamp.dayOfMonth = d.GetDay();
            m_stamp.dayOfWeek = d.GetDayOfWeek();
            m_read = true;
        }
        m_stamp.hour = static_cast<int>(rest / foundation::kSecondsPerHour);
        m_stamp.minute = static_cast<int>(rest / foundation::kSecondsPerMinute % foundation::kMinutesPerHour);
        return m_stamp;
    }

private:
    Stamp m_stamp;
    bool m_read = false;
};

// Which units begin at a bar, against the previous bar of the walk (none at the first).
struct Changes {
    bool day = false;
    bool week = false;
    bool month = false;
    bool quarter = false;
    bool year = false;
    bool hour = false;
};

Changes Compare(const std::optional<Stamp>& previous, const Stamp& s, int firstDayOfWeek)
{
    if (!previous)
        return {.day = true,
                .week = s.dayOfWeek == firstDayOfWeek,
                .month = s.dayOfMonth == 1,
                .quarter = (s.month - 1) % foundation::kMonthsPerQuarter == 0,
                .year = s.month == 1,
                .hour = true};
    const Stamp& p = *previous;
    Changes c;
    c.day = s.day != p.day;
    // A week also begins after a gap of a week or more (weekly bars dated on a Friday).
    c.week = s.dayOfWeek < p.dayOfWeek || (c.day && s.dayOfWeek == firstDayOfWeek) ||
             s.day - p.day >= foundation::kDaysPerWeek;
    c.year = s.year != p.year;
    c.month = c.year || s.month != p.month;
    c.quarter = c.year || s.Quarter() != p.Quarter();
    c.hour = c.day || s.hour != p.hour;
    return c;
}

// The texts of the two rows in a mode.
class LabelTexts {
public:
    LabelTexts(const CChartDateTicker::Plan& plan, double span, double slotCount)
        : m_plan(plan), m_span(span), m_slots(slotCount), m_clock(foundation::App().GetClockConventions()),
          m_currentYear(DateTime::Now().GetYear())
    {
    }

    std::string Minor(const Stamp& s) const
    {
        switch (m_plan.mode) {
        case Mode::Minutes: {
            int hour = s.hour;
            if (!m_clock.hour24) {
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            char minute[8];
            std::snprintf(minute, sizeof minute, "%02d", s.minute / m_plan.labelMinutes * m_plan.labelMinutes);
            return std::to_string(hour) + m_clock.timeSeparator + minute;
        }
        case Mode::Days:
        case Mode::Weeks:
            return std::to_string(s.dayOfMonth);
        case Mode::Months: {
            const std::string name = foundation::App().GetMonthName(s.month, true);
            if (m_span / kInitialDaysPerSlot > m_slots)
                return QString::fromStdString(name).left(1).toStdString();
            return name;
        }
        case Mode::Quarters:
            if (m_span / kQuarterTextDaysPerSlot > m_slots)
                return {};
            return std::to_string(s.Quarter()) + "Q";
        case Mode::Years:
        default:
            return {};
        }
    }

    std::string Major(const Stamp& s) const
    {
        switch (m_plan.mode) {
        case Mode::Minutes: {
            const std::string month = foundation::App().GetMonthName(s.month, false);
            const std::string day = std::to_string(s.dayOfMonth);
            std::string text = m_clock.dayBeforeMonth ? day + " " + month : month + " " + day;
            if (s.year != m_currentYear)
                text += " (" + std::to_string(s.year) + ")";
            return text;
        }
        case Mode::Days:
        case Mode::Weeks:
            return foundation::App().GetMonthName(s.month, m_span / kShortMonthDaysPerSlot > m_slots) + " " +
                   std::to_string(s.year);
        default:
            return std::to_string(s.year);
        }
    }

private:
    const CChartDateTicker::Plan& m_plan;
    double m_span;
    double m_slots;
    foundation::AppServices::ClockConventions m_clock;
    int m_currentYear;
};

long CharacterCount(const std::string& text)
{
    return QString::fromStdString(text).size();
}

} // namespace

// Draws the rows and the ticks of the plan below the labelling axis, over the room that the axis
// keeps for its own (transparent) two-line tick labels. It keeps the plan of the replot under way,
// which the bottom axes of all sub-charts share: the bars are walked once per replot.
class CChartDateTicker::RowPainter : public QCPLayerable {
public:
    // What a plan was made for.
    struct Request {
        long first = 0;
        long last = 0;
        Geometry geometry;

        bool operator==(const Request& other) const
        {
            return first == other.first && last == other.last && geometry.axisLength == other.geometry.axisLength &&
                   geometry.fontHeight == other.geometry.fontHeight &&
                   geometry.labelLastIndex == other.geometry.labelLastIndex;
        }
    };

    explicit RowPainter(QCustomPlot* plot) : QCPLayerable(plot, QStringLiteral("axes")) {}

    // The axis to draw below, and the colour its labels had.
    void SetAxis(QCPAxis* axis, QColor color)
    {
        m_axis = axis;
        m_color = color;
    }
    bool Holds(const Request& request) const { return m_request && *m_request == request; }
    void Keep(const Request& request, std::vector<Mark> marks)
    {
        m_request = request;
        m_marks = std::move(marks);
    }
    const std::vector<Mark>& Marks() const { return m_marks; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override { painter->setAntialiasing(false); }

    void draw(QCPPainter* painter) override
    {
        // The dates may change before the next replot.
        m_request.reset();
        if (!m_axis || !m_axis->visible() || !m_axis->tickLabels() || !m_axis->axisRect())
            return;
        const QRect rect = m_axis->axisRect()->rect();
        const QFontMetrics metrics(m_axis->tickLabelFont());
        const int row = metrics.lineSpacing();
        const double axisY = rect.bottom() + 1 + m_axis->offset();
        const double top =
            axisY + std::max({0, m_axis->tickLengthOut(), m_axis->subTickLengthOut()}) + m_axis->tickLabelPadding();
        painter->setFont(m_axis->tickLabelFont());
        const int edge = mParentPlot->viewport().right();
        for (const Mark& mark : m_marks) {
            const double x = std::round(m_axis->coordToPixel(static_cast<double>(mark.index)));
            if (x < rect.left() - 1 || x > rect.right() + 1)
                continue;
            painter->setPen(m_axis->tickPen());
            painter->drawLine(QLineF(x, axisY, x, axisY + (mark.majorTick ? row + kMajorTickBeyondRow : kMinorTick)));
            if (!mark.major.empty())
                painter->drawLine(QLineF(x, top + row, x, top + 2 * row));
            painter->setPen(m_color);
            // A text that the window's edge would cut is left out.
            const auto text = [&](const std::string& label, double y) {
                const QString shown = QString::fromStdString(label);
                if (!shown.isEmpty() && x + kLabelGap + metrics.horizontalAdvance(shown) <= edge)
                    painter->drawText(QPointF(x + kLabelGap, y + metrics.ascent()), shown);
            };
            text(mark.minor, top);
            text(mark.major, top + row);
        }
    }

private:
    // Tick lengths in pixels: a major tick runs this far into the lower row; a minor one is short.
    static constexpr int kMajorTickBeyondRow = 5;
    static constexpr int kMinorTick = 4;
    // Labels start this far right of their bar.
    static constexpr int kLabelGap = 2;

    QPointer<QCPAxis> m_axis;
    QColor m_color;
    std::optional<Request> m_request;
    std::vector<Mark> m_marks;
};

CChartDateTicker::CChartDateTicker(std::function<const std::vector<double>&()> dates) : m_dates(std::move(dates)) {}

CChartDateTicker::~CChartDateTicker() = default;

void CChartDateTicker::SetLabelAxis(QCPAxis* axis)
{
    if (axis == m_labelAxis)
        return;
    m_labelAxis = axis;
    if (!axis)
        return;
    if (!m_painter || m_painter->parentPlot() != axis->parentPlot())
        m_painter = new RowPainter(axis->parentPlot());
    m_painter->SetAxis(axis, axis->tickLabelColor());
    // The axis' own labels keep the texts and the room of the rows; the painter shows them.
    axis->setTickLabelColor(Qt::transparent);
}

CChartDateTicker::Plan CChartDateTicker::PlanLabels(long first, long last, const Geometry& geometry) const
{
    Plan plan;
    const auto& dates = m_dates();
    first = std::max(first, 0L);
    last = std::min(last, static_cast<long>(dates.size()) - 1);
    const auto dateAt = [&](long i) { return dates[static_cast<std::size_t>(i)]; };
    long firstDated = first;
    while (firstDated <= last && dateAt(firstDated) == 0)
        ++firstDated;
    if (firstDated > last)
        return plan;
    long lastDated = last;
    while (dateAt(lastDated) == 0)
        --lastDated;
    double span = dateAt(lastDated) - dateAt(firstDated);
    if (span <= 0)
        span = 1;
    const double slotCount = std::max(1.0, std::floor(geometry.axisLength / std::max(1, geometry.fontHeight)));
    const double indexes = static_cast<double>(last - first);
    const double slotsPerIndex = last > first ? slotCount / indexes : 1.0;

    StampReader reader;
    bool intraday = false;
    if (reader.Read(dateAt(firstDated)).hour != 0 && slotCount >= span * kIntradaySlotsPerDay) {
        // The average minutes between bars of one day, from pairs spread over the axis.
        const long step = std::max(1L, (last - first - 1) / kIntradaySamples);
        double minutes = 0;
        long pairs = 0;
        for (long i = first; i + 1 <= last; i += step) {
            const double a = dateAt(i), b = dateAt(i + 1);
            if (a == 0 || b == 0 || reader.Read(a).day != reader.Read(b).day)
                continue;
            minutes += static_cast<double>(std::llround((b - a) * static_cast<double>(foundation::kDaySeconds))) /
                       foundation::kSecondsPerMinute;
            ++pairs;
        }
        if (pairs > 0) {
            intraday = true;
            plan.mode = Mode::Minutes;
            // Minutes per label slot: the bar length over the label slots per bar.
            const double perSlot = std::max(minutes / static_cast<double>(pairs), 1.0) * indexes / slotCount;
            plan.labelMinutes = plan.tickMinutes = 1;
            if (perSlot > kEveryMinuteUpTo)
                for (const MinuteSteps& steps : kMinuteSteps)
                    if (perSlot < steps.below) {
                        plan.labelMinutes = steps.label;
                        plan.tickMinutes = steps.tick;
                        break;
                    }
        }
    }
    if (!intraday) {
        if (slotCount >= span)
            plan.mode = Mode::Days;
        else if (slotCount >= span / kWeekDaysPerSlot)
            plan.mode = Mode::Weeks;
        else if (slotCount >= span / kMonthDaysPerSlot)
            plan.mode = Mode::Months;
        else if (slotCount >= span / kQuarterDaysPerSlot)
            plan.mode = Mode::Quarters;
        else {
            plan.mode = Mode::Years;
            plan.yearStep = static_cast<int>(std::floor(span / slotCount / kQuarterDaysPerSlot + 1));
        }
    }

    const LabelTexts texts(plan, span, slotCount);
    const long walkLast = !geometry.labelLastIndex && last > first ? last - 1 : last;
    int firstDayOfWeek = foundation::DayOfWeek::kMonday;
    std::optional<Stamp> previous;
    std::optional<long> lastMinorText, lastDayLabel, lastMajor;
    std::string lastMajorText;
    const auto bucketChanged = [&](const Stamp& s, int step) {
        return previous && s.minute / step != previous->minute / step;
    };
    for (long i = firstDated; i <= walkLast; ++i) {
        if (dateAt(i) == 0)
            continue;
        const Stamp s = reader.Read(dateAt(i));
        const Changes c = Compare(previous, s, firstDayOfWeek);
        bool position = false; // a place of the upper row
        bool finer = false;    // where the next finer unit begins
        bool major = false;    // a place of the lower row
        switch (plan.mode) {
        case Mode::Minutes:
            position = c.hour || bucketChanged(s, plan.labelMinutes);
            finer = c.hour || bucketChanged(s, plan.tickMinutes);
            major = c.day;
            break;
        case Mode::Days:
            position = c.day;
            finer = c.hour;
            major = c.month;
            break;
        case Mode::Weeks:
            position = c.week;
            finer = c.day;
            major = c.month;
            break;
        case Mode::Months:
            position = c.month;
            finer = c.week;
            major = c.year;
            break;
        case Mode::Quarters:
            position = c.quarter;
            finer = c.month;
            major = c.year;
            break;
        case Mode::Years:
            position = c.year;
            finer = c.quarter;
            major = previous ? s.year / plan.yearStep != previous->year / plan.yearStep
                             : c.year && s.year % plan.yearStep == 0;
            break;
        }
        Mark mark;
        mark.index = i;
        if (position) {
            mark.majorTick = true;
            if (plan.mode != Mode::Minutes || !lastMinorText ||
                static_cast<double>(i - *lastMinorText) * slotsPerIndex >= kTimeLabelSlots)
                mark.minor = texts.Minor(s);
            if (plan.mode == Mode::Minutes && mark.minor.empty())
                mark.majorTick = c.day;
            if (plan.mode == Mode::Days) {
                mark.majorTick = c.week || !lastDayLabel || i - *lastDayLabel > kDayTickGap;
                lastDayLabel = i;
            }
            if (!mark.minor.empty())
                lastMinorText = i;
        }
        if (major) {
            std::string text = texts.Major(s);
            // Dates of days stand only where half of the previous one has room.
            if (plan.mode != Mode::Minutes || !lastMajor ||
                static_cast<double>(CharacterCount(lastMajorText)) / 2 <=
                    static_cast<double>(i - *lastMajor) * slotsPerIndex) {
                mark.major = std::move(text);
                lastMajor = i;
                lastMajorText = mark.major;
            }
        }
        if (position || finer || !mark.major.empty())
            plan.marks.push_back(std::move(mark));
        firstDayOfWeek = std::min(firstDayOfWeek, s.dayOfWeek);
        previous = s;
    }

    // A row the walk left empty names the first bar's unit.
    const Stamp s = reader.Read(dateAt(firstDated));
    const std::string minor = lastMinorText ? std::string() : texts.Minor(s);
    const std::string major = lastMajor ? std::string() : texts.Major(s);
    if (minor.empty() && major.empty())
        return plan;
    if (plan.marks.empty() || plan.marks.front().index != firstDated)
        plan.marks.insert(plan.marks.begin(), Mark{firstDated, {}, {}, false});
    Mark& mark = plan.marks.front();
    if (!minor.empty())
        mark.minor = minor;
    if (!major.empty())
        mark.major = major;
    return plan;
}

void CChartDateTicker::generate(const QCPRange& range, const QLocale&, QChar, int, QVector<double>& ticks,
                                QVector<double>* subTicks, QVector<QString>* tickLabels)
{
    ticks.clear();
    if (subTicks)
        subTicks->clear();
    if (tickLabels)
        tickLabels->clear();
    const QCPAxis* axis = m_labelAxis.data();
    if (!axis || !axis->axisRect() || !m_painter)
        return;
    QCPAxisRect* rect = axis->axisRect();
    const long last = std::min(static_cast<long>(std::floor(range.upper)), static_cast<long>(m_dates().size()) - 1);
    Geometry geometry;
    geometry.axisLength = rect->width();
    geometry.fontHeight = QFontInfo(axis->tickLabelFont()).pixelSize();
    // The last bar keeps its label when the plot leaves room after it or the value axis stands
    // on the right.
    const QCPAxis* right = rect->axis(QCPAxis::atRight);
    geometry.labelLastIndex = (right && right->visible()) || range.upper - static_cast<double>(last) >= 0.5;
    const RowPainter::Request request{static_cast<long>(std::ceil(range.lower)), last, geometry};
    if (!m_painter->Holds(request))
        m_painter->Keep(request, PlanLabels(request.first, request.last, geometry).marks);
    for (const Mark& mark : m_painter->Marks()) {
        const auto at = static_cast<double>(mark.index);
        if (!mark.majorTick && mark.minor.empty() && mark.major.empty()) {
            if (subTicks)
                subTicks->push_back(at);
            continue;
        }
        ticks.push_back(at);
        if (tickLabels) {
            QString label = QString::fromStdString(mark.minor);
            if (!mark.major.empty())
                label += QLatin1Char('\n') + QString::fromStdString(mark.major);
            tickLabels->push_back(label);
        }
    }
}
