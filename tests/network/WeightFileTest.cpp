// Streams and the weight-file sections of the components: exact formats, round trips, and
// malformed input reported as errors.

#include "NetTestSupport.h"

#include "network/components/NetworkError.h"
#include "network/components/axons/BackContextAxon.h"
#include "network/components/axons/GaussianAxon.h"
#include "network/components/criteria/L2Criterion.h"
#include "network/components/criteria/L2TemporalCriterion.h"
#include "network/components/searches/DeltaBarDelta.h"
#include "network/components/searches/Momentum.h"
#include "network/components/searches/Quickprop.h"
#include "network/components/synapses/SparseSynapse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using namespace nettest;
using network::Stream;

TEST(Stream, RealsAreWrittenAsPrintfWouldAndReadBackExactly)
{
    const double values[] = {0.0,
                             0.5,
                             -0.25,
                             1.0 / 3.0,
                             1e-30,
                             -123456.789,
                             FLT_MAX,
                             1e-45,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double v : values) {
        char expected[64];
        // The format keeps 15 decimals in a width of at least 21, so 0.5 fills it exactly, -0.25
        // takes 22 characters and infinity is padded with leading spaces.
        std::snprintf(expected, sizeof expected, "%21.15e", v);
        Stream stream;
        ASSERT_TRUE(stream.OpenTemporary());
        stream.WriteReal(v);
        EXPECT_EQ(StreamText(stream), expected);
    }
    Stream stream;
    stream.OpenTemporary();
    // The extremes of float are here, down to the smallest subnormal and a negative zero. Sixteen
    // significant digits are more than the 9 a float needs, so each must come back unchanged.
    const float floats[] = {0.1f, -3.4028235e38f, 1.17549435e-38f, 1e-45f, 7.0f / 3.0f, -0.0f};
    for (float f : floats)
        stream.WriteReal(f, " ");
    stream.WriteReal(std::nan(""), "\n");
    stream.Rewind();
    for (float f : floats) {
        const float back = stream.ReadFloat();
        // -0.0f == 0.0f holds, so the sign of zero needs its own check. NaN equals nothing, which
        // is why it is tested apart from the loop.
        EXPECT_EQ(std::signbit(back), std::signbit(f));
        EXPECT_EQ(back, f);
    }
    EXPECT_TRUE(std::isnan(stream.ReadFloat()));
}

// Files the library creates are private whatever the umask; a new-file open refuses what is there.
TEST(Stream, CreatedFilesAreForTheOwnerOnly)
{
    // mkdtemp replaces the six X characters in place, so folder holds the real name afterwards.
    std::string folder = (std::filesystem::temp_directory_path() / "orvanta-stream-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    auto mode = [](const std::string& file) {
        struct stat info {};
        // A file that cannot be examined yields 0 and so fails the comparison with 0600. The mask
        // drops the file type bits that st_mode also carries.
        return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    const std::string opened = folder + "/opened.dat", created = folder + "/created.dat";
    // With this mask an ordinary creation mode of 0666 would end as 0644, so 0600 shows that the
    // stream asked for it. The mask belongs to the whole process; the results are kept in
    // variables and the old mask is put back before anything is checked.
    const mode_t previous = ::umask(022);
    Stream a, b, c;
    const bool openedOk = a.Open(opened, false);
    const bool createdOk = b.CreateNew(created);
    const bool again = c.CreateNew(created);
    ::umask(previous);
    EXPECT_TRUE(openedOk);
    EXPECT_TRUE(createdOk);
    EXPECT_FALSE(again);
    b.Write("x");
    EXPECT_TRUE(b.Close());
    EXPECT_EQ(mode(opened), 0600u);
    EXPECT_EQ(mode(created), 0600u);
    std::filesystem::remove_all(folder);
}

TEST(Stream, TokensAreParsedStrictlyAndWidthLimited)
{
    auto stream = TextStream("+5\r\n-12 215; " + std::string(300, 'x') + " next 1.5e3\t-2.5e-1 9e99");
    EXPECT_EQ(stream->ReadInt(), 5);
    EXPECT_EQ(stream->ReadInt(), -12);
    std::uint32_t version = 0;
    ASSERT_EQ(stream->TryReadUnsigned(version), Stream::Status::Ok);
    EXPECT_EQ(version, 215u);
    EXPECT_TRUE(stream->SkipPast(';'));
    std::string word;
    ASSERT_TRUE(stream->ReadWord(word, 127));
    EXPECT_EQ(word.size(), 128u); // cut, never equal to a name of 127 characters or fewer
    // The 172 characters beyond the cut are consumed with their word, otherwise this read would
    // return more of them.
    ASSERT_TRUE(stream->ReadWord(word, 127));
    EXPECT_EQ(word, "next");
    EXPECT_EQ(stream->ReadFloat(), 1500.0f);
    EXPECT_EQ(stream->ReadFloat(), -0.25f);
    EXPECT_EQ(stream->ReadFloat(), std::numeric_limits<float>::infinity()); // beyond float: as a conversion
    float value = 0;
    // At the end the Try form answers with a status, whereas ReadInt below throws when it finds no
    // number.
    EXPECT_EQ(stream->TryReadFloat(value), Stream::Status::End);
    EXPECT_FALSE(stream->ReadWord(word, 127));

    // A token must be a number as a whole, so 1.5x is refused and not read as 1.5. The 80 sevens
    // are refused for their length: 9e99 above is larger and still reads as infinity.
    const std::string malformed[] = {"abc", "1.5x", "-", "--1", std::string(80, '7')};
    for (const std::string& text : malformed) {
        auto bad = TextStream(text);
        EXPECT_THROW(bad->ReadFloat(), network::DataError) << text;
        auto badInt = TextStream(text);
        EXPECT_THROW(badInt->ReadInt(), network::DataError) << text;
    }
    // The digits are well formed but the value exceeds 2147483647.
    EXPECT_THROW(TextStream("99999999999")->ReadInt(), network::DataError);
    EXPECT_THROW(TextStream("   ")->ReadInt(), network::DataError);
}

namespace {

// A component ready to be written, with whatever it is connected to.
struct Built {
    // Declared first so that it is destroyed last: the parts are constructed with a reference to
    // it. Builders return Built by unique_ptr, which keeps the address of the context fixed.
    network::NetContext context;
    std::vector<std::unique_ptr<NetComponent>> parts;
    NetComponent* subject = nullptr;
};

// Moving the unique_ptr into parts leaves the component where it is, so the returned pointer stays
// valid as long as b does. rows applies to axons; 0 keeps their initial size.
template <class T> T* Part(Built& b, int rows = 0)
{
    auto component = std::make_unique<T>(b.context);
    T* raw = component.get();
    if constexpr (std::is_base_of_v<Axon, T>) {
        if (rows)
            raw->SetRows(rows);
    }
    b.parts.push_back(std::move(component));
    return raw;
}

// Runs a few steps through an axon so that its memory holds something.
void Exercise(Axon& axon)
{
    for (int t = 1; t <= 3; ++t) {
        // The steps are binary fractions, so the inputs are exact: row 1 gets 0.125, 0.375 and
        // 0.625.
        for (int i = 0; i < axon.GetInputCount(); ++i)
            *axon.ActivityAt(i) = 0.25f * t - 0.125f * i;
        axon.Fire();
    }
}

using Builder = std::function<std::unique_ptr<Built>(bool fresh)>;

template <class T> Builder AxonBuilder(int rows, int taps = 0)
{
    return [rows, taps](bool fresh) {
        static_cast<void>(taps); // only delay axons take taps
        auto b = std::make_unique<Built>();
        // A fresh component differs in what the section must restore: another seed, 1 row, the
        // initial number of taps, no weights set here and no steps run. Whatever matches after
        // reading therefore came from the file.
        b->context.random.Seed(fresh ? 99 : 3);
        T* axon = Part<T>(*b);
        if constexpr (std::is_base_of_v<TDNNAxon, T>) {
            if (taps && !fresh)
                axon->SetTaps(taps);
        }
        axon->SetRows(fresh ? 1 : rows);
        if (!fresh) {
            // Weights 0.05, 0.15, 0.25 and so on are all different, so a swapped order shows. They
            // are set before the axon is run, because the contents of a recursive memory depend on
            // them.
            for (int i = 0; i < axon->GetWeightCount(); ++i)
                *axon->WeightAt(i) = 0.1f * (i + 1) - 0.05f;
            Exercise(*axon);
        }
        b->subject = axon;
        return b;
    };
}

template <class T> Builder SynapseBuilder(int lag)
{
    return [lag](bool fresh) {
        auto b = std::make_unique<Built>();
        b->context.random.Seed(fresh ? 99 : 3);
        auto* sender = Part<Axon>(*b, 3);
        auto* synapse = Part<T>(*b);
        auto* receiver = Part<Axon>(*b, 2);
        synapse->SetFrameCount(lag);
        if constexpr (std::is_same_v<T, SparseSynapse>) {
            if (!fresh) {
                // Added out of index order and leaving input 1 unconnected, so the section has to
                // carry the pattern; the fresh synapse is given no connections.
                synapse->AddConnection(2, 1);
                synapse->AddConnection(0, 1);
                synapse->AddConnection(0, 0);
            }
        }
        Connect(sender, synapse);
        Connect(synapse, receiver);
        if (!fresh && lag)
            Exercise(*sender);
        b->subject = synapse;
        return b;
    };
}

std::string Write(NetComponent& component)
{
    Stream stream;
    stream.OpenTemporary();
    component.WriteWeights(stream);
    return StreamText(stream);
}

// Text left after the section goes unnoticed here; a test that checks the position afterwards
// holds the stream itself.
void Read(NetComponent& component, const std::string& text, std::uint16_t version = 215)
{
    auto stream = TextStream(text);
    component.ReadWeights(*stream, version);
}

} // namespace

TEST(WeightFile, SectionsRoundTrip)
{
    const std::pair<const char*, Builder> cases[] = {
        {"Axon", AxonBuilder<Axon>(3)},
        {"BiasAxon", AxonBuilder<BiasAxon>(4)},
        {"TanhAxon", AxonBuilder<TanhAxon>(4)},
        {"ContextAxon", AxonBuilder<ContextAxon>(3)},
        {"IntegratorAxon", AxonBuilder<IntegratorAxon>(2)},
        {"TDNNAxon", AxonBuilder<TDNNAxon>(2, 4)},
        {"GammaAxon", AxonBuilder<GammaAxon>(3, 3)},
        {"LaguarreAxon", AxonBuilder<LaguarreAxon>(8, 6)},
        {"GaussianAxon", AxonBuilder<GaussianAxon>(3)},
        {"L2TemporalCriterion", AxonBuilder<L2TemporalCriterion>(2)},
        {"FullSynapse", SynapseBuilder<FullSynapse>(0)},
        {"FullSynapse lagged", SynapseBuilder<FullSynapse>(1)},
        {"SparseSynapse", SynapseBuilder<SparseSynapse>(0)},
    };
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        auto original = build(false);
        const std::string text = Write(*original->subject);
        auto copy = build(true);
        Read(*copy->subject, text);
        // Equal text covers the shape and the memory values as well; the loop then compares the
        // weights one by one.
        EXPECT_EQ(Write(*copy->subject), text);
        for (int i = 0; i < original->subject->GetWeightTotal(); ++i)
            EXPECT_EQ(*copy->subject->WeightAt(i), *original->subject->WeightAt(i));
    }
}

TEST(WeightFile, ExactLayouts)
{
    network::NetContext context;
    TanhAxon tanh(context);
    tanh.SetRows(4);
    const float biases[] = {0.5f, -0.25f, 1.0f, 0.0f};
    std::copy(biases, biases + 4, tanh.WeightAt(0));
    // The shape comes first, then the number of weights and the weights, each followed by a space,
    // even the last. The empty line closes the section.
    EXPECT_EQ(Write(tanh), "4 1\n4 5.000000000000000e-01 -2.500000000000000e-01 1.000000000000000e+00 "
                           "0.000000000000000e+00 \n\n");

    // A Laguerre axon of 8 rows and 6 taps: taps, shape, 8 mus, 48 memory values, empty line.
    LaguarreAxon laguerre(context);
    laguerre.SetTaps(6);
    laguerre.SetRows(8);
    const std::string text = Write(laguerre);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "6");
    EXPECT_EQ(lines[1], "8 1");
    EXPECT_EQ(lines[2].rfind("8 ", 0), 0u);
    // Each value takes 21 characters and a space, which holds because none is negative: this axon
    // has not been run and its mu and memory are at 0. The mu line has 2 + 8 * 22 = 178
    // characters, and the memory line, with 8 rows by 6 taps, 3 + 48 * 22 = 1059.
    EXPECT_EQ(lines[2].size(), 2 + 8 * 22u);
    EXPECT_EQ(lines[3].rfind("48 ", 0), 0u);
    EXPECT_EQ(lines[3].size(), 3 + 48 * 22u);
    EXPECT_EQ(lines[4], "");

    Axon in(context);
    Axon out(context);
    FullSynapse synapse(context);
    in.SetRows(8);
    out.SetRows(4);
    Connect(&in, &synapse);
    Connect(&synapse, &out);
    const std::string weights = Write(synapse);
    EXPECT_EQ(weights.rfind("32 ", 0), 0u);
    EXPECT_EQ(weights.substr(weights.size() - 2), "\n\n");
}

TEST(WeightFile, VersionCountsAndSurplus)
{
    // Version 123 restores the weights but not the memory state.
    auto source = AxonBuilder<GammaAxon>(2, 3)(false);
    const std::string text = Write(*source->subject);
    auto old = AxonBuilder<GammaAxon>(2, 3)(true);
    Read(*old->subject, text, 123);
    auto& gamma = static_cast<GammaAxon&>(*old->subject);
    EXPECT_EQ(*gamma.WeightAt(1), *source->subject->WeightAt(1));
    // The text does contain memory values for the 2 rows by 3 taps, so zeros here show that
    // version 123 did not apply them.
    for (int i = 0; i < gamma.GetOutputCount(); ++i)
        EXPECT_EQ(*gamma.Memory().ActivityAt(i), 0.0f);

    // Fewer values change only the first ones; more are read and dropped.
    network::NetContext context;
    BiasAxon axon(context);
    axon.SetRows(4);
    std::fill(axon.WeightAt(0), axon.WeightAt(0) + 4, 9.0f);
    Read(axon, "4 1\n2 1 2\n");
    EXPECT_EQ(std::vector<float>(axon.WeightAt(0), axon.WeightAt(0) + 4), (std::vector<float>{1, 2, 9, 9}));
    // The count 6 is larger than the 4 weights: 5 and 6 are consumed and dropped, and 7 lies
    // beyond the section.
    auto stream = TextStream("4 1\n6 1 2 3 4 5 6\n 7");
    axon.ReadWeights(*stream, 215);
    EXPECT_EQ(std::vector<float>(axon.WeightAt(0), axon.WeightAt(0) + 4), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(stream->ReadInt(), 7); // the file stays in step for the next section
}

TEST(WeightFile, MalformedSectionsAreErrors)
{
    struct Case {
        const char* text;
        std::function<std::unique_ptr<Built>()> build;
        const char* message; // empty: any data error
    };
    auto tanh = [] { return AxonBuilder<TanhAxon>(4)(true); };
    auto tdnn = [] { return AxonBuilder<TDNNAxon>(2, 2)(true); };
    auto sparse = [] { return SynapseBuilder<SparseSynapse>(0)(true); };
    // The product cases are 65536 * 65536 = 2^32 and 1000 * 1000000 * 3 = 3 * 10^9, both above
    // 2147483647. 1000000 * 2000 fits an int but not a file of 15 bytes. A sparse section gives
    // the number of senders, then for each its index, its number of targets and the targets, so 1,
    // 0, 1, 2 connects input 0 to output 2 where only 0 and 1 exist.
    const Case cases[] = {
        {"0 1\n1 0\n", tanh, "Number of rows in axon out of range. Read 0, valid range is 1-1000000."},
        {"1000001 1\n", tanh, "Number of rows in axon out of range. Read 1000001, valid range is 1-1000000."},
        {"3 0\n", tanh, "Number of columns in axon out of range. Read 0, valid range is 1-1000000."},
        {"0\n2 1\n", tdnn, "Number of taps in TDNNAxon out of range. Read 0, valid range is 1-1000000."},
        {"4 1\n4 1.0 abc 2 3\n", tanh, ""},
        {"4 1\n4 1.0 2.0", tanh, ""},
        {"4 x", tanh, ""},
        {"", tanh, ""},
        {"4 1\n99999999999999999999 1\n", tanh, ""},
        // Sizes each in range whose product leaves an int.
        {"65536 65536\n0\n", tanh, "Size of axon out of range: 65536 rows, 65536 columns, 1 taps."},
        {"1000\n1000000 3\n0\n", tdnn, "Size of axon out of range: 1000000 rows, 3 columns, 1000 taps."},
        // Sizes that fit an int but ask for more elements than the file has bytes (16 GB of ring).
        {"1000000 2000\n0\n", tanh,
         "Size of axon larger than its file: 1000000 rows, 2000 columns, 1 taps in 15 bytes."},
        {"3\n1000 1000\n0\n", tdnn, "Size of axon larger than its file: 1000 rows, 1000 columns, 3 taps in 14 bytes."},
        {"4\n", sparse, "number of connections out of range. Read 4, valid range is 0-3."},
        {"1\n3 1 0\n", sparse, "\"from\" index out of range. Read 3, valid range is 0-2."},
        {"1\n0 0\n", sparse, "number of \"to\" connections out of range. Read 0, valid range is 1-2."},
        {"1\n0 1 2\n", sparse, "\"to\" index out of range. Read 2, valid range is 0-1."},
    };
    for (const Case& c : cases) {
        auto built = c.build();
        // EXPECT_THROW would not show the message, so the exception is caught here. An exception
        // of another type escapes and also fails the test.
        try {
            Read(*built->subject, c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const network::DataError& e) {
            if (*c.message) {
                EXPECT_STREQ(e.what(), c.message);
            }
        }
    }
}

TEST(WeightFile, GradientSearchSectionsRoundTrip)
{
    auto run = [](GradientSearch& search, BiasAxon& forward, BackBiasAxon& dual) {
        forward.SetRows(3);
        dual.SetForwardTwin(&forward);
        search.SetComponent(&dual);
        // Two steps are run so that the second meets values kept from the first. The third entry
        // goes from -0.1 to 0.4, a change of sign, while the first two stay positive.
        for (int step = 1; step <= 2; ++step) {
            for (int j = 0; j < 3; ++j)
                *dual.WeightAt(j) = 0.5f * step - 0.3f * j;
            search.ApplyUpdate(&forward);
        }
    };
    auto write = [](GradientSearch& search) {
        Stream stream;
        stream.OpenTemporary();
        search.WriteWeights(stream);
        return StreamText(stream);
    };
    using Make = std::function<std::unique_ptr<GradientSearch>(network::NetContext&)>;
    const std::pair<const char*, Make> cases[] = {
        {"Momentum", [](network::NetContext& c) { return std::make_unique<Momentum>(c); }},
        {"Quickprop", [](network::NetContext& c) { return std::make_unique<Quickprop>(c); }},
        {"DeltaBarDelta", [](network::NetContext& c) { return std::make_unique<DeltaBarDelta>(c); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        network::NetContext context;
        BiasAxon forward(context);
        BackBiasAxon dual(context);
        auto search = make(context);
        run(*search, forward, dual);
        const std::string text = write(*search);

        BiasAxon forward2(context);
        BackBiasAxon dual2(context);
        auto copy = make(context);
        forward2.SetRows(3);
        dual2.SetForwardTwin(&forward2);
        // The copy gets its component but takes no step, so the state it writes back has come from
        // the text.
        copy->SetComponent(&dual2);
        auto stream = TextStream(text);
        copy->ReadWeights(*stream, 215);
        EXPECT_EQ(write(*copy), text);

        // Below version 124 nothing is read: the previous updates stay 0.
        auto old = make(context);
        old->SetComponent(&dual2);
        auto oldStream = TextStream(text);
        old->ReadWeights(*oldStream, 123);
        // The static_cast is valid while all three searches derive from Momentum; a case added
        // above that does not would make it undefined.
        for (float delta : static_cast<Momentum&>(*old).PreviousUpdates())
            EXPECT_EQ(delta, 0.0f);
    }
}

// A criterion's confusion matrices grow with the square of its outputs: they exist only while a
// probe shows them, so a criterion section of many rows costs memory in proportion to its rows.
TEST(WeightFile, CriterionSectionsCostMemoryInProportionToTheirRows)
{
    network::NetContext context;
    L2Criterion criterion(context);
    // The file must be large enough to describe that many outputs.
    Read(criterion, "50000 1\n0\n" + std::string(50000, ' '));
    EXPECT_EQ(criterion.GetRows(), 50000);
    // A matrix for 50000 outputs would need 2.5 * 10^9 cells, about 10 GB of floats; it stays
    // empty because no probe is attached.
    EXPECT_TRUE(criterion.Statistics().Confusion().empty());
    Read(criterion, "3 1\n0\n");
    DataAccess probe;
    // Attaching the probe creates both matrices at the current size, 3 * 3 = 9 zero cells.
    criterion.SetConfusionProbe(&probe);
    EXPECT_EQ(criterion.Statistics().Confusion(), std::vector<float>(9, 0.0f));
    EXPECT_EQ(criterion.Statistics().ConfusionPercent(), std::vector<float>(9, 0.0f));
}

// A criterion whose confusion matrices are shown refuses a section of more outputs than a matrix
// is kept for (a section "1000000 1000" used to ask for terabytes); without the probes the same
// section is read.
TEST(WeightFile, CriterionSectionsBeyondTheConfusionLimitAreRefusedWhileShown)
{
    // One more than the limit, so 1025 according to the message expected below.
    const int classes = network::CriterionStatistics::kMaxConfusionClasses + 1;
    // Two spaces per row make the text long enough for the check of size against file length, so
    // the confusion limit is what refuses it.
    const std::string section = std::to_string(classes) + " 1\n0\n" + std::string(2 * classes, ' ');
    network::NetContext context;
    L2Criterion criterion(context);
    Read(criterion, "3 1\n0\n");
    CountingProbe probe;
    criterion.SetConfusionProbe(&probe);
    try {
        Read(criterion, section);
        ADD_FAILURE() << "no error";
    } catch (const network::DataError& e) {
        EXPECT_EQ(std::string(e.what()), "Number of criterion outputs out of range for its confusion matrix. Read " +
                                             std::to_string(classes) + ", valid range is 1-1024.");
    }
    // The refusal leaves the criterion as it was, with the earlier 3 rows and 9 cells still in
    // place.
    EXPECT_EQ(criterion.GetRows(), 3);
    EXPECT_EQ(criterion.Statistics().Confusion().size(), 9u);

    criterion.SetConfusionProbe(nullptr);
    Read(criterion, section);
    EXPECT_EQ(criterion.GetRows(), classes);
    EXPECT_TRUE(criterion.Statistics().Confusion().empty());
    // A probe attached afterwards is let go instead of being given classes squared cells.
    criterion.SetConfusionProbe(&probe);
    // Attaching does not throw, unlike reading: the probe keeps 0 rows, and the 1025 * 1025 =
    // 1050625 cells are not created.
    EXPECT_TRUE(criterion.Statistics().Confusion().empty());
    EXPECT_EQ(probe.GetRows(), 0);
}
