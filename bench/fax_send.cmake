# 200 KB fax pages through the fax session's sendDocument to the simulated device's fax unit, next
# to a plain socket copy of the same page packets to the same unit, and encrypted beside the copy plus
# the crypto calls alone.
qvr_add_benchmark(fax_send_bench SOURCES ${CMAKE_CURRENT_LIST_DIR}/fax_send_bench.cpp
  LIBS faxframework devsim qvr_testing)
