orvanta_benchmark(chart_bench ${CMAKE_CURRENT_LIST_DIR}/ChartBench.cpp DEPS orvanta_views)
