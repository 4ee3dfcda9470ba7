// The library of the filter below, built into a folder only its owner can enter.
extern "C" const char* privateFilterWord()
{
    return "the filter's own library was loaded";
}
