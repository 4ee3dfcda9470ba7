// The engine's language codes and the Tesseract language each stands for.
#pragma once

#include <cstdint>
#include <string>

// The Tesseract name of a language code ("eng" for 6); empty for a code the engine does not know.
std::string tesseractLanguage(std::int32_t code);
