orvanta_benchmark(writegate_bench ${CMAKE_CURRENT_LIST_DIR}/WriteGateBench.cpp DEPS orvanta_platform)
