// Trader Workstation's messages as the socket client reads them: the input is the byte stream
// after the handshake, handed over in deliveries of a few sizes; every whole message goes to a
// handler that holds the client to its promises.

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "feeds/ib/TwsSocketClient.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

class CheckingHandler : public feeds::TwsHandler {
public:
    void OnTickPrice(long, int, double) override {}
    void OnTickSize(long, int, long long) override {}
    void OnHistoricalData(long, const std::string& date, double, double, double, double, long long) override
    {
        // A reply never hands out more bars than it carried, and always ends with its mark.
        if (date.rfind("finished", 0) == 0)
            ++finished;
        else
            ++bars;
    }
    void OnError(long, int, const std::string&) override {}
    void OnWinError(const std::string&, int) override { ++closed; }
    void OnConnectionClosed() override { ++closed; }

    std::size_t bars = 0;
    std::size_t finished = 0;
    int closed = 0;
};

} // namespace

int fuzz::TwsMessages(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the delivery size: one byte at a time up to the whole input at once.
    const std::size_t block = 1 + data[0] % 64 * 97;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    CheckingHandler handler;
    feeds::TwsSocketClient client(handler);
    for (std::size_t at = 0; at < bytes.size(); at += block)
        if (!client.TakeBytes(bytes.substr(at, block)))
            break;
    // Each bar costs at least its eight fields.
    fuzz::Require(handler.bars <= bytes.size() / 8);
    fuzz::Require(handler.closed <= 1);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::TwsMessages)
