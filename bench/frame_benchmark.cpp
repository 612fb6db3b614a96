// Frame production against a plain copy of the same bytes, measured in the
// same run so that the ratios hold on a shared, noisy machine.
//
// The changed page differs from the last frame in its last pixel, noted as
// the drawing operations note their writes: the whole page is then copied and
// turned into 32-bit colours. An unchanged page costs a look at its change
// count and nothing else.

#include "display/frame_production.h"
#include "screen/screen_mode.h"
#include "display/startup.h"
#include "test_platform.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t page_bytes = 640 * 350;
constexpr std::size_t frame_bytes = page_bytes * 4;

// The drill's 640 × 350 screen mode with every one of the 16 colours in use.
struct DrillScreen {
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
    ScreenImage* page = nullptr;

    DrillScreen()
    {
        prepare_runtime(*runtime);
        set_screen_mode(*runtime, 9, 0, 0, 0, 0, mode_given);
        page = visible_image(*runtime);
        if (page == nullptr || page->pixels.size() != page_bytes) {
            std::fprintf(stderr, "the 640 x 350 screen mode did not give a %zu-byte page\n", page_bytes);
            std::exit(1);
        }
        for (std::size_t i = 0; i < page->pixels.size(); ++i) {
            page->pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
        }
        produce_frame(*runtime);
    }
};

void changed_frame(benchmark::State& state)
{
    DrillScreen screen;
    std::uint8_t& last = screen.page->pixels.back();
    for (auto _ : state) {
        last ^= 1;
        note_page_written(*screen.runtime, *screen.page);
        produce_frame(*screen.runtime);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page_bytes));
}

void unchanged_frame(benchmark::State& state)
{
    DrillScreen screen;
    for (auto _ : state) {
        produce_frame(*screen.runtime);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page_bytes));
}

void plain_copy(benchmark::State& state)
{
    const auto bytes = static_cast<std::size_t>(state.range(0));
    std::vector<std::uint8_t> from(bytes, 7);
    std::vector<std::uint8_t> to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        from[bytes - 1] ^= 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// The floor of the conversion: one palette look-up per pixel, nothing else.
void palette_lookup(benchmark::State& state)
{
    std::vector<std::uint8_t> indices(page_bytes);
    for (std::size_t i = 0; i < page_bytes; ++i) {
        indices[i] = static_cast<std::uint8_t>((i * 7 + i / 640) % 16);
    }
    std::array<std::uint32_t, 256> palette {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        palette[i] = 0xFF000000U + i * 0x010101U;
    }
    std::vector<std::uint32_t> frame(page_bytes);
    for (auto _ : state) {
        const std::uint8_t* from = indices.data();
        std::uint32_t* to = frame.data();
        for (std::size_t i = 0; i < page_bytes; ++i) {
            to[i] = palette[from[i]];
        }
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
        indices[page_bytes - 1] ^= 1;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page_bytes));
}

BENCHMARK(changed_frame)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(plain_copy)->Name("copy_page")->Arg(page_bytes)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(plain_copy)->Name("copy_frame")->Arg(frame_bytes)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(unchanged_frame)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(palette_lookup)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median times of each benchmark while the console shows them all.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    MedianKeeper() : ConsoleReporter(OO_Tabular) { }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const std::string name = run.run_name.function_name;
                real_medians[name] = run.GetAdjustedRealTime();
                cpu_medians[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> real_medians;
    std::map<std::string, double> cpu_medians;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    MedianKeeper reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto ratio = [&](const char* a, const char* b) {
        const auto& cpu = reporter.cpu_medians;
        const auto& real = reporter.real_medians;
        if (!cpu.contains(a) || !cpu.contains(b) || cpu.at(b) <= 0 || real.at(b) <= 0) {
            return;
        }
        std::printf("  %-16s / %-11s = %6.2f  %6.2f\n", a, b, cpu.at(a) / cpu.at(b), real.at(a) / real.at(b));
    };
    std::printf("\nRatios of median times (page 640 x 350 = %zu bytes, frame %zu bytes):\n", page_bytes, frame_bytes);
    std::printf("  %-30s    CPU    wall\n", "");
    ratio("changed_frame", "copy_page");
    ratio("changed_frame", "copy_frame");
    ratio("unchanged_frame", "copy_page");
    ratio("unchanged_frame", "copy_frame");
    ratio("palette_lookup", "copy_frame");
    return 0;
}
