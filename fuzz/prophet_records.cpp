// Prophet's streamed lines, each read as the streaming worker reads it (and as the quote
// servlet's reply line): its ticks go to a stream's bar builder, its quote is merged into the one
// kept. Whatever a line holds, the stream keeps only values a market can have.

#include "fuzz/FeedBuilder.h"
#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "feeds/prophet/MarketItem.h"
#include "feeds/prophet/Security.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

int fuzz::ProphetRecords(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FeedBuilder builder;
    feeds::QuoteFields stored;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        const std::string line(text.substr(start, end - start));
        start = end + 1;
        CStreamingSecurity record(line);
        if (record.IsOk()) {
            CTick tick;
            while (record.PopTick(tick)) {
                feeds::StreamRecord& stream = builder.Stream();
                const foundation::DateTime when = CDataSourceBase::UnixSecondsToDate(tick.time);
                builder.Follow(when);
                stream.tickTime = when;
                stream.tickPrice = tick.price;
                stream.tickVolume = tick.size;
                builder.OnTick(stream, true);
                builder.BarTimerProc();
                builder.CheckPromises();
            }
            if (const CQuoteItem* quote = record.Quote())
                CSecurity::MergeQuote(stored, quote->Fields());
        }
        const CQuoteSecurity reply(line);
        if (reply.IsOk() && reply.Quote())
            (void)reply.Quote()->Fields();
    }
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::ProphetRecords)
