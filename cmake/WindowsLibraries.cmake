# The Windows program's libraries: freeglut, GLEW, libpng and zlib built
# statically by scripts/windows-dependencies into CMAKE_PREFIX_PATH, and the
# system's own import libraries. The targets carry the names that CMake's
# find modules give them on Linux, so the rest of the build is the same.

find_package(OpenGL REQUIRED) # opengl32 and glu32 from MinGW-w64

find_path(CALIBRO_FREEGLUT_INCLUDE GL/freeglut.h REQUIRED)
find_library(CALIBRO_FREEGLUT_LIBRARY freeglut_static REQUIRED)
add_library(GLUT::GLUT INTERFACE IMPORTED)
target_include_directories(GLUT::GLUT INTERFACE ${CALIBRO_FREEGLUT_INCLUDE})
target_compile_definitions(GLUT::GLUT INTERFACE FREEGLUT_STATIC)
target_link_libraries(GLUT::GLUT INTERFACE ${CALIBRO_FREEGLUT_LIBRARY} OpenGL::GL gdi32 winmm)

find_path(CALIBRO_GLEW_INCLUDE GL/glew.h REQUIRED)
find_library(CALIBRO_GLEW_LIBRARY glew32 REQUIRED)
add_library(GLEW::GLEW INTERFACE IMPORTED)
target_include_directories(GLEW::GLEW INTERFACE ${CALIBRO_GLEW_INCLUDE})
target_compile_definitions(GLEW::GLEW INTERFACE GLEW_STATIC)
target_link_libraries(GLEW::GLEW INTERFACE ${CALIBRO_GLEW_LIBRARY} OpenGL::GL)

find_library(CALIBRO_ZLIB_LIBRARY z REQUIRED)
find_path(CALIBRO_PNG_INCLUDE png.h REQUIRED)
find_library(CALIBRO_PNG_LIBRARY png16 REQUIRED)
add_library(PNG::PNG INTERFACE IMPORTED)
target_include_directories(PNG::PNG INTERFACE ${CALIBRO_PNG_INCLUDE})
target_link_libraries(PNG::PNG INTERFACE ${CALIBRO_PNG_LIBRARY} ${CALIBRO_ZLIB_LIBRARY})

# Windows 10 and later; windows.h without its min and max macros; the C
# library's thread-safe localtime_r, as on Linux.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN
  _POSIX_THREAD_SAFE_FUNCTIONS=200112L)

# No DLL beside the program: the C++ runtime, libgcc and winpthreads are linked in.
add_link_options(-static)

# Programs built here run on this machine under Wine: the tests, and the icon
# maker at build time. The Wine prefix lives in the build folder.
set(CALIBRO_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run-on-xvfb.in ${CMAKE_BINARY_DIR}/wine-run-on-xvfb @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run)
