// The DLL's entry point. The library needs no start-up and no clean-up of
// its own: the tick resolution is computed on first use, and records still
// open when the process unloads the DLL are the caller's to close.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
