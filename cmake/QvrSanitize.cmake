# Sanitizer builds: QVR_SANITIZE (AddressSanitizer with leak checking, UndefinedBehaviorSanitizer) or
# QVR_TSAN (ThreadSanitizer). The two cannot share one build.
option(QVR_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QVR_TSAN "Build with ThreadSanitizer (clang)" OFF)

# The test programs with threads of their own: the tsan build builds and runs only these, and every
# build labels their tests "threads".
set(QVR_THREADED_TESTS
    plat_tests platmsgloop_tests faxcommon_tests faxcommonui_tests faxwatch_tests faxdriverui_tests faxsetupaid_tests faxlaunchpad_tests faxagentui_tests faxbeacon_tests faxdialogs_tests faxsendpath_tests faxagent_tests faxrelay_tests portwarden_tests portwarden_ui_tests devfinder_tests faxqueue_tests qvrcommon_tests qvrlogging_tests qvrlogger_tests qvrconfig_tests qvrsnmp_tests deviceio_tests
    faxwatchprogram_tests
    qvrsettings_tests qvrlocalize_tests localization_tests guidepost_tests devicelist_tests qvrcontrols_tests addressbook_tests
    deviceio_status_tests deviceio_details_tests workflow_tests lumowizard_tests
    devicelist_screens_tests devicelistview_tests appbox_tests home_tests devicelist_functions_tests
    platbus_tests tavbus_tests qvrtavbus_tests tickwell_server_tests alertconfig_bus_tests
    scanframe_tests imagemill_engine_tests
    briselcore_tests briselui_tests brisel_tests
    popups_tests
    pcscan_devsim_tests
    pcscan_settings_tests
    alertbase_logger_tests alertcore_http_tests alertapp_tests alertui_list_tests
    alertsettings_mail_tests alertsettings_save_tests
    rador_logic_tests rador_bus_tests
    tray_localize_tests ordersupplies_tests ordersupplies_webview_tests
    tavs2pc_http_tests tavs2pc_usb_tests tavs2pc_exchanges_tests tavs2pc_entry_tests tavs2pc_bus_tests
    tavs2pc_roundtrip_tests tavs2pc_faxreport_tests
    faxdesk_tests tavs2pc_faxprocessor_tests tavs2pc_faxevents_tests
    s2pcsessions_tests
    pcscanconfig_thread_tests qvrdevio_tests
    faxframework_tests
    faxcrypto_threads_tests
    faxcore_tests mibophonebook_tests mibophonebook_ui_tests
    oldwatch_tests
    CACHE STRING "Test programs that run threads, built and run by the tsan preset")

if(QVR_SANITIZE AND QVR_TSAN)
  message(FATAL_ERROR "QVR_SANITIZE and QVR_TSAN exclude each other: use the ci and tsan presets")
endif()

if(QVR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(QVR_TSAN)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "QVR_TSAN needs clang")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Builds every threaded test program (the tsan preset's build target).
if(QVR_TESTS)
  add_custom_target(qvr_threaded_tests)
endif()
