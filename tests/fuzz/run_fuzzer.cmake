# Runs one fuzz target as a test: cmake -DFUZZER=<exe> -DSEEDS=<seed dir> -DWORK=<dir> -P this.
#
# The target starts from a fresh copy of nothing but its seeds: what it finds goes to WORK/corpus,
# a crashing input to WORK/ (named crash-..., leak-... or timeout-...), and the seed corpus in the
# source tree is never written. The run is short and the same every time unless the environment
# asks for more:
#   DOSGEN_FUZZ_RUNS     inputs to try (default 20000; -1 for no limit)
#   DOSGEN_FUZZ_SECONDS  time limit of the run (default 120)
#   DOSGEN_FUZZ_SEED     random seed (default 1; 0 lets libFuzzer pick one)
set(runs 20000)
set(seconds 120)
set(seed 1)
if(DEFINED ENV{DOSGEN_FUZZ_RUNS})
  set(runs $ENV{DOSGEN_FUZZ_RUNS})
endif()
if(DEFINED ENV{DOSGEN_FUZZ_SECONDS})
  set(seconds $ENV{DOSGEN_FUZZ_SECONDS})
endif()
if(DEFINED ENV{DOSGEN_FUZZ_SEED})
  set(seed $ENV{DOSGEN_FUZZ_SEED})
endif()

file(REMOVE_RECURSE ${WORK}/corpus)
file(MAKE_DIRECTORY ${WORK}/corpus)
math(EXPR limit "${seconds} + 60")
execute_process(
  COMMAND ${FUZZER} -runs=${runs} -max_total_time=${seconds} -seed=${seed} -timeout=10
          -print_final_stats=1 -artifact_prefix=${WORK}/ ${WORK}/corpus ${SEEDS}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status
  TIMEOUT ${limit})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${status}); the input that shows it is in ${WORK}/")
endif()
