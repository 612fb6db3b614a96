#pragma once
// The three software frame buffers that frame production (main-loop thread)
// fills and the window presentation (window thread) shows.
//
// A slot's state says who may touch the rest of it: state 2 belongs to the
// producer, state 4 to the presenter, states 1 and 3 may be taken by either.
// Every change of state is a compare-and-exchange from the state that was
// read, so neither side can undo the other's claim.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

enum FrameSlotState : std::int32_t { slot_free = 1, slot_being_written = 2, slot_ready = 3, slot_on_screen = 4 };

struct FrameSlot {
    std::atomic<std::int32_t> state { slot_free };
    // Read by both threads while the slot is ready, hence atomic.
    std::atomic<std::int64_t> sequence { 0 };
    // width × height colour values 0xAARRGGBB, rows top to bottom.
    std::unique_ptr<std::uint32_t[]> pixels;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t capacity = 0; // bytes allocated for pixels
    // The page's visible_changes when the frame was copied from it.
    std::uint64_t page_change = 0;
};

struct FrameRing {
    std::array<FrameSlot, 3> frame_ring;
    // Producer only: the number the next slot taken for writing gets.
    std::int64_t frame_sequence = 1;
    // Number of the slot that frame production last finished.
    std::atomic<std::int64_t> latest_frame { 0 };
    // How many frames have been built; read by tests and measurements.
    std::atomic<std::uint64_t> frames_built { 0 };

    // Producer only: the pixel indices and palette of the frame being built,
    // copied under the pixel lock and turned into colours outside it; and the
    // page's visible_changes that the last frame built was copied at.
    std::vector<std::uint8_t> page_copy = std::vector<std::uint8_t>(1);
    std::array<std::uint32_t, 256> saved_palette {};
    std::uint64_t built_change = 0;
};
