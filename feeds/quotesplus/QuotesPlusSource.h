#pragma once

#include "feeds/quotesplus/QuotesPlusInstallation.h"
#include "feeds/source/DataSourceBase.h"

#include <memory>
#include <string>

namespace feeds {

inline constexpr DataSourceErrorCode kErrQuotesPlusCall = -12000;        // a library call failed
inline constexpr DataSourceErrorCode kErrQuotesPlusLibrary = -12001;     // the library could not be loaded
inline constexpr DataSourceErrorCode kErrQuotesPlusUpdater = -12002;     // the updater could not be run
inline constexpr DataSourceErrorCode kErrQuotesPlusUnsupported = -12003; // operation or periodicity
inline constexpr DataSourceErrorCode kErrQuotesPlusNotInstalled = -12004;
inline constexpr DataSourceErrorCode kErrQuotesPlusUnknownSymbol = -12005;

} // namespace feeds

// The source of daily bars read from the data files of an installed Quotes Plus program through
// its reading library, and the start of the program's updater. No streams; every operation runs
// on the caller's thread. Without an installation (the program's case here) it is not installed.
class CQuotesPlusSource : public CDataSourceBase {
public:
    explicit CQuotesPlusSource(std::unique_ptr<feeds::QuotesPlusInstallation> installation = nullptr);
    ~CQuotesPlusSource() override;

    bool IsInstalled() override;
    short Initialise(const std::string& user, const std::string& password, int version, int month, int day, int year,
                     const CDataSourceCallbacks& callbacks) override;
    short Disconnect() override;
    short RequestHistory(const CHistoryRequestArgs& request) override;
    bool IsUpdateDue(const std::string& ticker, const CExchangeWeek& exchange, int delayForEod) override;
    short RunDataUpdate() override;
    short AddStream(const CStreamRequestArgs&) override { return feeds::kErrQuotesPlusUnsupported; }

    // The updater's path: the program folder and "\qpdl.exe", every backslash after the first
    // character doubled.
    static std::string UpdaterPath(const std::string& programFolder);
    const std::string& ProgramPath() const { return m_programPath; }

protected:
    const char* SourceName() const override { return "Quotes Plus"; }

private:
    // 1 a security, 2 a fund, 0 unknown.
    int GetSymbolKind(feeds::QuotesPlusLibrary& library, const std::string& symbol);
    foundation::DateTime GetLatestDate(feeds::QuotesPlusLibrary& library, const std::string& symbol, int kind);
    short ReadBars(feeds::QuotesPlusLibrary& library, const CHistoryRequestArgs& request);

    std::unique_ptr<feeds::QuotesPlusInstallation> m_installation;
    bool m_ready = false; // the installation was found and the base initialised
    std::string m_dataFolder;
    std::string m_programPath;
};
