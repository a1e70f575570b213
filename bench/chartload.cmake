orvanta_benchmark(chart_load_bench ${CMAKE_CURRENT_LIST_DIR}/ChartLoadBench.cpp DEPS orvanta_views SQLite::SQLite3)
