// Reading a script run's output and error text, and the script pieces engines fill in.
#include "EngineOutput.h"

#include "CScriptTemplate.h"
#include "imagemill/ImageMillLib.h"

#include <cwchar>

namespace imagemill {

// The table, in its order of search.
const std::vector<ScriptError>& ScriptErrorTable()
{
    using namespace Kiln;
    static const std::vector<ScriptError> table = {
        {L"##err_script_error##", E_KILN_SCRIPT_SYNTAX},
        {L"##err_vf_unknown_error##", E_KILN_VF_UNKNOWN_ERROR},
        {L"##err_vf_no_document##", E_KILN_VF_NO_DOCUMENT},
        {L"##err_vf_document_jam##", E_KILN_VF_DOCUMENT_JAM},
        {L"##err_vf_cover_open##", E_KILN_VF_COVER_OPEN},
        {L"##err_vf_locked##", E_KILN_VF_LOCKED},
        {L"##err_vf_busy##", E_KILN_VF_BUSY},
        {L"##err_vf_authentication_error##", E_KILN_VF_AUTHENTICATION_ERROR},
        {L"##err_vf_no_permission##", E_KILN_VF_NO_PERMISSION},
        {L"##err_vf_timeout##", E_KILN_VF_TIMEOUT},
        {L"##err_vf_exceeded_account_quota##", E_KILN_VF_EXCEEDED_ACCOUNT_QUOTA},
        {L"##err_vf_registry_error##", E_KILN_VF_REGISTRY_ERROR},
        {L"##err_vf_no_memory##", E_KILN_VF_NO_MEMORY},
        {L"##err_vf_security_error##", E_KILN_VF_SECURITY_ERROR},
        {L"##err_vf_banknote_error##", E_KILN_VF_BANKNOTE_ERROR},
        {L"##err_vf_misuse##", E_KILN_VF_MISUSE},
        {L"##err_vf_not_supported##", E_KILN_VF_NOT_SUPPORTED},
        {L"##err_vf_access_error##", E_KILN_VF_ACCESS_ERROR},
        {L"##err_vf_io_error##", E_KILN_VF_IO_ERROR},
        {L"##err_vf_success##", E_KILN_VF_SUCCESS},
        {L"##err_vf_device_cancel##", E_KILN_VF_DEVICE_CANCEL},
        {L"##err_vf_user_cancel##", E_KILN_VF_USER_CANCEL},
        {L"##err_vf_protocol_error##", E_KILN_VF_PROTOCOL_ERROR},
        {L"##err_unknown##", E_KILN_SIE_UNKNOWN_ERROR},
        {L"##err_no_memory##", E_KILN_SIE_NO_MEMORY_ERROR},
        {L"##err_write_file##", E_KILN_SIE_WRITE_FILE_ERROR},
        {L"##err_read_file##", E_KILN_SIE_READ_FILE_ERROR},
        {L"##err_open_file##", E_KILN_SIE_OPEN_FILE_ERROR},
        {L"##err_rename_file##", E_KILN_SIE_RENAME_FILE_ERROR},
        {L"##err_write_temp_file##", E_KILN_SIE_WRITE_TEMP_FILE_ERROR},
        {L"##err_read_temp_file##", E_KILN_SIE_READ_TEMP_FILE_ERROR},
        {L"##err_image_too_large##", E_KILN_SIE_IMAGE_TOO_LARGE},
        {L"##err_image_too_small##", E_KILN_SIE_IMAGE_TOO_SMALL},
        {L"##err_unsupported_angle_of_rotation##", E_KILN_SIE_UNSUPPORTED_ANGLE},
        {L"##err_argumrnt_not_LBitmap##", E_KILN_SIE_ARGUMENT_NOT_LBITMAP},
        {L"##err_bad_argumrnt##", E_KILN_SIE_BAD_ARGUMENT},
        {L"##err_unsupported_image_format##", E_KILN_SIE_UNSUPPORTED_IMAGE_FORMAT},
        {L"##err_unsupported_compresion##", E_KILN_SIE_UNSUPPORTED_COMPRESION},
        {L"##err_unsupported_tiff_file##", E_KILN_SIE_UNSUPPORTED_TIFF_FILE},
        {L"##err_unsupported_bmp_file##", E_KILN_SIE_UNSUPPORTED_BMP_FILE},
        {L"##err_unsupported_j2k_file##", E_KILN_SIE_UNSUPPORTED_J2K_FILE},
        {L"##err_unsupported_jpeg_file##", E_KILN_SIE_UNSUPPORTED_JPEG_FILE},
    };
    return table;
}

// The placeholder of a name.
std::wstring MakePlaceholder(const std::wstring& name)
{
    return L"${" + name + L"}";
}

// One quoted path per line; a quotation mark or a line end inside a path is escaped.
std::wstring MakeFileListTable(const std::vector<std::wstring>& paths)
{
    std::wstring out = L"\n{\n";
    for (const std::wstring& path : paths) {
        out += L"\t\"";
        for (wchar_t c : path) {
            if (c == L'\\')
                out += L'/';
            else if (c == L'"')
                out += L"\\\"";
            else if (c == L'\n')
                out += L"\\n";
            else if (c == L'\r')
                out += L"\\r";
            else
                out += c;
        }
        out += L"\",\n";
    }
    return out + L"}\n";
}

// Result values, error lines and error values of the lines in order.
void CEngineOutput::ProcessOutput(const std::wstring& output, const std::wstring& errorText)
{
    std::vector<std::wstring> pieces = SplitKeepDelimiter(output, L'\n');
    for (std::wstring& piece : SplitKeepDelimiter(errorText, L'\n'))
        pieces.push_back(std::move(piece));
    m_ResultValues.clear();
    m_ErrorValues.clear();
    m_ErrorLines.clear();
    for (std::wstring& piece : pieces) {
        std::erase_if(piece, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
        if (std::size_t res = piece.find(L"#RES#"); res != std::wstring::npos)
            m_ResultValues.push_back(piece.substr(res + 4));
        if (std::size_t err = piece.find(L"Error:"); err != std::wstring::npos) {
            std::wstring line = piece.substr(err + 6);
            if (std::size_t value = line.find(L"#ERR#"); value != std::wstring::npos)
                m_ErrorValues.push_back(line.substr(value + 5));
            m_ErrorLines.push_back(std::move(line));
        }
    }
}

// The first marked error line decides, then the first error value, then any error line.
void CEngineOutput::MapScriptError(HRESULT& result, std::wstring& message) const
{
    for (const std::wstring& line : m_ErrorLines) {
        std::size_t at = line.find(L"##err_");
        if (at == std::wstring::npos)
            continue;
        HRESULT code = Kiln::E_KILN_SIE_UNKNOWN_ERROR;
        for (const ScriptError& e : ScriptErrorTable())
            if (line.find(e.marker) != std::wstring::npos) {
                code = e.code;
                break;
            }
        message = line.substr(at);
        result = code;
        return;
    }
    if (!m_ErrorValues.empty()) {
        const std::wstring& value = m_ErrorValues.front();
        wchar_t* end = nullptr;
        unsigned long long n = std::wcstoull(value.c_str(), &end, 16);
        auto code = static_cast<HRESULT>(end == value.c_str() ? 0u : static_cast<std::uint32_t>(n));
        if (code < 0)
            message = L"#ERR#" + value;
        if (code != 0) {
            result = code;
            return;
        }
    }
    if (!m_ErrorLines.empty()) {
        if (result >= 0)
            result = Kiln::E_KILN_SIE_UNKNOWN_ERROR;
        message = m_ErrorLines.front();
        return;
    }
    if (result >= 0)
        result = S_OK;
}

} // namespace imagemill
