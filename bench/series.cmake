orvanta_benchmark(series_bench ${CMAKE_CURRENT_LIST_DIR}/SeriesBench.cpp DEPS orvanta_database SQLite::SQLite3)
