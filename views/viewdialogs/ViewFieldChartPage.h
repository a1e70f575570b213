#pragma once

#include "dialogs/sheet/PropertyPage.h"

class CChartColorWell;
class CUDBDatabase;
class CViewFieldSheet;
class QComboBox;
class QLabel;

// "Appearance" of the display properties sheet: the line kind or price-bar style of a chart
// field, how a signal field's signals are drawn, and its one or two colours. Every change goes
// into the sheet's working copy at once.
class CViewFieldChartPage : public dialogs::PropertyPage {
    Q_OBJECT
public:
    CViewFieldChartPage(CViewFieldSheet& sheet, CUDBDatabase* database);

    bool OnSetActive() override;
    bool OnApply() override;

    QComboBox* DisplayCombo() const { return m_display; }
    QComboBox* SignalCombo() const { return m_signal; }
    QLabel* DisplayLabel() const { return m_displayLabel; }
    QLabel* ColorLabel() const { return m_colorLabel; }
    CChartColorWell* ColorWell() const { return m_color; }
    CChartColorWell* ColorWell2() const { return m_color2; }

private:
    void Initialise();

    CViewFieldSheet& m_sheet;
    CUDBDatabase* m_database;
    bool m_hasOpen = false;
    bool m_initialised = false;
    QLabel* m_displayLabel;
    QComboBox* m_display;
    QLabel* m_signalLabel;
    QComboBox* m_signal;
    QLabel* m_colorLabel;
    CChartColorWell* m_color;
    QLabel* m_color2Label;
    CChartColorWell* m_color2;
};
