// GoogleTest before Xlib, whose None and Bool macros it would trip on.
#include <gtest/gtest.h>

#include "platform/x11_connection.h"
#include "xvfb.h"

#include <atomic>

namespace {

std::atomic<int> errors_seen_by_the_library { 0 };

int library_error_handler(Display*, XErrorEvent*)
{
    ++errors_seen_by_the_library;
    return 0;
}

// A request for a window that was never created: the server answers it
// with an error.
void cause_an_error(Display* display)
{
    XMapWindow(display, 0x3A00001);
    XSync(display, False);
}

// Another library of the process (the window toolkit does so at its start)
// sets its own error handler after our first private connection: errors on
// a private connection opened later still never reach it, and errors on its
// own connections still do.
TEST(X11Connection, ErrorsOnAPrivateConnectionStayThereWhateverHandlerALibrarySetsLater)
{
    XvfbServer server;
    ASSERT_TRUE(server.running()) << server.failure();
    const PrivateDisplay first(server.display().c_str());
    ASSERT_TRUE(first);
    const XErrorHandler before_library = XSetErrorHandler(library_error_handler);

    const PrivateDisplay second(server.display().c_str());
    ASSERT_TRUE(second);
    cause_an_error(second.get());
    cause_an_error(first.get());
    EXPECT_EQ(errors_seen_by_the_library.load(), 0);
    EXPECT_FALSE(first.lost());
    EXPECT_FALSE(second.lost());

    Display* library_connection = XOpenDisplay(server.display().c_str());
    ASSERT_NE(library_connection, nullptr);
    cause_an_error(library_connection);
    EXPECT_EQ(errors_seen_by_the_library.load(), 1);
    XCloseDisplay(library_connection);
    XSetErrorHandler(before_library);
}

} // namespace
