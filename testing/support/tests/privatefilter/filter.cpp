// A print filter that prints its library's word in place of its input's pages.
#include <cstdio>

extern "C" const char* privateFilterWord();

int main(int argc, char**)
{
    if (argc < 6)
        return 1;
    std::fputs(privateFilterWord(), stdout);
    return 0;
}
