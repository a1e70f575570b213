orvanta_benchmark(equity_grid_bench ${CMAKE_CURRENT_LIST_DIR}/EquityGridBench.cpp DEPS orvanta_dialogs)
