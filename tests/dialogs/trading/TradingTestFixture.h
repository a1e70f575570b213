#pragma once

// A fixture portfolio (with its built-in default styles) for the trading-style dialogs: scripted
// boxes, nested dialogs run by queued scripts, and readers of the style tables.

#include "ScriptedDialogs.h"
#include "database/UDBGroupsTestFixture.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradingContext.h"

#include <QDialog>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tradingtest {

using dialogs::CTradePropertiesDialog;
using dialogs::TradingContext;
using dialogs::test::ScriptedDialogs;
using Answer = dialogs::DialogServices::Answer;
using foundation::DbValue;

class TradingFixture : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // The top group's price fields, which the default trading fields name.
        for (const char* name : {"Open", "High", "Low", "Close"})
            m_priceFields.push_back(AddField(0, 1, name, 0));
    }

    TradingContext Context()
    {
        TradingContext context;
        context.given = &m_db;
        context.dialogs = &m_boxes;
        context.showHelp = [this](const std::string& topic) { m_help.push_back(topic); };
        context.hasHelp = [](const std::string&) { return true; };
        context.runModal = [this](QDialog& dialog) {
            if (m_runs.empty())
                return static_cast<int>(QDialog::Rejected);
            auto run = m_runs.front();
            m_runs.pop_front();
            return run(dialog);
        };
        context.pick = [this](TradingContext::PickKind, const std::string& caption, const std::string&, QWidget*,
                              TradingContext::Pick& pick) {
            m_picks.push_back(caption);
            if (m_pickAnswers.empty())
                return false;
            pick = m_pickAnswers.front();
            m_pickAnswers.pop_front();
            return true;
        };
        return context;
    }

    // The next nested sheet gets OK pressed (after the script's own steps); its result.
    void QueueSheetOk(std::function<void(CTradePropertiesDialog&)> steps = nullptr)
    {
        m_runs.push_back([steps](QDialog& dialog) {
            auto& sheet = dynamic_cast<CTradePropertiesDialog&>(dialog);
            if (steps)
                steps(sheet);
            sheet.PressOk();
            return sheet.result();
        });
    }

    long StyleId(const std::string& name)
    {
        return ScalarLong("SELECT [Trading Style ID] FROM [Trading Styles] WHERE [Name] = ?", {DbValue(name)});
    }
    long StyleFlags(long id)
    {
        return ScalarLong("SELECT [Flags] FROM [Trading Styles] WHERE [Trading Style ID] = ?", {DbValue(id)});
    }
    long StylesNamed(const std::string& name) { return Count("Trading Styles", "[Name] = ?", {DbValue(name)}); }
    long FieldRows(long id) { return CountById("Trading Fields", "Trading Style ID", id); }
    long FitnessRows(long id) { return CountById("Trading Fitness", "Trading Style ID", id); }
    // "[Type]:[Field Name]:[Offset]" of the style's trading-field rows in type and order.
    std::vector<std::string> FieldEntries(long id)
    {
        std::vector<std::string> entries;
        CDaoRecordset set(&m_db);
        set.m_filter = "[Trading Style ID] = ?";
        set.m_filterParams = {DbValue(id)};
        set.m_sort = "[Type], [Order]";
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT * FROM [Trading Fields]");
        for (; set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
            DbValue type, name, offset;
            set.GetFieldValueByName("[Type]", type);
            set.GetFieldValueByName("[Field Name]", name);
            set.GetFieldValueByName("[Offset]", offset);
            entries.push_back(std::to_string(type.AsInt()) + ":" + name.AsText() + ":" +
                              std::to_string(offset.AsInt()));
        }
        return entries;
    }
    // A stored shared style of the market type; its id.
    long AddStyle(const std::string& name, short marketType, std::int32_t extraFlags = 0)
    {
        CUDBTradingStyleData style;
        style.SetDefaultsForMarketType(marketType);
        style.m_name = name;
        style.m_flags |= extraFlags;
        EXPECT_TRUE(m_db.SaveTradingStyle(style, false));
        return style.m_tradingStyleId;
    }

    std::vector<long> m_priceFields; // Open, High, Low, Close of the top group
    // A signal field of a new series that trades with the style.
    void UseForSignalOf(const std::string& ticker, long styleId)
    {
        const long series = AddSeries(ticker);
        const long signal = AddField(series, 0, "Sig", 0, 40);
        Insert("Trading Usage", {{"Field ID", DbValue(signal)},
                                 {"Type", DbValue(0)},
                                 {"Data ID", DbValue(series)},
                                 {"Trading Style ID", DbValue(styleId)}});
    }

    ScriptedDialogs m_boxes;
    std::deque<std::function<int(QDialog&)>> m_runs;
    std::vector<std::string> m_help;
    std::vector<std::string> m_picks;
    std::deque<TradingContext::Pick> m_pickAnswers;
};

} // namespace tradingtest
