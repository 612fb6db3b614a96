#pragma once
// A screen with one visible 16-colour pixel page, built by hand so that frame
// tests need nothing but the records.

#include "test_platform.h"

#include <gtest/gtest.h>

#include <memory>

// Replaces the screen by one page of width × height pixels, all index 0, with
// a palette whose entry i is 0xFF000000 + i × 0x010101.
inline ScreenImage& show_pixel_page(Runtime& runtime, std::uint16_t width, std::uint16_t height)
{
    auto page = std::make_unique<ScreenImage>();
    page->valid = 1;
    page->is_text = 0;
    page->width = width;
    page->height = height;
    page->mode = 9;
    page->pixels.assign(std::size_t { width } * height, 0);
    page->palette = std::make_shared<Palette>();
    for (std::uint32_t i = 0; i < 256; ++i) {
        (*page->palette)[i] = 0xFF000000U + i * 0x010101U;
    }
    page->is_screen_page = true;
    runtime.screen.images.resize(1);
    runtime.screen.images.push_back(std::move(page));
    runtime.screen.page_handles = { 1 };
    runtime.screen.visible_handle = 1;
    runtime.screen.destination_handle = 1;
    return *runtime.screen.images[1];
}

[[nodiscard]] inline int count_slots_in(const Runtime& runtime, std::int32_t state)
{
    int count = 0;
    for (const FrameSlot& slot : runtime.frames.frame_ring) {
        count += slot.state.load() == state ? 1 : 0;
    }
    return count;
}

class DisplayTest : public ::testing::Test {
protected:
    TestPlatform platform;
    std::unique_ptr<Runtime> runtime = make_test_runtime(platform);
};
