orvanta_benchmark(feeds_bench ${CMAKE_CURRENT_LIST_DIR}/BarBuilderBench.cpp DEPS orvanta_feeds)
