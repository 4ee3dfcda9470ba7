// The fax queue's jobs as the fax user makes and follows them through the scheduler (CUPS_SERVER):
// raw marker jobs, documents of any format the scheduler converts, and cancelling a job.
#pragma once

#include <plat/types.h>

#include <string>

namespace faxagent {

// The prefix of every marker document's name and the markers' names.
inline constexpr char kMarkerPrefix[] = "__$$#CALDER~";
inline constexpr char kHeaderMarker[] = "__$$#CALDER~Header#$$__";
inline constexpr char kTrailerMarker[] = "__$$#CALDER~Trailer#$$__";
inline constexpr char kCancelMarker[] = "__$$#CALDER~Cancel#$$__";
inline constexpr char kPostCompoundMarker[] = "__$$#CALDER~PostCompound#$$__";

// A raw job named `name` whose data is the name and a zero byte; its id, 0 when it was refused.
DWORD SpoolMarkerJob(const std::wstring& printer, const std::string& name);
// The empty document (no page) in the queue's raster format, named the PostCompound marker and the
// end marker's id; true when the scheduler took it.
bool SignalPostCompound(const std::wstring& printer, DWORD endMarkerJob);
// A file as a document of its own, typed by the scheduler; its job id, 0 when the file cannot be
// read, is a page, web archive, mail or office document (which only its own program lays out), or
// the scheduler refused it (a format it cannot convert).
DWORD SubmitDocument(const std::wstring& printer, const std::wstring& file);

// Cancels a job; nothing when it is gone.
void CancelJob(const std::wstring& printer, DWORD jobId);

} // namespace faxagent
