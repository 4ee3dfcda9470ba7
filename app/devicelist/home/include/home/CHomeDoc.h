// The home interface's document: it holds no data.
#pragma once

class CHomeDoc {
public:
    // Stores and loads nothing.
    void Serialize(bool storing);
    // A new document: always succeeds.
    bool OnNewDocument();
};
