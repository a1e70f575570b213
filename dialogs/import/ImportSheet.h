#pragma once

#include "dialogs/common/DataSourceLookup.h"
#include "dialogs/common/GroupChooser.h"
#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "foundation/SettingsService.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class CImportRequest;
class QComboBox;
class QHBoxLayout;
class QLabel;
class CUDBDatabase;

namespace dialogs {

class DataDialogHost;

class DialogServices;
class CImportSheet;
class CImportTypePage;
class CImportFilePage;
class CImportTextPage;
class CImportTreePage;
class CImportStartPage;
class CImportSourcePage;
class CImportSelectPage;

// The symbol database as the symbol selection page browses it. Each call reads what it can; a
// failure is reported where it happens and leaves the rows read so far.
class ImportSymbolCatalog {
public:
    struct Entry {
        std::string name;
        std::string symbol;
        bool asUsd = false; // FOREX: the currency is quoted as currency/USD
    };
    virtual ~ImportSymbolCatalog() = default;
    // The currency codes of the "Forex" table, by code.
    virtual std::vector<std::string> ForexCurrencies() = 0;
    // The "Forex" currencies by name.
    virtual std::vector<Entry> ForexPairs() = 0;
    // The "Futures" roots by symbol.
    virtual std::vector<Entry> Futures() = 0;
    // The "Symbols" rows of one symbol-database type (5 indices, 0 stocks, 2 mutual funds) by name,
    // whose names begin with letter ('#' for no letter, 0 for any), of the given symbol sources.
    virtual std::vector<Entry> Securities(short type, char letter, const std::vector<long>& sourceIds) = 0;
    // The member symbol sources of a symbol source group that serve the data source (0: all).
    virtual std::vector<long> SymbolSources(long symbolSourceGroupId, long dataSourceType) = 0;
};

// What the import wizard asks of the program beyond the request's database: the user settings,
// the data sources and the target-group picker (their roles). The defaults keep no settings, know
// no client and no symbol, and pick no group.
class ImportWizardServices : public virtual foundation::SettingsService,
                             public virtual DataSourceLookup,
                             public virtual GroupChooser {
public:
    ~ImportWizardServices() override = default;
    // The symbol database for as long as the caller holds it; null when it cannot be opened.
    virtual std::unique_ptr<ImportSymbolCatalog> OpenSymbolCatalog() { return nullptr; }
    // What the exchange and data-source dialogs need of the program; null keeps their buttons off.
    virtual DataDialogHost* DataDialogs() { return nullptr; }
};

// The base of the wizard's pages: the sheet they belong to, the request's database, and the
// direction of travel that pages skip themselves in.
class CImportPage : public PropertyPage {
    Q_OBJECT
public:
    explicit CImportPage(const QString& title) : PropertyPage(title) {}

    virtual void SetSheet(CImportSheet* sheet) { m_importSheet = sheet; }
    CImportSheet* ImportSheet() const { return m_importSheet; }
    CImportRequest* Request() const;
    CUDBDatabase* GetDatabase() const;
    DialogServices& Dialogs() const;
    ImportWizardServices& Services() const;
    // Lets the user choose another target group; true when one was chosen.
    bool SelectTargetGroup();
    // Fills box with the portfolio's exchanges by name and selects exchangeId (the portfolio's
    // default when 0); an id no longer there gives way to the first exchange.
    void FillExchangeChoice(QComboBox* box, long& exchangeId) const;
    // Runs the exchange list when the program offers the data dialogs; true when it ran.
    bool RunExchangeList();
    // Runs the data-source list ("Configure Data Sources") likewise.
    bool RunDataSourceList();
    // Remembers the page's choices in the portfolio, all in one write, on a move to another page:
    // true when stored (or there is no portfolio). A refused write is told once with its reason and
    // nothing of it is stored: the page is not left.
    bool RememberSettings(const std::vector<std::pair<std::string, std::string>>& settings);

    // The width of a symbol column in the pages' lists.
    static constexpr int kSymbolWidth = 75;

    bool OnSetActive() override;
    WizardMove OnWizardBack() override;
    WizardMove OnWizardNext() override;

    // Set by the first activation, cleared when the sheet removes the page, so that a page
    // added again repeats its one-time set-up.
    bool IsActivated() const { return m_activated; }
    void ClearActivated() { m_activated = false; }

protected:
    // The "Target Group:" row at the top of a page, its name shown as plain text in targetGroup;
    // the caller may add to the row before it lays it out.
    QHBoxLayout* MakeTargetGroupRow(QLabel*& targetGroup);

private:
    CImportSheet* m_importSheet = nullptr;
    bool m_activated = false;
};

// The import wizard: edits one import request (not owned) until Finish, with the pages of the
// kind of import chosen on its first page (update the target group, download from the Internet,
// or import files).
class CImportSheet : public PropertySheet {
    Q_OBJECT
public:
    enum ImportKind : int { kKindUpdate = 0, kKindDownload = 1, kKindFiles = 2, kKindNone = -1 };
    // Bits of the "Import Update Flags" user setting.
    static constexpr unsigned kUpdateIncludeUnmarked = 0x1;
    static constexpr unsigned kUpdateOverwrite = 0x2;
    static constexpr unsigned kUpdateKeepSettings = 0x10000000;
    // The user settings of the update options ("Import Update Flags", "Internet Overwrite").
    static const char* const kUpdateFlagsKey;
    static const char* const kOverwriteKey;

    CImportSheet(QWidget* owner, CImportRequest* request, DialogServices& dialogs,
                 ImportWizardServices* services = nullptr);
    ~CImportSheet() override;

    // Rebuilds the page list for the kind; false keeps the user on the type page.
    bool SetImportType(int kind);
    bool PrepareFileNodes();
    bool PrepareDataSourceNode();
    std::string GetTargetGroupName() const;
    std::string GetRequestError() const;
    // Removes a page and clears its one-time set-up.
    void RemoveImportPage(CImportPage* page);
    // The "Import Update Flags" value of the current update options.
    unsigned UpdateFlags() const;

    CImportRequest* Request() const { return m_request; }
    DialogServices& Dialogs() const { return m_dialogs; }
    ImportWizardServices& Services() const { return *m_services; }

    CImportTypePage* TypePage() const { return m_typePage.get(); }
    CImportFilePage* FilePage() const { return m_filePage.get(); }
    CImportTextPage* TextPage() const { return m_textPage.get(); }
    CImportTreePage* TreePage() const { return m_treePage.get(); }
    CImportStartPage* StartPage() const { return m_startPage.get(); }
    CImportSourcePage* SourcePage() const { return m_sourcePage.get(); }
    CImportSelectPage* SelectPage() const { return m_selectPage.get(); }

    // Plain state the pages share.
    struct Options {
        bool selectItems = false;      // the tree page is shown
        bool viewTextOptions = false;  // the text-format page is shown for every text file
        bool movingForward = false;    // the last move was Next
        long dataSourceType = 0;       // chosen on the source page
        long periodicity = 0;          // chosen on the source page
        bool includeUnmarked = false;  // update option: also series not marked to update
        long overwriteBars = 0;        // update option: 0 none, -1 all, n the last n bars
        bool keepSettings = false;     // update option: remembered for later updates
        bool skippedUnchanged = false; // update nodes left out series of unchanged files
        bool skippedUnmarked = false;  // update nodes left out series not marked to update
    };
    Options& State() { return m_options; }
    const Options& State() const { return m_options; }

private:
    // Before the request's tree is replaced: the pages let go of its nodes.
    void forgetRequestTree();

    std::unique_ptr<ImportWizardServices> m_ownServices;
    ImportWizardServices* m_services;
    DialogServices& m_dialogs;
    CImportRequest* m_request;
    Options m_options;
    std::unique_ptr<CImportFilePage> m_filePage;
    std::unique_ptr<CImportSelectPage> m_selectPage;
    std::unique_ptr<CImportSourcePage> m_sourcePage;
    std::unique_ptr<CImportStartPage> m_startPage;
    std::unique_ptr<CImportTextPage> m_textPage;
    std::unique_ptr<CImportTreePage> m_treePage;
    std::unique_ptr<CImportTypePage> m_typePage;
};

} // namespace dialogs
