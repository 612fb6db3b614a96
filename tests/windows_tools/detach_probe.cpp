// A library whose detach code stands for one that waits on a lock another
// thread held when the process ended: once armed, its detach keeps the
// process five seconds and then leaves a mark in the named file.

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::string mark_path;

} // namespace

extern "C" __declspec(dllexport) void arm_detach_probe(const char* path)
{
    mark_path = path;
}

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_DETACH && !mark_path.empty()) {
        Sleep(5000);
        if (std::FILE* mark = std::fopen(mark_path.c_str(), "w")) {
            std::fclose(mark);
        }
    }
    return TRUE;
}
