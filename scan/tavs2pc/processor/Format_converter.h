// The OCR engines' own codes for the profile's OCR language and format codes.
#pragma once

namespace Format_converter {

// Fills the four tables once (each only while it is empty).
void Init();
// The engines' codes; 0 for a code a table lacks.
int ZeloOCRLanguage(int profileCode);
int KeshenLanguage(int profileCode);
int ZeloOCRFormat(int profileCode);
int KeshenFormat(int profileCode);

} // namespace Format_converter
