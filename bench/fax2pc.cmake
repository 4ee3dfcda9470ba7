# A 100-page group 4 fax through the fax-to-PC processor's received-fax step to one PDF, next to
# tiff2pdf of the same pages as one multi-page TIFF. Measured
# in a release build, 100 pages of 1728 by 2200: 14.5 to 15.4 ms beside tiff2pdf's 14.0 to 16.1 ms, and
# 24 to 28 ms beside 18 to 22 ms on a machine loaded about 30. With the PDF written without decoding
# or compressing (a tenth fewer instructions): 1.36x-1.45x at load 19-30; what is left is each page
# opened twice by libtiff (the check and the conversion, 12 M instructions each) and qpdf (14 M).
# A plain page read without libtiff by the check and the conversion: 31 M instructions a fax against
# tiff2pdf's 53 M, 0.91x-1.06x at load 4-7.
if(TARGET tavs2pc_faxcore AND TARGET faxdesk AND TARGET imfilter2)
  qvr_add_benchmark(fax2pc_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fax2pc_bench.cpp
    LIBS tavs2pc_faxcore faxdesk_job plat)
  if(TARGET fax2pc_bench)
    add_dependencies(fax2pc_bench faxdesk imfilter2)
    target_compile_definitions(fax2pc_bench PRIVATE FAX2PC_LIBRARIES="$<TARGET_FILE_DIR:faxdesk>")
  endif()
endif()
