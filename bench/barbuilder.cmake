orvanta_benchmark(barbuilder_bench ${CMAKE_CURRENT_LIST_DIR}/BarBuilderBench.cpp DEPS orvanta_feeds)
