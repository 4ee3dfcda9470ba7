# The PJL operations show translated messages and ask for files with the controls' dialogs; the
# file-sending dialog of the settings engine reaches them through NetworkEmulation::SetSendFileRunner.
target_link_libraries(deviceio PUBLIC qvrcontrols qvrlocalize QVR.OEMFramework)
