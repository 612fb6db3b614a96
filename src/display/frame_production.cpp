#include "display/frame_production.h"

#include "display/alert.h"
#include "runtime.h"
#include "screen/screen_mode.h"

#include <algorithm>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cstring>
#include <mutex>
#include <thread>

namespace {

constexpr std::uint32_t opaque_black = 0xFF000000;

// A screen-mode change waiting for us may go ahead once we have stopped
// touching the pages.
void grant_screen_change(FrameLock& lock)
{
    std::int32_t expected = lock_requested;
    if (lock.screen_change_lock.compare_exchange_strong(expected, lock_granted, std::memory_order_acq_rel)) {
        std::this_thread::yield();
    }
}

// The oldest ready slot, unless a free one exists (the free one with the
// highest index wins). Returns the slot now in state 2, or -1.
int take_slot_for_writing(FrameRing& ring)
{
    for (;;) {
        int choice = -1;
        std::int32_t choice_state = 0;
        std::int64_t lowest = ring.frame_sequence;
        for (int index = 0; index < 3; ++index) {
            const FrameSlot& slot = ring.frame_ring[static_cast<std::size_t>(index)];
            if (slot.state.load(std::memory_order_acquire) == slot_ready) {
                const std::int64_t number = slot.sequence.load(std::memory_order_relaxed);
                if (number < lowest) {
                    lowest = number;
                    choice = index;
                    choice_state = slot_ready;
                }
            }
        }
        for (int index = 0; index < 3; ++index) {
            if (ring.frame_ring[static_cast<std::size_t>(index)].state.load(std::memory_order_acquire) == slot_free) {
                choice = index;
                choice_state = slot_free;
            }
        }
        if (choice < 0) {
            return -1;
        }
        // Fails only when the presenter took or freed that ready slot meanwhile.
        if (ring.frame_ring[static_cast<std::size_t>(choice)].state.compare_exchange_strong(
                choice_state, slot_being_written, std::memory_order_acq_rel)) {
            return choice;
        }
    }
}

void reserve_pixels(FrameSlot& slot, std::int32_t width, std::int32_t height)
{
    const std::int64_t bytes = std::int64_t { width } * height * 4;
    if (slot.capacity < bytes) {
        slot.pixels.reset();
        // Left uninitialised: the frame is written whole before it is read.
        slot.pixels.reset(new std::uint32_t[static_cast<std::size_t>(bytes / 4)]);
        slot.capacity = static_cast<std::int32_t>(bytes);
    }
    slot.width = width;
    slot.height = height;
}

// Under the pixel lock: copies the page's indices and palette for the frame.
bool copy_page(FrameRing& ring, const ScreenImage& page)
{
    const std::size_t count = std::size_t { page.width } * page.height;
    if (!page.palette || page.pixels.size() < count) {
        return false;
    }
    const std::size_t palette_entries = std::size_t { 1 } << std::min<int>(page.bits_per_pixel, 8);
    const auto palette_begin = page.palette->begin();
    ring.page_copy.resize(count);
    std::memcpy(ring.page_copy.data(), page.pixels.data(), count);
    std::copy(palette_begin, palette_begin + static_cast<std::ptrdiff_t>(palette_entries), ring.saved_palette.begin());
    return true;
}

void convert_one_at_a_time(
    const std::uint8_t* indices, std::size_t count, const std::uint32_t* palette, std::uint32_t* pixels)
{
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] = palette[indices[i]];
    }
}

#if defined(__x86_64__)
// A 16-colour page, 16 pixels at a time: each colour channel is a 16-entry
// byte table, looked up for 16 indices by one byte shuffle; the four channel
// vectors are then interleaved into 0xAARRGGBB words.
__attribute__((target("ssse3"))) void convert_sixteen_colours(
    const std::uint8_t* indices, std::size_t count, const std::uint32_t* palette, std::uint32_t* pixels)
{
    alignas(16) std::uint8_t channels[4][16];
    for (int entry = 0; entry < 16; ++entry) {
        for (int channel = 0; channel < 4; ++channel) {
            channels[channel][entry] = static_cast<std::uint8_t>(palette[entry] >> (8 * channel));
        }
    }
    const __m128i blue_table = _mm_load_si128(reinterpret_cast<const __m128i*>(channels[0]));
    const __m128i green_table = _mm_load_si128(reinterpret_cast<const __m128i*>(channels[1]));
    const __m128i red_table = _mm_load_si128(reinterpret_cast<const __m128i*>(channels[2]));
    const __m128i alpha_table = _mm_load_si128(reinterpret_cast<const __m128i*>(channels[3]));
    const __m128i low_nibble = _mm_set1_epi8(0x0F);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i index = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(indices + i)), low_nibble);
        const __m128i blue = _mm_shuffle_epi8(blue_table, index);
        const __m128i green = _mm_shuffle_epi8(green_table, index);
        const __m128i red = _mm_shuffle_epi8(red_table, index);
        const __m128i alpha = _mm_shuffle_epi8(alpha_table, index);
        const __m128i blue_green_low = _mm_unpacklo_epi8(blue, green);
        const __m128i blue_green_high = _mm_unpackhi_epi8(blue, green);
        const __m128i red_alpha_low = _mm_unpacklo_epi8(red, alpha);
        const __m128i red_alpha_high = _mm_unpackhi_epi8(red, alpha);
        auto* out = reinterpret_cast<__m128i*>(pixels + i);
        _mm_storeu_si128(out + 0, _mm_unpacklo_epi16(blue_green_low, red_alpha_low));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(blue_green_low, red_alpha_low));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi16(blue_green_high, red_alpha_high));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi16(blue_green_high, red_alpha_high));
    }
    convert_one_at_a_time(indices + i, count - i, palette, pixels + i);
}
#endif

// A 16-colour page's indices never exceed 15: drawing and text mask every
// colour they write, clearing writes the background.
void convert_through_saved_palette(const FrameRing& ring, FrameSlot& slot, [[maybe_unused]] std::size_t palette_entries)
{
    const std::uint8_t* indices = ring.page_copy.data();
    const std::size_t count = ring.page_copy.size();
#if defined(__x86_64__)
    static const bool has_byte_shuffle = __builtin_cpu_supports("ssse3") != 0;
    if (palette_entries <= 16 && has_byte_shuffle) {
        convert_sixteen_colours(indices, count, ring.saved_palette.data(), slot.pixels.get());
        return;
    }
#endif
    convert_one_at_a_time(indices, count, ring.saved_palette.data(), slot.pixels.get());
}

// Every cell of the start-up text screen is a space, which draws only its
// background colour.
bool build_text_frame(const ScreenImage& page, FrameSlot& slot)
{
    const int columns = page.width;
    const int rows = page.height;
    if (page.pixels.size() < std::size_t { 2 } * static_cast<std::size_t>(columns * rows)) {
        return false;
    }
    const int cell_height = font_cell_height(page.font);
    const int frame_width = columns * 8;
    reserve_pixels(slot, frame_width, rows * cell_height);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::uint8_t attribute = page.pixels[static_cast<std::size_t>((row * columns + column) * 2 + 1)];
            const std::uint32_t colour = page.palette ? (*page.palette)[(attribute >> 4) & 7] : opaque_black;
            for (int line = 0; line < cell_height; ++line) {
                std::uint32_t* start = slot.pixels.get() + (row * cell_height + line) * frame_width + column * 8;
                std::fill(start, start + 8, colour);
            }
        }
    }
    return true;
}

// Returns whether a frame was made ready.
bool make_frame(Runtime& runtime)
{
    FrameRing& ring = runtime.frames;
    const int index = take_slot_for_writing(ring);
    if (index < 0) {
        show_alert(runtime, "Software frame buffer: Failed to find available frame");
        return false;
    }
    FrameSlot& slot = ring.frame_ring[static_cast<std::size_t>(index)];
    const std::int64_t number = ring.frame_sequence++;
    slot.sequence.store(number, std::memory_order_relaxed);

    // Taken now rather than cleared at the end, so that an Alt+Enter arriving
    // while this frame is made still forces the next one.
    runtime.frame_lock.force_full_frame.store(0);
    bool built = false;
    bool from_page_copy = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::size_t palette_entries = 256;
    {
        // Held for one copy at most, so drawing waits no longer. The change
        // count read here covers every drawing finished before the lock was had.
        std::lock_guard pixels(runtime.screen.pixel_lock);
        slot.page_change = runtime.screen.visible_changes.load();
        ring.built_change = slot.page_change;
        if (const ScreenImage* page = visible_image(runtime)) {
            if (page->is_text != 0) {
                built = build_text_frame(*page, slot);
            } else {
                built = from_page_copy = copy_page(ring, *page);
                width = page->width;
                height = page->height;
                palette_entries = std::size_t { 1 } << std::min<int>(page->bits_per_pixel, 8);
            }
        }
    }
    if (from_page_copy) {
        reserve_pixels(slot, width, height);
        convert_through_saved_palette(ring, slot, palette_entries);
    }

    std::int32_t expected = slot_being_written;
    if (built) {
        runtime.frame_lock.previous_frame_valid.store(1);
        slot.state.compare_exchange_strong(expected, slot_ready, std::memory_order_acq_rel);
        ring.latest_frame.store(number);
        ring.frames_built.fetch_add(1, std::memory_order_relaxed);
    } else {
        slot.state.compare_exchange_strong(expected, slot_free, std::memory_order_acq_rel);
    }
    return built;
}

} // namespace

bool frame_due(Runtime& runtime)
{
    return runtime.screen.visible_changes.load() != runtime.frames.built_change
        || runtime.frame_lock.force_full_frame.load() != 0 || runtime.frame_lock.previous_frame_valid.load() == 0;
}

bool produce_frame(Runtime& runtime)
{
    FrameLock& lock = runtime.frame_lock;
    grant_screen_change(lock);
    const bool built = lock.screen_change_lock.load(std::memory_order_acquire) == lock_free && frame_due(runtime)
        && make_frame(runtime);
    grant_screen_change(lock);
    if (built && runtime.wake_window) {
        runtime.wake_window();
    }
    return built;
}

void stand_aside_for_screen_change(Runtime& runtime)
{
    grant_screen_change(runtime.frame_lock);
}
