/*
 * Copies window pixels out of one shared memory segment, which the constructor creates and each
 * read uses again. `attached_` ends up true only when the segment is mapped here and the attach
 * request went through; otherwise read gives nothing. Because the next read overwrites the
 * segment, the pixels are copied into a vector before they are returned.
 */
#include "shared_memory_reader.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

SharedMemoryReader::SharedMemoryReader(const std::string& display, ScreenSize largest)
    : connection_(display.c_str())
{
    if (!connection_ || XShmQueryExtension(connection_.get()) == False) {
        return;
    }
    // Four bytes a pixel: 1280 × 1024 takes 5,242,880 bytes.
    segment_bytes_ = static_cast<std::size_t>(largest.width) * static_cast<std::size_t>(largest.height) * 4;
    segment_.shmid = shmget(IPC_PRIVATE, segment_bytes_, IPC_CREAT | 0600);
    if (segment_.shmid < 0) {
        return;
    }
    segment_.shmaddr = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
    segment_.readOnly = False;
    attached_ = segment_.shmaddr != reinterpret_cast<char*>(-1) && XShmAttach(connection_.get(), &segment_) != False;
    // XShmAttach may only have queued its request. XSync waits until the server has handled it,
    // before the segment is marked for removal below.
    XSync(connection_.get(), False);
    attached_ = attached_ && !connection_.lost();
    // Removed now, so that the segment goes with the last detach even if we are killed.
    shmctl(segment_.shmid, IPC_RMID, nullptr);
}

SharedMemoryReader::~SharedMemoryReader()
{
    if (attached_ && !connection_.lost()) {
        // Before the connection closes, so the server lets go of the segment first.
        XShmDetach(connection_.get(), &segment_);
        XSync(connection_.get(), False);
    }
    // shmat reports failure as -1, while null means that it was never called.
    if (segment_.shmaddr != nullptr && segment_.shmaddr != reinterpret_cast<char*>(-1)) {
        shmdt(segment_.shmaddr);
    }
}

std::optional<std::vector<std::uint32_t>> SharedMemoryReader::read(WindowId window, PixelRegion region)
{
    if (!attached_ || connection_.lost() || region.width <= 0 || region.height <= 0) {
        return std::nullopt;
    }
    Display* display = connection_.get();
    const int screen = DefaultScreen(display);
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen),
        static_cast<unsigned>(DefaultDepth(display, screen)), ZPixmap, segment_.shmaddr, &segment_,
        static_cast<unsigned>(region.width), static_cast<unsigned>(region.height));
    if (image == nullptr) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint32_t>> pixels;
    const std::size_t needed
        = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(region.height);
    // The copy below needs 32-bit pixels, and a region larger than the segment has to be refused
    // before the server writes into it.
    if (image->bits_per_pixel == 32 && needed <= segment_bytes_
        && XShmGetImage(display, window, image, region.x, region.y, AllPlanes) != False) {
        pixels.emplace(static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height));
        // Copied line by line, since bytes_per_line belongs to the image's layout and may exceed
        // width × 4.
        for (int y = 0; y < region.height; ++y) {
            std::memcpy(&(*pixels)[static_cast<std::size_t>(y) * static_cast<std::size_t>(region.width)],
                image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line,
                static_cast<std::size_t>(region.width) * 4);
        }
        for (std::uint32_t& pixel : *pixels) {
            // The top byte holds no colour, and clearing it lets callers compare values directly.
            pixel &= 0xFFFFFFU;
        }
    }
    // The data is the segment's, not the image's own.
    image->data = nullptr;
    XDestroyImage(image);
    return pixels;
}
