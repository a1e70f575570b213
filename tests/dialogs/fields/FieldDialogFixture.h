#pragma once

// Fixture of the field dialog tests: a complete portfolio (the field model's fixture) with the
// daily series "ACME" of 60 bars, its "Date" marker and price fields; scripted boxes, a recording
// frame host, and a field context over them that runs nested dialogs through a test hook.

#include "ScriptedDialogs.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/fields/FieldHost.h"
#include "dialogs/fields/FieldPage.h"
#include "dialogs/fields/FieldSheet.h"
#include "fieldmodel/FieldModelFixture.h"
#include "foundation/dao/KDBDatabase.h"

#include <QDialog>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fieldstest {

// The frame's services as the field dialogs use them, recorded.
class RecordingHost : public dialogs::FieldHost {
public:
    std::string GetSetting(const std::string& key, const std::string& defaultValue) override
    {
        const auto found = settings.find(key);
        return found == settings.end() ? defaultValue : found->second;
    }
    void SetSetting(const std::string& key, const std::string& value) override { settings[key] = value; }
    void ShowTaskDetails() override { ++taskDetailsShown; }
    void ShowHelp(const std::string& context) override { help.push_back(context); }
    void AddNotificationWindow(dialogs::FieldNotificationTarget* target) override { targets.push_back(target); }
    void RemoveNotificationWindow(dialogs::FieldNotificationTarget* target) override { std::erase(targets, target); }

    std::map<std::string, std::string> settings;
    std::vector<std::string> help;
    std::vector<dialogs::FieldNotificationTarget*> targets;
    int taskDetailsShown = 0;
};

// A plain field sheet in tab mode for the page tests.
class TestFieldSheet : public dialogs::CFieldSheet {
public:
    using CFieldSheet::CFieldSheet;
    bool IsWizard() const override { return false; }
    using CFieldSheet::AddFieldPage;
};

class FieldDialogTest : public fieldmodeltest::FieldModelTest {
protected:
    static constexpr int kBars = 60;

    void SetUp() override
    {
        FieldModelTest::SetUp();
        m_series = AddSeries("ACME");
        CUDBSeriesTable table(&m_db, m_series, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        for (const char* column : {"Open", "High", "Low", "Close"})
            ASSERT_TRUE(table.AddFieldColumn(column, kFieldTypeValue));
        table.Close();
        for (int i = 0; i < kBars; ++i) {
            m_db.Execute("INSERT INTO " + kdb::Bracketed(CUDBSeriesTable::TableNameFor(m_series, 0)) +
                             " ([Date], [Open], [High], [Low], [Close]) VALUES (?, ?, ?, ?, ?)",
                         {foundation::DbValue(foundation::DateTime(2020, 1, 6) + static_cast<double>(i)),
                          foundation::DbValue(Close(i) - 0.5), foundation::DbValue(Close(i) + 1.0),
                          foundation::DbValue(Close(i) - 1.0), foundation::DbValue(Close(i))});
        }
        m_db.Execute("UPDATE [Data] SET [Start Date] = ?, [End Date] = ? WHERE [Data ID] = ?",
                     {foundation::DbValue(foundation::DateTime(2020, 1, 6)),
                      foundation::DbValue(foundation::DateTime(2020, 1, 6) + static_cast<double>(kBars - 1)),
                      foundation::DbValue(static_cast<std::int32_t>(m_series))});
        AddField("Date", kOriginRawData | kOriginPrimaryOutput, m_series, 0, kFieldTypeMarker);
        for (const char* name : {"Open", "High", "Low"})
            AddField(name, kOriginRawData | kOriginPrimaryOutput, m_series);
        m_close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, m_series);
    }

    // The closing prices: a wave with a drift, so that no two windows share a mean.
    static double Close(int bar) { return 50.0 + 0.3 * bar + 4.0 * ((bar * 7) % 11) / 11.0; }

    dialogs::FieldContext Context()
    {
        dialogs::FieldContext context;
        context.given = &m_db;
        context.functions = &m_functions;
        context.dialogs = &m_boxes;
        context.host = &m_host;
        context.pages = &m_pages;
        context.runModal = [this](QDialog& dialog) { return m_runModal ? m_runModal(dialog) : int(QDialog::Rejected); };
        return context;
    }

    long m_series = 0;
    long m_close = 0;
    dialogs::test::ScriptedDialogs m_boxes;
    RecordingHost m_host;
    dialogs::FieldPageRegistry m_pages;
    // What a nested modal dialog does in the test (none: it is cancelled).
    std::function<int(QDialog&)> m_runModal;
};

} // namespace fieldstest
