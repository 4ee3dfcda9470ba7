// The browser's texts and topic.
#pragma once

#include <string>

inline constexpr int kIdsSettingsNote = 104;
inline constexpr int kIdsIPAddress = 105;
inline constexpr int kIdsLocation = 106;
inline constexpr int kIdsDescription = 107;
inline constexpr int kIdsNameNotFound = 108;
inline constexpr int kIdsLookingUp = 109;
inline constexpr int kIdsNoDeviceAnswered = 110;
inline constexpr int kIdsNoDeviceAt = 111;

inline constexpr int kBrowseDialogId = 105;
inline constexpr int kSettingsDialogId = 106;

inline constexpr wchar_t kTopicBrowse[] = L"browse_for_telvo.htm";
inline constexpr wchar_t kDefaultCommunity[] = L"public";

// Registers the library's string table (once).
void RegisterDevFinderTexts();
