orvanta_benchmark(import_bench ${CMAKE_CURRENT_LIST_DIR}/ImportBench.cpp DEPS orvanta_import)
