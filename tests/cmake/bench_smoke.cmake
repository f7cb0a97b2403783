# Runs every benchmark once on a few dozen rows, so they keep building and
# running; their timings are not judged here (scripts/bench.sh measures).
# The benchmark target is defined after the test files are read, hence the
# deferred call.
function(tarnwick_add_bench_smoke)
  if(TARGET tarnwick_bench AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME bench_smoke
      COMMAND tarnwick_bench --benchmark_min_time=0.001 --benchmark_repetitions=1)
    # A benchmark that finds a wrong result reports it and skips its figures.
    set_tests_properties(bench_smoke PROPERTIES ENVIRONMENT "TARNWICK_BENCH_SMALL=1" TIMEOUT 300
      FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()
cmake_language(DEFER CALL tarnwick_add_bench_smoke)
