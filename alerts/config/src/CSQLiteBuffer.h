// One text made by SQLite's printf (%Q a quoted text, %d a number), freed when replaced or gone.
#pragma once

class CSQLiteBuffer {
public:
    CSQLiteBuffer() = default;
    ~CSQLiteBuffer();
    CSQLiteBuffer(const CSQLiteBuffer&) = delete;
    CSQLiteBuffer& operator=(const CSQLiteBuffer&) = delete;

    // Frees the previous text and makes a new one; null when SQLite had no memory.
    const char* format(const char* fmt, ...);
    const char* text() const { return text_; }
    void clear();

private:
    char* text_ = nullptr;
};
