// Whether the device of the PC-scan settings accepts what the current input language types: the
// plug-in answers "supportedlanguage" with the device's `language` and a `result`; "0" is accepted
// only for the languages "KR", "CP" and "CT" while the window's input method types alphanumerics.
#pragma once

class QWidget;

// The input-language test for the window; a missing answer counts as accepted.
bool InputLanguageAccepted(const QWidget* window);
