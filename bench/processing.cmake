orvanta_benchmark(processing_bench ${CMAKE_CURRENT_LIST_DIR}/ProcessingBench.cpp DEPS orvanta_processing)
