// One libFuzzer target per reader: the build compiles this file once for each, with
// ORVANE_FUZZ_READER naming the reader (a readerinputs::Reader enumerator).
#include "ReaderInputs.h"

#include <cstdint>

#ifndef ORVANE_FUZZ_READER
 #error "ORVANE_FUZZ_READER must name the reader"
#endif

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    readerinputs::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    readerinputs::feed (readerinputs::Reader::ORVANE_FUZZ_READER, data, size);
    return 0;
}
