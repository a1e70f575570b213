#pragma once

#include "dialogs/common/daterange/DateRangeHandler.h"

#include <QDialog>

#include <functional>
#include <memory>

class QGroupBox;
class QDialogButtonBox;

namespace dialogs {

class ChangeNotices;
class DateRangeStorage;
class DateRangeTexts;
class SeriesGoneWatch;

// The services a date-range dialog works with (borrowed; storage and texts may be null).
struct DateRangeServices {
    DialogServices* dialogs = nullptr;
    DateRangeStorage* storage = nullptr;
    const DateRangeTexts* texts = nullptr;
};

// A small modal dialog that is nothing but a date-range handler's controls in a group box with OK
// and Cancel. The caller fills the handler (SetAvailableRange, SetSelectedRange, m_dataPeriodicity)
// before showing it and reads ResultStart/ResultEnd after OK. The controls are initialised when the
// dialog is first shown.
class DateRangeDialog : public QDialog, public CDateRangeHandler {
public:
    DateRangeDialog(unsigned flags, const QString& caption, const QString& prompt, const DateRangeServices& services,
                    QWidget* parent);
    ~DateRangeDialog() override;

    // The dialog works on one series: once the series is deleted elsewhere the user is told (unless
    // the window under it tells) and the dialog ends as its Cancel (and OK finds it gone).
    void WatchSeries(ChangeNotices& notices, long dataId, std::function<bool(long dataId)> seriesExists,
                     bool tell = true);

    QGroupBox* PromptBox() const { return m_prompt; }
    QDialogButtonBox* Buttons() const { return m_buttons; }
    // Runs what the first showing runs (InitControls); later calls do nothing.
    void Initialise();
    // Shows the dialog modally on the range [start, end]; after OK the range is the chosen one.
    // False, the range unchanged, when cancelled.
    bool RunForRange(foundation::DateTime& start, foundation::DateTime& end);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    // The series and group the handler reads its limits for.
    virtual long InitialSeriesId() const { return 0; }
    virtual long InitialGroupId() const { return 0; }
    // The check before the dialog closes with OK (after CommitPendingEdits); false keeps it open.
    virtual bool ConfirmClose() { return true; }
    // Adds a line of text under the controls.
    void AddNote(const QString& text);

    const DateRangeServices& Services() const { return m_services; }

private:
    void LayOut(bool labels);

    DateRangeServices m_services;
    std::unique_ptr<SeriesGoneWatch> m_goneWatch;
    QGroupBox* m_prompt = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_initialised = false;
};

// The custom analysis range of the predictions page of the data-series sheet: radio pairs, "<" and
// ">", the copy-range button and intraday time pickers.
class CCustomDateRangeDialog : public DateRangeDialog {
public:
    CCustomDateRangeDialog(QWidget* parent, long seriesId, long groupId, const DateRangeServices& services);

protected:
    long InitialSeriesId() const override { return m_dialogSeriesId; }
    long InitialGroupId() const override { return m_dialogGroupId; }

private:
    long m_dialogSeriesId;
    long m_dialogGroupId;
};

// The display date of the portfolio pane: an end only ("most recent data" or a date), with the
// intraday check box gating the time.
class CDisplayDateDialog : public DateRangeDialog {
public:
    CDisplayDateDialog(QWidget* parent, const DateRangeServices& services);
};

// The restriction of a data export.
class CExportDateRangeDialog : public DateRangeDialog {
public:
    CExportDateRangeDialog(QWidget* parent, const DateRangeServices& services);
};

// The dates of rows to insert into a series by hand.
class CInsertDateRangeDialog : public DateRangeDialog {
public:
    CInsertDateRangeDialog(QWidget* parent, const DateRangeServices& services);
};

// The rows to remove from a series. Before it closes it asks about removing everything, about
// leaving a gap, and (with a series) about the trained and optimised fields whose ranges change.
class CRemoveDateRangeDialog : public DateRangeDialog {
public:
    CRemoveDateRangeDialog(QWidget* parent, const DateRangeServices& services);
    void SetSeriesId(long seriesId) { m_removeSeriesId = seriesId; }

protected:
    bool ConfirmClose() override;

private:
    long m_removeSeriesId = 0;
};

} // namespace dialogs
