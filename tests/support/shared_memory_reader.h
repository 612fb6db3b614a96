#pragma once
// A window's pixels read back through shared memory (MIT-SHM): the server
// copies them into a segment we map instead of sending them through the
// socket, so a read takes well under a millisecond and does not keep the
// server busy - what a measurement of the program needs, since a plain
// XGetImage of a full screen loads the server the program draws through.

#include "xvfb.h"

#include "platform/x11_connection.h"

#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct PixelRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class SharedMemoryReader {
public:
    // Reads regions of up to `largest` on its own connection to `display`.
    SharedMemoryReader(const std::string& display, ScreenSize largest);
    ~SharedMemoryReader();
    SharedMemoryReader(const SharedMemoryReader&) = delete;
    SharedMemoryReader& operator=(const SharedMemoryReader&) = delete;

    // False when the server has no MIT-SHM or the segment was refused.
    [[nodiscard]] bool ready() const { return attached_; }
    // The region's pixels as 0x00RRGGBB, row by row; nothing when the
    // window cannot be read there now.
    [[nodiscard]] std::optional<std::vector<std::uint32_t>> read(WindowId window, PixelRegion region);

private:
    PrivateDisplay connection_;
    XShmSegmentInfo segment_ {};
    std::size_t segment_bytes_ = 0;
    bool attached_ = false;
};
