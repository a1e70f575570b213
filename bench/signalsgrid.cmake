orvanta_benchmark(signals_grid_bench ${CMAKE_CURRENT_LIST_DIR}/SignalsGridBench.cpp DEPS orvanta_dialogs SQLite::SQLite3)
