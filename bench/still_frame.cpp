// The floor for the idle measurements: a 640 × 350 window that does nothing
// but show one still picture, uploaded once as a texture, redrawn every
// 16 ms as the drill's window is. Whatever the drill's program costs beyond
// this while it waits is the program's own doing. By default in the same
// display mode as the drill's window (double-buffered, depth buffer,
// multisampling); with the argument "plain", double-buffered only.

#include <GL/freeglut.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

GLuint texture = 0;

void draw()
{
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBegin(GL_TRIANGLE_STRIP);
    glTexCoord2f(0, 1);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, -1);
    glTexCoord2f(0, 0);
    glVertex2f(-1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 1);
    glEnd();
    glutSwapBuffers();
}

void tick(int)
{
    glutPostRedisplay();
    glutTimerFunc(16, tick, 0);
}

} // namespace

int main(int argc, char** argv)
{
    glutInit(&argc, argv);
    const bool plain = argc > 1 && std::strcmp(argv[1], "plain") == 0;
    glutInitDisplayMode(plain ? GLUT_RGBA | GLUT_DOUBLE : GLUT_RGBA | GLUT_DOUBLE | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(640, 350);
    glutCreateWindow("Still frame");
    // Bands of the sixteen colours, so the picture is not all one value.
    std::vector<std::uint32_t> pixels(640 * 350);
    for (int y = 0; y < 350; ++y) {
        for (int x = 0; x < 640; ++x) {
            const std::uint32_t c = static_cast<std::uint32_t>((x / 40 + y / 22) % 16);
            pixels[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]
                = 0xFF000000U | ((c & 4) ? 0xAA0000U : 0) | ((c & 2) ? 0xAA00U : 0) | ((c & 1) ? 0xAAU : 0)
                | ((c & 8) ? 0x555555U : 0);
        }
    }
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1024, 512, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 640, 350, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(640.0F / 1024.0F, 350.0F / 512.0F, 1.0F);
    glutDisplayFunc(draw);
    glutTimerFunc(16, tick, 0);
    glutMainLoop();
    return 0;
}
