// The SNMP library lock, the library's set-up and the result mapping.
#include "snmp/SSNMPLibrary.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <atomic>

namespace VeltorFramework::SNMPSDK2 {
namespace {

bool initialised = false;
std::atomic<int> initialisations{0};

} // namespace

SCriticalSection& snmpLibraryLock()
{
    static SCriticalSection lock;
    return lock;
}

void initNetSNMP()
{
    if (initialised)
        return;
    SOCK_STARTUP;
    for (int flag : {NETSNMP_DS_LIB_DONT_READ_CONFIGS, NETSNMP_DS_LIB_ALARM_DONT_USE_SIG,
                     NETSNMP_DS_LIB_DONT_PERSIST_STATE, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD,
                     NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE})
        netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, flag, 1);
    // No MIB file is read: identifiers stay numeric.
    netsnmp_ds_set_string(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_MIBDIRS, "");
    // The library writes to standard error when no log handler is on: one that discards takes
    // every line, during the set-up and after the others are switched off.
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    init_snmp("");
    snmp_disable_syslog();
    snmp_disable_filelog();
    snmp_disable_stderrlog();
    snmp_disable_calllog();
    snmp_disable_log();
    netsnmp_register_loghandler(NETSNMP_LOGHANDLER_NONE, LOG_DEBUG);
    netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_QUICK_PRINT, 1);
    if (struct usmUser* user = usm_create_user())
        usm_add_user(user);
    initialised = true;
    initialisations.fetch_add(1);
}

int netSnmpInitialisationsForTesting()
{
    return initialisations.load();
}

SSNMPRes::E toSNMPResult(int e)
{
    switch (e) {
    case SNMPERR_SUCCESS:
        return SSNMPRes::SUCCESS;
    case SNMPERR_BAD_ADDRESS:
        return SSNMPRes::ADDRESS_ERROR;
    case SNMPERR_TIMEOUT:
        return SSNMPRes::TIMEOUT;
    case SNMPERR_BAD_SENDTO:
        return SSNMPRes::IO_ERROR;
    case SNMPERR_TOO_LONG:
    case SNMPERR_V2_IN_V1:
    case SNMPERR_V1_IN_V2:
    case SNMPERR_BAD_REPEATERS:
    case SNMPERR_BAD_REPETITIONS:
    case SNMPERR_BAD_ASN1_BUILD:
    case SNMPERR_NO_VARS:
        return SSNMPRes::BAD_PDU;
    case SNMPERR_BAD_PARSE:
    case SNMPERR_ASN_PARSE_ERR:
    case SNMPERR_USM_PARSEERROR:
    case SNMPERR_PROTOCOL:
        return SSNMPRes::PROTOCOL_ERROR;
    default:
        break;
    }
    // The security-model, message, engine, user, authentication, time-window, decryption, key,
    // report, USM and Kerberos errors.
    if ((e <= -30 && e >= -37) || e == -39 || (e <= -41 && e >= -46) || (e <= -48 && e >= -50) || e == -63)
        return SSNMPRes::SECURITY_ERROR;
    return SSNMPRes::UNKNOWN;
}

const wchar_t* snmpResultName(unsigned r)
{
    static const wchar_t* const names[] = {L"SUCCESS",       L"UNKNOWN", L"MISUSE",   L"TIMEOUT",       L"ADDRESS_ERROR",
                                           L"BAD_PDU",       L"IO_ERROR", L"PROTOCOL_ERROR", L"SECURITY_ERROR"};
    return r < sizeof names / sizeof names[0] ? names[r] : L"UNDEFINED";
}

const wchar_t* snmpResultName(SSNMPRes::E r)
{
    return snmpResultName(static_cast<unsigned>(r));
}

const char* snmpErrorText(int e)
{
    const char* t = snmp_api_errstring(e);
    return t ? t : "";
}

} // namespace VeltorFramework::SNMPSDK2
