# Test binaries whose threads run no Qt widgets: they also run under ThreadSanitizer
# (ctest label "tsan", built by the target karu3_tsan_suite).
set(KARU3_TSAN_TESTS
  dos_tests
  gpi_tests
  prf_test
  shell_trace_test
  shell_semaphor_test
  scan_scanner_test
  scan_extract_test
  scan_lesedir_test
  scan_provisional_test
  scan_scanner_faults_test
  scan_parallel_test
  scan_saved_test
  reliability_users_test
)
