// A "plug-in" whose module aborts the process that loads it, for the scan's crash handling.
#include <cstdlib>

__attribute__ ((constructor)) static void abortOnLoad() { std::abort(); }

extern "C" __attribute__ ((visibility ("default"))) void* GetPluginFactory() { return nullptr; }
