// Base-64 text of a picture-sized block and reading a preset-sized stream form, ours beside the
// framework's own base-64 coder and its InputStream::readString on the same data.
#include "core/SxBase64.h"
#include "core/SxPropertySet.h"

#include <benchmark/benchmark.h>

namespace
{
juce::MemoryBlock makeBlock()
{
    // 4 << 20 is 4,194,304 bytes, 4 MiB, the picture-sized block.
    juce::MemoryBlock block (4 << 20);
    // Fixed seed 3, so every run encodes the same bytes.
    juce::Random (3).fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

const juce::MemoryBlock& block()
{
    // Function-local statics are built once, on first call, so the setup stays outside every timed
    // loop.
    static const auto b = makeBlock();
    return b;
}

const juce::String& blockText()
{
    // The framework's own text of the block is what both decoders read.
    static const auto t = block().toBase64Encoding();
    return t;
}

// A preset-like stream: 40 short pairs and one picture-sized base-64 value.
const juce::MemoryBlock& presetStream()
{
    // Forty float settings named setting0 to setting39 and one large string value, written once
    // with the set's own stream writer.
    static const auto bytes = []
    {
        SxPropertySet set;
        for (int i = 0; i < 40; ++i)
            set.setFloat ("setting" + juce::String (i), (float) i * 0.37f);
        set.setString ("image0_data", blockText());
        juce::MemoryOutputStream out;
        set.writeToStream (out);
        return out.getMemoryBlock();
    }();
    return bytes;
}
} // namespace

static void Base64Encode_Ours (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (SxBase64::encode (block()));
    // All four coder benchmarks count the raw block size, not the text size, so their byte rates
    // compare directly.
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block().getSize());
}
BENCHMARK (Base64Encode_Ours)->Unit (benchmark::kMillisecond);

static void Base64Encode_Framework (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (block().toBase64Encoding());
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block().getSize());
}
BENCHMARK (Base64Encode_Framework)->Unit (benchmark::kMillisecond);

static void Base64Decode_Ours (benchmark::State& state)
{
    // One output block is reused across iterations.
    juce::MemoryBlock out;
    for (auto _ : state)
        benchmark::DoNotOptimize (SxBase64::decode (blockText(), out));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block().getSize());
}
BENCHMARK (Base64Decode_Ours)->Unit (benchmark::kMillisecond);

static void Base64Decode_Framework (benchmark::State& state)
{
    juce::MemoryBlock out;
    for (auto _ : state)
        benchmark::DoNotOptimize (out.fromBase64Encoding (blockText()));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) block().getSize());
}
BENCHMARK (Base64Decode_Framework)->Unit (benchmark::kMillisecond);

static void StreamRead_Ours (benchmark::State& state)
{
    for (auto _ : state)
    {
        // A fresh set each pass, so every read starts from empty.
        SxPropertySet set;
        // The stream reads the cached block in place, without keeping its own copy.
        juce::MemoryInputStream in (presetStream(), false);
        set.readFromStream (in);
        benchmark::DoNotOptimize (set.getNumProperties());
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) presetStream().getSize());
}
BENCHMARK (StreamRead_Ours)->Unit (benchmark::kMillisecond);

// The same pairs read with the framework's readString through a buffered stream, without the
// UTF-8 check or the merge into a set.
static void StreamRead_Framework (benchmark::State& state)
{
    for (auto _ : state)
    {
        juce::MemoryInputStream source (presetStream(), false);
        // The same buffer size the set uses, so both readers pull the data in chunks of equal
        // size.
        juce::BufferedInputStream in (source, SxPropertySet::streamBufferSize);
        juce::StringPairArray pairs;
        // Reads the stream as a leading count followed by key and value strings. It stops at the
        // count or at the end of the data, whichever comes first.
        const int count = in.readInt();
        for (int i = 0; i < count && ! in.isExhausted(); ++i)
        {
            // The key is read into a variable first, because the order in which two readString
            // calls in one argument list run is unspecified.
            auto key = in.readString();
            pairs.set (key, in.readString());
        }
        benchmark::DoNotOptimize (pairs.size());
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) presetStream().getSize());
}
BENCHMARK (StreamRead_Framework)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
