/*
 * Uploads a frame slot's pixels as an OpenGL texture and draws that texture with fixed-function
 * calls. The two steps meet in runtime.presentation: the upload records the texture's name and its
 * real size, and drawing reads them to work out which part of the texture holds the picture. The
 * upload must therefore come first, and the slot passed to drawing must have the uploaded frame's
 * size.
 */
#include "display/frame_drawing.h"

#include "display/alert.h"
#include "display/presentation_logic.h"
#include "runtime.h"

#include <GL/glew.h>
#include <GL/glu.h>

#include <string>

namespace {

bool upload_succeeded(const void* pixels, std::int32_t width, std::int32_t height)
{
    // A colour 0xAARRGGBB lies in little-endian memory as blue, green, red, alpha, the order that
    // GL_BGRA with unsigned bytes reads.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    return glGetError() == GL_NO_ERROR;
}

void clear_gl_errors()
{
    // OpenGL keeps an error until it is read, so a leftover one would make the next upload look
    // failed.
    while (glGetError() != GL_NO_ERROR) { }
}

// Two triangles covering left..right, top..bottom in window pixels.
void fill_rectangle(float left, float top, float right, float bottom, const TextureRange* texels)
{
    // Top left, top right, bottom right, then top left, bottom right, bottom left. OpenGL reads
    // these arrays from program memory during glDrawArrays, so each must still be in scope at that
    // call; hence the separate draw inside the textured branch.
    const GLfloat corners[] = { left, top, right, top, right, bottom, left, top, right, bottom, left, bottom };
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, corners);
    if (texels != nullptr) {
        const GLfloat coordinates[] = { texels->left, texels->top, texels->right, texels->top, texels->right,
            texels->bottom, texels->left, texels->top, texels->right, texels->bottom, texels->left, texels->bottom };
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    } else {
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
}

void set_up_projection(const PresentationState& presentation)
{
    const auto width = static_cast<GLdouble>(presentation.client_width);
    const auto height = static_cast<GLdouble>(presentation.client_height);
    glViewport(0, 0, presentation.client_width, presentation.client_height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per window pixel, origin at the top-left corner.
    glOrtho(0.0, width, 0.0, height, -1.0, 1.0);
    // Vertices meet the translation first, then the flip. In a window 600 high, y = 10 becomes
    // -590 and then 590, ten pixels below the top in OpenGL's upward axis.
    glScalef(1.0F, -1.0F, 1.0F);
    glTranslatef(0.0F, static_cast<GLfloat>(-height), 0.0F);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
}

} // namespace

void upload_frame_texture(Runtime& runtime, const FrameSlot& slot)
{
    PresentationState& presentation = runtime.presentation;
    if (presentation.texture != 0) {
        const GLuint old = presentation.texture;
        glDeleteTextures(1, &old);
        presentation.texture = 0;
    }
    clear_gl_errors();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    presentation.texture = texture;
    // Assumes an unpadded upload; only the power-of-two path below replaces this size.
    presentation.texture_width = slot.width;
    presentation.texture_height = slot.height;
    if (!upload_succeeded(slot.pixels.get(), slot.width, slot.height)) {
        const PaddedFrame padded = pad_to_power_of_two(slot.pixels.get(), slot.width, slot.height);
        if (upload_succeeded(padded.pixels.data(), padded.width, padded.height)) {
            presentation.texture_width = padded.width;
            // gluBuild2DMipmaps returns 0 on success. It scales the picture to fill the texture
            // instead of padding it, so the slot's own size stays the right one to record.
            presentation.texture_height = padded.height;
        } else if (gluBuild2DMipmaps(
                       GL_TEXTURE_2D, GL_RGBA, slot.width, slot.height, GL_BGRA, GL_UNSIGNED_BYTE, slot.pixels.get())
            != 0) {
            const GLenum error = glGetError();
            show_alert(runtime, "gluBuild2DMipmaps failed");
            show_alert(runtime, std::to_string(error));
        }
    }
    // Zero here means glGenTextures supplied no name; draw_frame then only clears the window.
    if (presentation.texture == 0) {
        show_alert(runtime, "Invalid software_screen_hardware_frame!!");
    }
}

void draw_frame(Runtime& runtime, const FrameSlot& slot, const DestinationRectangle& destination)
{
    PresentationState& presentation = runtime.presentation;
    set_up_projection(presentation);
    // The projection has just been rebuilt from the current client size.
    presentation.projection_stale = false;
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    if (presentation.texture == 0) {
        return;
    }
    const WindowRectangle& area = destination.area;
    const TextureRange texels
        = texture_range(slot.width, slot.height, presentation.texture_width, presentation.texture_height);
    const GLint filter = destination.smoothing ? GL_LINEAR : GL_NEAREST;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, presentation.texture);
    // The default minifying filter expects mipmaps, and a texture with only its base level would
    // count as incomplete and not be drawn, so both filters are set.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLfloat>(filter));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLfloat>(filter));
    // Keeps linear filtering from blending in texels of the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glColor4f(1.0F, 1.0F, 1.0F, 1.0F);
    // The rectangle's right and bottom are inclusive: columns 0 to 639 need edges at 0 and 640.
    fill_rectangle(static_cast<float>(area.left), static_cast<float>(area.top), static_cast<float>(area.right + 1),
        static_cast<float>(area.bottom + 1), &texels);
    // Texturing goes off before the bars, which are to take the plain black set next.
    glDisable(GL_TEXTURE_2D);

    glColor4f(0.0F, 0.0F, 0.0F, 1.0F);
    for (const WindowRectangle& bar : bar_areas(destination, presentation.client_width, presentation.client_height)) {
        // With inclusive edges, right equal to left is still a bar one pixel wide; only right
        // below left, or bottom above top, means there is none.
        if (bar.right >= bar.left && bar.bottom >= bar.top) {
            fill_rectangle(static_cast<float>(bar.left), static_cast<float>(bar.top), static_cast<float>(bar.right + 1),
                static_cast<float>(bar.bottom + 1), nullptr);
        }
    }
}
