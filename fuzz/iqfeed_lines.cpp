// The IQFeed client's two sockets: the first part of the input is what the level-1 socket
// delivers (its lines become trades and quotes of a stream), the second what the history socket
// delivers for a request (its lines become bars). Whatever arrives, the stream and the request
// hold only values a market can have.

#include "fuzz/FeedBuilder.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "feeds/iqfeed/IQFeedSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

using foundation::DateTime;

namespace {

// Bytes in deliveries of the sizes the source reads (a few odd ones, so that lines split).
template <typename Take> void Deliver(std::string_view bytes, std::size_t block, Take take)
{
    for (std::size_t at = 0; at < bytes.size(); at += block)
        take(bytes.substr(at, block));
}

} // namespace

int fuzz::IQFeedLines(const std::uint8_t* data, std::size_t size)
{
    const TwoFiles parts = SplitTwoFiles(data, size);
    const foundation::TimeZoneInformation zone;

    FeedBuilder builder;
    std::atomic<long> skipped{0};
    feeds::IQFeedLineReader level1(skipped);
    Deliver(parts.first, 1023, [&](std::string_view bytes) {
        level1.Take(bytes, [&](const std::string& line) {
            const feeds::IQFeedLevel1 update = CIQFeedSource::ParseLevel1Update(line, zone);
            if (update.kind == feeds::IQFeedLevel1::Kind::Quote) {
                Require(CDataSourceBase::IsMarketValue(update.bid) && CDataSourceBase::IsMarketValue(update.ask));
                Require(update.bidSize >= 0 && update.bidSize <= 2147483647.0);
                Require(update.askSize >= 0 && update.askSize <= 2147483647.0);
            }
            if (update.kind != feeds::IQFeedLevel1::Kind::Trade)
                return;
            builder.Follow(update.when);
            feeds::StreamRecord& stream = builder.Stream();
            stream.tickTime = update.when;
            stream.tickPrice = update.price;
            stream.tickVolume = update.size;
            builder.OnTick(stream, true);
            builder.BarTimerProc();
            builder.CheckPromises();
        });
    });

    CIQFeedSource source(feeds::IQFeedSettings{});
    feeds::HistoryRecord request;
    request.periodicity = feeds::kIntraday;
    request.intervalSeconds = 60;
    request.start = DateTime(1900, 1, 1);
    request.end = DateTime(9999, 12, 31);
    request.mask = 0x7F;
    request.closeSeconds.fill(86400);
    request.symbol = "ACME";
    feeds::IQFeedLineReader history(skipped);
    Deliver(parts.second, 4095, [&](std::string_view bytes) { source.ParseHistoryLines(history, bytes, request); });
    Require(request.bars.received >= 0 && request.bars.received <= static_cast<long>(request.bars.bars.size()));
    for (long i = 0; i < request.bars.received; ++i) {
        const CStreamBar& bar = request.bars.bars[static_cast<std::size_t>(i)];
        Require(CDataSourceBase::IsMarketBar(bar.open, bar.high, bar.low, bar.close, bar.volume));
    }
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::IQFeedLines)
