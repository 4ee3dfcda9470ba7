#include "CSQLiteBuffer.h"

#include <sqlite3.h>

#include <cstdarg>

// Frees the text.
CSQLiteBuffer::~CSQLiteBuffer()
{
    clear();
}

// sqlite3_vmprintf of the arguments.
const char* CSQLiteBuffer::format(const char* fmt, ...)
{
    clear();
    va_list args;
    va_start(args, fmt);
    text_ = sqlite3_vmprintf(fmt, args);
    va_end(args);
    return text_;
}

// No text any more.
void CSQLiteBuffer::clear()
{
    if (text_)
        sqlite3_free(text_);
    text_ = nullptr;
}
