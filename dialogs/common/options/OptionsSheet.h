#pragma once

#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include <cstdint>
#include <memory>
#include <string>

class CDatabaseManager;
class CUDBDatabase;
class CUDBTradingStyleData;

namespace database {
class PortfolioHold;
} // namespace database

namespace dialogs {

class DialogServices;
class OptionsServices;
class COptionsSheet;
class COptionsGeneralPage;
class COptionsChartPage;
class COptionsFieldsPage;
class COptionsSoundsPage;
class COptionsDataSourcesPage;
class COptionsSignalPage;
class COptionsStylePage;

// A page of the options sheet: a property page that asks its sheet for the source, the field and
// the working trading style.
class COptionsPage : public PropertyPage {
public:
    COptionsPage(const QString& title, COptionsSheet& sheet) : PropertyPage(title), m_options(sheet) {}

protected:
    COptionsSheet& Options() const { return m_options; }

private:
    COptionsSheet& m_options;
};

// The options sheet: program-wide settings and the default analysis range (page set 0), or the
// analysis range and trading style of a series, group or field (page set 1). It owns a working copy
// of the trading style, which the range and style pages edit and OK writes back.
class COptionsSheet : public PropertySheet {
public:
    // Where the sheet's services come from (borrowed).
    struct Context {
        CDatabaseManager* pool = nullptr;
        CUDBDatabase* given = nullptr; // used instead of the pool when set
        OptionsServices* services = nullptr;
        DialogServices* dialogs = nullptr;
    };
    // The field whose signal analysis the sheet edits (what the sheet reads of its field edit).
    struct AnalysisField {
        long fieldId = 0;       // the current output's field id
        std::string outputName; // without the series prefix
        long seriesId = 0;
        long groupId = 0;
        short outputType = 0; // [Type] of the output
        std::uint32_t outputOrigin = 0;
    };
    enum PageSet { kProgramPages = 0, kAnalysisPages = 1 };

    // The program-wide sheet ("Modify Options").
    COptionsSheet(const Context& context, QWidget* parent = nullptr);
    // For a data series or group.
    COptionsSheet(const Context& context, long seriesId, long groupId, int pageSet, QWidget* parent = nullptr);
    // For a field's signal analysis, working on the caller's trading style (external, may be null).
    COptionsSheet(const Context& context, const AnalysisField& field, CUDBTradingStyleData* external, int pageSet,
                  QWidget* parent = nullptr);
    ~COptionsSheet() override;

    // ---- what the pages ask ----
    long SeriesId() const { return m_seriesId; }
    long GroupId() const { return m_groupId; }
    bool HasFieldEdit() const { return m_hasField; }
    long FieldId() const { return m_hasField ? m_field.fieldId : 0; }
    std::string OutputName() const { return m_hasField ? m_field.outputName : std::string(); }
    const AnalysisField& Field() const { return m_field; }
    bool IsProgramDefault() const { return !m_hasField && m_seriesId == 0; }
    bool IsSeriesWithoutField() const { return !m_hasField && m_seriesId != 0; }
    CUDBDatabase* Database() const;
    CUDBTradingStyleData& TradingStyle() { return *m_style; }
    short MarketType() const;
    OptionsServices& Services() const { return *m_context.services; }
    DialogServices& Dialogs() const { return *m_context.dialogs; }
    const Context& GetContext() const { return m_context; }

    // Writes the working trading style back (the range and style pages' apply); false keeps the
    // sheet open.
    bool CommitTradingStyle();

    // The pages of the set (null when not in it).
    COptionsGeneralPage* GeneralPage() const { return m_general.get(); }
    COptionsChartPage* ChartPage() const { return m_chart.get(); }
    COptionsFieldsPage* FieldsPage() const { return m_fields.get(); }
    COptionsSoundsPage* SoundsPage() const { return m_sounds.get(); }
    COptionsDataSourcesPage* DataSourcesPage() const { return m_dataSources.get(); }
    COptionsSignalPage* SignalPage() const { return m_signal.get(); }
    COptionsStylePage* StylePage() const { return m_stylePage.get(); }
    // The callers of the analysis uses refresh when either is set after OK.
    bool RangeChanged() const;
    bool StyleChanged() const;

private:
    void AddPages(int pageSet);

    Context m_context;
    long m_seriesId = 0;
    long m_groupId = 0;
    bool m_hasField = false;
    AnalysisField m_field;
    CUDBTradingStyleData* m_external = nullptr;
    std::unique_ptr<CUDBTradingStyleData> m_style;
    std::unique_ptr<database::PortfolioHold> m_hold;
    std::unique_ptr<COptionsGeneralPage> m_general;
    std::unique_ptr<COptionsChartPage> m_chart;
    std::unique_ptr<COptionsFieldsPage> m_fields;
    std::unique_ptr<COptionsSoundsPage> m_sounds;
    std::unique_ptr<COptionsDataSourcesPage> m_dataSources;
    std::unique_ptr<COptionsSignalPage> m_signal;
    std::unique_ptr<COptionsStylePage> m_stylePage;
};

} // namespace dialogs
